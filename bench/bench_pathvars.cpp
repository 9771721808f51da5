// Path variables: building the table from 200 environment variables and the registry sources,
// then expansions and portable conversions of typical paths, against the platform's own forms of
// the same job (ExpandEnvironmentStringsW, PathUnExpandEnvStringsW). Each ratio is the median of
// the ratios of several rounds, ours and the reference measured back to back.
#include "bench/BenchTable.h"
#include "platform/Handle.h"
#include "product/PathVariables.h"

#include <shlwapi.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace vek;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Names no registry view, so it writes to the default one of this process. The value size is in
// bytes and includes the terminator.
void Put(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    CRegKey k;
    ::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, k.Put(), nullptr);
    ::RegSetValueExW(k.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * 2));
}

}  // namespace

// The environment variables and registry values must exist before the table is built, because they
// are its input. After that, expansion and its reverse are each timed in turn with the platform's
// own function.
int main()
{
    // These are set for this process alone and vanish with it, so they need no cleanup, unlike the
    // registry keys below.
    for (int i = 0; i < 200; ++i)
        ::SetEnvironmentVariableW((L"VEKBENCH_VAR" + std::to_wstring(i)).c_str(),
                                  (L"C:\\Bench\\Folder" + std::to_wstring(i) + L"\\Sub").c_str());
    const std::wstring main = L"Software\\Vekto\\Vek Tessary 2020";
    Put(HKEY_LOCAL_MACHINE, main, L"InstallDir", L"C:\\Program Files\\Vekto\\Vek Tessary 2020\\");
    Put(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R23.1", L"CurVer", L"ACAD-3001:409");
    Put(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409", L"RoamableRootFolder",
        L"C:\\users\\root\\AppData\\Roaming\\Autodesk\\AutoCAD 2020\\R23.1\\enu\\");

    // The build is timed once, together with the construction of the two arrays.
    auto t0 = Clock::now();
    CStringArray names, paths;
    BuildPathVariableTable(names, paths, 0);
    const double build = Ms(Clock::now() - t0);

    // A mix of system variables and generated ones, with the generated names taken from different
    // places among the 200.
    const std::vector<std::wstring> templates = {
        L"%APPDATA%\\Vekto\\Vek Tessary 2020\\Config\\Ordner.ini",
        L"%VEKBENCH_VAR17%\\Daten\\Projekt.cfg",
        L"%ProgramFiles%\\Vekto\\Help\\Vek Tessary.chm",
        L"%VEKBENCH_VAR150%\\x",
    };
    std::vector<std::wstring> absolute;
    for (const auto& t : templates) {
        // The absolute paths come from the platform's expansion, so the input of the reverse
        // conversion doesn't depend on the code being measured. Entry n belongs to template n.
        wchar_t buf[1024];
        ::ExpandEnvironmentStringsW(t.c_str(), buf, 1024);
        absolute.push_back(buf);
    }
    constexpr int kCalls = 20000;
    constexpr int kRounds = 9;
    std::size_t sink = 0;
    std::wstring out;
    ExpandPathVariables(templates[0].c_str(), out);  // builds the expansion table
    std::wstring portable, expanded;
    // A first conversion outside the timed rounds, so that one-time work isn't counted as part of
    // a typical call.
    ResolvePathVariables(portable, expanded, absolute[0].c_str(), 0);
    // Cycles through the list: with four entries, call 6 gets entry 2. The pointer leads into the
    // vector's own string, so the vector must stay unchanged while it is in use.
    const auto pick = [](const std::vector<std::wstring>& from, int i) {
        return from[static_cast<std::size_t>(i) % from.size()].c_str();
    };
    // Times all 20,000 calls with one pair of clock readings, because a single call is too short
    // for that. The result is the total and not the time per call.
    const auto time = [](auto&& work) {
        const auto start = Clock::now();
        for (int i = 0; i < kCalls; ++i)
            work(i);
        return Ms(Clock::now() - start);
    };
    std::vector<double> ours, platform, expandRatio, oursPortable, platformPortable, portableRatio;
    for (int round = 0; round < kRounds; ++round) {
        // `out` lives outside the loop, so its buffer can be reused from call to call, much as the
        // platform side writes into a fixed buffer on the stack.
        ours.push_back(time([&](int i) {
            ExpandPathVariables(pick(templates, i), out);
            sink += out.size();
        }));
        platform.push_back(time([&](int i) {
            wchar_t buf[1024];
            sink += ::ExpandEnvironmentStringsW(pick(templates, i), buf, 1024);
        }));
        // Divides the two totals of the same round, measured directly after each other, which
        // keeps slow drifts of the machine out of the ratio.
        expandRatio.push_back(ours.back() / platform.back());
        oursPortable.push_back(time([&](int i) {
            ResolvePathVariables(portable, expanded, pick(absolute, i), 0);
            sink += portable.size();
        }));
        platformPortable.push_back(time([&](int i) {
            wchar_t buf[1024];
            sink += ::PathUnExpandEnvStringsW(pick(absolute, i), buf, 1024);
        }));
        portableRatio.push_back(oursPortable.back() / platformPortable.back());
    }
    // Turns the total of a round into microseconds per call: 40 ms * 1000 / 20,000 calls = 2 us.
    const auto us = [&](const std::vector<double>& ms) { return bench::Figure(bench::Median(ms) * 1000 / kCalls, "us"); };

    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Autodesk");
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Vekto");
    std::printf("(checksum %zu, %d variables)\n", sink, names.GetSize());
    std::printf("table build: %.1f ms\n", build);
    // The number of variables in the label is fixed text, while the line printed above shows the
    // count the table really has. A ratio of 0.1 means a tenth of the platform's time.
    bench::ReportRow("expand", "ExpandPathVariables of four typical paths, 261 variables", us(ours),
                     us(platform) + " (ExpandEnvironmentStringsW)", bench::Median(expandRatio), 0.1);
    bench::ReportRow("portable", "portable form of four absolute paths, 261 variables", us(oursPortable),
                     us(platformPortable) + " (PathUnExpandEnvStringsW)", bench::Median(portableRatio), 0.5);
    return 0;
}

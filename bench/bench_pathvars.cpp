// Path variables: building the table from 200 environment variables and the registry sources,
// then expansions and portable conversions of typical paths, against the platform's own forms of
// the same job (ExpandEnvironmentStringsW, PathUnExpandEnvStringsW). Ratios from one run.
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

void Put(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    CRegKey k;
    ::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, k.Put(), nullptr);
    ::RegSetValueExW(k.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * 2));
}

}  // namespace

int main()
{
    for (int i = 0; i < 200; ++i)
        ::SetEnvironmentVariableW((L"VEKBENCH_VAR" + std::to_wstring(i)).c_str(),
                                  (L"C:\\Bench\\Folder" + std::to_wstring(i) + L"\\Sub").c_str());
    const std::wstring main = L"Software\\Vekto\\Vek Tessary 2020";
    Put(HKEY_LOCAL_MACHINE, main, L"InstallDir", L"C:\\Program Files\\Vekto\\Vek Tessary 2020\\");
    Put(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R23.1", L"CurVer", L"ACAD-3001:409");
    Put(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409", L"RoamableRootFolder",
        L"C:\\users\\root\\AppData\\Roaming\\Autodesk\\AutoCAD 2020\\R23.1\\enu\\");

    auto t0 = Clock::now();
    CStringArray names, paths;
    BuildPathVariableTable(names, paths, 0);
    const double build = Ms(Clock::now() - t0);

    const std::vector<std::wstring> templates = {
        L"%APPDATA%\\Vekto\\Vek Tessary 2020\\Config\\Ordner.ini",
        L"%VEKBENCH_VAR17%\\Daten\\Projekt.cfg",
        L"%ProgramFiles%\\Vekto\\Help\\Vek Tessary.chm",
        L"%VEKBENCH_VAR150%\\x",
    };
    std::vector<std::wstring> absolute;
    for (const auto& t : templates) {
        wchar_t buf[1024];
        ::ExpandEnvironmentStringsW(t.c_str(), buf, 1024);
        absolute.push_back(buf);
    }
    constexpr int kCalls = 100000;
    std::size_t sink = 0;
    std::wstring out;
    ExpandPathVariables(templates[0].c_str(), out);  // builds the expansion table
    t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
        ExpandPathVariables(templates[static_cast<std::size_t>(i) % templates.size()].c_str(), out);
        sink += out.size();
    }
    const double ours = Ms(Clock::now() - t0);
    t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
        wchar_t buf[1024];
        sink += ::ExpandEnvironmentStringsW(templates[static_cast<std::size_t>(i) % templates.size()].c_str(), buf, 1024);
    }
    const double platform = Ms(Clock::now() - t0);

    std::wstring portable, expanded;
    ResolvePathVariables(portable, expanded, absolute[0].c_str(), 0);
    t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
        ResolvePathVariables(portable, expanded, absolute[static_cast<std::size_t>(i) % absolute.size()].c_str(), 0);
        sink += portable.size();
    }
    const double oursPortable = Ms(Clock::now() - t0);
    t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
        wchar_t buf[1024];
        sink += ::PathUnExpandEnvStringsW(absolute[static_cast<std::size_t>(i) % absolute.size()].c_str(), buf, 1024);
    }
    const double platformPortable = Ms(Clock::now() - t0);

    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Autodesk");
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Vekto");
    std::printf("(checksum %zu, %d variables)\n", sink, names.GetSize());
    std::printf("table build: %.1f ms\n", build);
    std::printf("expansion: %.3f us   ExpandEnvironmentStringsW %.3f us   ratio %.2fx\n", ours * 1000 / kCalls,
                platform * 1000 / kCalls, ours / platform);
    std::printf("portable form: %.3f us   PathUnExpandEnvStringsW %.3f us   ratio %.2fx\n", oursPortable * 1000 / kCalls,
                platformPortable * 1000 / kCalls, oursPortable / platformPortable);
    return 0;
}

// The store against SimpleIni (the header-only INI library, wide-character build with its Win32
// conversion) on the same 100,000-line file in UTF-8: load, lookup, and save after one change.
// SimpleIni is used here only; the library does not depend on it.
#include "bench/BenchFile.h"
#include "bench/BenchTable.h"
#include "config/CfgReader.h"
#include "platform/Handle.h"
#include "platform/TextFile.h"
#include "base/Win.h"

// The header holds the definitions only when asked for them.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace vek;
using Clock = std::chrono::steady_clock;

namespace {

// Each figure is the median of this many rounds. An odd count has a middle value, so none has to
// be averaged from two.
constexpr int kRounds = 5;

// The double representation keeps fractions of a millisecond: 1,500 microseconds give 1.5, not 1.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main()
{
    wchar_t tempDir[MAX_PATH];
    ::GetTempPathW(MAX_PATH, tempDir);
    const std::wstring ours = std::wstring(tempDir) + L"vek_bench_ini_ours.ini";
    const std::wstring theirs = std::wstring(tempDir) + L"vek_bench_ini_theirs.ini";

    std::mt19937 rng(2020);
    std::vector<std::pair<std::wstring, std::wstring>> keys;
    const std::wstring text = bench::MakeBenchmarkText(rng, keys);
    for (const std::wstring* path : {&ours, &theirs}) {
        CKernelHandle f(::CreateFileW(path->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        WriteTextFile(f.Get(), text.c_str(), static_cast<DWORD>(text.size()), &written, TextFileType::Utf8Bom);
    }
    std::size_t checksum = 0;

    std::vector<double> ourLoad, theirLoad;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = Clock::now();
        {
            CCfgReader store(ours.c_str(), 0);
            checksum += static_cast<std::size_t>(store.Get_m_Data().GetSize());
            ourLoad.push_back(Ms(Clock::now() - t0));
        }
        t0 = Clock::now();
        {
            CSimpleIniW ini;
            ini.SetUnicode(true);
            checksum += ini.LoadFile(theirs.c_str()) == SI_OK ? 1 : 0;
            theirLoad.push_back(Ms(Clock::now() - t0));
        }
    }

    std::vector<std::pair<std::wstring, std::wstring>> probes;
    for (int i = 0; i < 100000; ++i)
        probes.push_back(keys[rng() % keys.size()]);
    std::vector<double> ourLookup, theirLookup, ourSave, theirSave;
    {
        CCfgReader store(ours.c_str(), 0);
        CSimpleIniW ini;
        ini.SetUnicode(true);
        ini.LoadFile(theirs.c_str());
        std::wstring out;
        for (int round = 0; round < kRounds; ++round) {
            auto t0 = Clock::now();
            for (const auto& [s, k] : probes)
                checksum += static_cast<std::size_t>(store.GetValue(out, s.c_str(), k.c_str()));
            ourLookup.push_back(Ms(Clock::now() - t0) * 1000.0 / static_cast<double>(probes.size()));
            t0 = Clock::now();
            for (const auto& [s, k] : probes)
                checksum += ini.GetValue(s.c_str(), k.c_str(), nullptr) != nullptr ? 1 : 0;
            theirLookup.push_back(Ms(Clock::now() - t0) * 1000.0 / static_cast<double>(probes.size()));
        }

        // Save after one change: ours merges its own change into what the file holds now (under the
        // save lock), replaces the file safely and flushes it; SimpleIni writes its whole text.
        for (int round = 0; round < kRounds; ++round) {
            const auto& [s, k] = keys[rng() % keys.size()];
            const std::wstring value = L"changed " + std::to_wstring(round);
            store.SetValue(s.c_str(), k.c_str(), value.c_str());
            auto t0 = Clock::now();
            checksum += static_cast<std::size_t>(store.Save());
            ourSave.push_back(Ms(Clock::now() - t0));
            ini.SetValue(s.c_str(), k.c_str(), value.c_str());
            t0 = Clock::now();
            checksum += ini.SaveFile(theirs.c_str(), true) == SI_OK ? 1 : 0;
            theirSave.push_back(Ms(Clock::now() - t0));
        }
    }
    ::DeleteFileW(ours.c_str());
    ::DeleteFileW(theirs.c_str());

    std::printf("(checksum %zu)\n", checksum);
    const double load = bench::Median(ourLoad), theirLoadMs = bench::Median(theirLoad);
    const double lookup = bench::Median(ourLookup), theirLookupUs = bench::Median(theirLookup);
    const double save = bench::Median(ourSave), theirSaveMs = bench::Median(theirSave);
    bench::ReportRow("simpleini-load", "load of the 100,000-line UTF-8 file", bench::Figure(load, "ms"),
                     bench::Figure(theirLoadMs, "ms") + " (SimpleIni)", load / theirLoadMs, 0.25);
    bench::ReportRow("simpleini-lookup", "GetValue in that file", bench::Figure(lookup, "us"),
                     bench::Figure(theirLookupUs, "us") + " (SimpleIni)", lookup / theirLookupUs, 0.25);
    bench::ReportRow("simpleini-save", "save of that file after one change", bench::Figure(save, "ms"),
                     bench::Figure(theirSaveMs, "ms") + " (SimpleIni)", save / theirSaveMs, 0.25);
    return 0;
}

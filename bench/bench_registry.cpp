// Loading a registry tree into CCfgReader against a bare enumeration of the same tree, and
// GetValue against a std::map of lower-cased keys. Ratios measured in one run.
#include "bench/BenchTable.h"
#include "bench/HeapCounter.h"
#include "config/CfgReader.h"
#include "platform/Handle.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace vek;
using Clock = std::chrono::steady_clock;

namespace {

// The whole key is deleted before the tree is built and again at the end, so nothing worth keeping
// may live below it.
constexpr wchar_t kBenchKey[] = L"Software\\VekBench";
// With ten values each this gives 10,000 values. The label of the load row repeats both numbers as
// text and has to change along with them.
constexpr int kSubkeys = 1000;
constexpr int kValues = 10;

// Deletes what an earlier run left behind, then writes the tree. The fixed seed gives the same
// data in each run, which keeps the heap and time figures comparable.
void BuildTree()
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kBenchKey);
    std::mt19937 rng(42);
    for (int k = 0; k < kSubkeys; ++k) {
        wchar_t name[64];
        swprintf(name, 64, L"%ls\\Product%04d", kBenchKey, k);
        CRegKey key;
        ::RegCreateKeyExW(HKEY_CURRENT_USER, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(), nullptr);
        for (int v = 0; v < kValues; ++v) {
            wchar_t value[32];
            swprintf(value, 32, L"Value%02d", v);
            // Over ten values this gives four strings (0, 1, 5, 6) and two each of numbers (2, 7),
            // binary blocks (3, 8) and string lists (4, 9).
            switch (v % 5) {
            case 0: case 1: {
                std::wstring text = L"C:\\Program Files\\Vekto\\Item " + std::to_wstring(rng());
                ::RegSetValueExW(key.Get(), value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * 2));
                break;
            }
            case 2: {
                const DWORD n = rng();
                ::RegSetValueExW(key.Get(), value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4);
                break;
            }
            case 3: {
                BYTE blob[16];
                for (BYTE& b : blob)
                    b = static_cast<BYTE>(rng());
                ::RegSetValueExW(key.Get(), value, 0, REG_BINARY, blob, sizeof blob);
                break;
            }
            default: {
                // A string list must end in two terminators. The literal spells out one after
                // "third" and the language adds the second, and sizeof counts both: 6 + 7 + 6 + 1
                // = 20 characters.
                const wchar_t multi[] = L"first\0second\0third\0";
                ::RegSetValueExW(key.Get(), value, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi);
            }
            }
        }
    }
}

// Reads every value of the tree once: what any loader has to do at least.
std::size_t BareWalk(HKEY key, std::vector<wchar_t>& name, std::vector<BYTE>& data)
{
    // Sums the data bytes of this key's values, then those of its subkeys by recursion. The two
    // buffers are shared by all levels to avoid allocating at each one.
    std::size_t bytes = 0;
    for (DWORD i = 0;; ++i) {
        // The call overwrites both lengths, so they are reset for each value. The name is measured
        // in characters and the data in bytes. Any result but success ends the loop, so the
        // buffers must hold the longest entry, which they do by far for the tree built here.
        DWORD nameLen = static_cast<DWORD>(name.size()), dataLen = static_cast<DWORD>(data.size()), type = 0;
        if (::RegEnumValueW(key, i, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen) != ERROR_SUCCESS)
            break;
        bytes += dataLen;
    }
    for (DWORD i = 0;; ++i) {
        DWORD nameLen = static_cast<DWORD>(name.size());
        if (::RegEnumKeyExW(key, i, name.data(), &nameLen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        CRegKey child;
        // The name is used here before the recursion overwrites the shared buffer. The loop itself
        // goes on by index and doesn't need it afterwards.
        if (::RegOpenKeyExW(key, name.data(), 0, KEY_READ, child.Put()) == ERROR_SUCCESS)
            bytes += BareWalk(child.Get(), name, data);
    }
    return bytes;
}

// The heap bytes a string list holds at the least: its elements and the characters of those that
// do not fit a string's own room.
std::size_t ListBytes(const CStringArray& list)
{
    // Uses the capacity and not the size, because reserved but empty elements occupy heap too.
    std::size_t bytes = list.Items().capacity() * sizeof(std::wstring);
    // Up to 7 characters fit inside the string object, which is already counted. A capacity of 15
    // adds 16 characters with the terminator, so 32 bytes.
    for (const std::wstring& s : list)
        bytes += s.capacity() > 7 ? (s.capacity() + 1) * sizeof(wchar_t) : 0;
    return bytes;
}

// What the exported members of a loaded store hold: the floor of any store that keeps them.
std::size_t ExportedBytes(CCfgReader& store)
{
    // Adds up the lists of the whole store first and then the arrays of each key. It relies on the
    // three per-key array lists having an entry for each key string.
    std::size_t bytes = ListBytes(store.Get_m_Data()) + ListBytes(store.Get_m_KeyStrings()) +
                        ListBytes(store.Get_m_TypesIndex()) + (store.Get_m_Original().capacity() + 1) * sizeof(wchar_t);
    bytes += (store.Get_m_KeyIndex().Items().capacity() + store.Get_m_KeySortedIndex().Items().capacity() +
              store.Get_m_Types().Items().capacity()) * sizeof(std::uint32_t);
    for (int i = 0; i < store.Get_m_KeyStrings().GetSize(); ++i) {
        // Besides their contents, the three array objects of each key are counted themselves, at
        // one common size.
        bytes += ListBytes(*store.Get_m_VariablesStringArrays()[i]) + 3 * sizeof(CDWordArray);
        bytes += (store.Get_m_VariablesSortedIndexArrays()[i]->Items().capacity() +
                  store.Get_m_VariablesIndexArrays()[i]->Items().capacity()) * sizeof(std::uint32_t);
    }
    return bytes;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Works on its own copy, so the caller's string stays as it is. It passes the length explicitly.
std::wstring Lower(std::wstring s)
{
    ::CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

}  // namespace

// Builds the tree, then compares the time and peak heap of a load with those of a bare walk over
// seven rounds. After that it loads the store once more and runs the same random lookups through
// GetValue and through a map.
int main()
{
    std::printf("building %d subkeys x %d values...\n", kSubkeys, kValues);
    BuildTree();
    const std::wstring path = std::wstring(L"HKEY_CURRENT_USER\\") + kBenchKey;
    constexpr int kRounds = 7;

    std::vector<double> bare, load, heapRatio;
    std::size_t barePeak = 0, loadPeak = 0, lineBytes = 0, checksum = 0;
    for (int round = 0; round < kRounds; ++round) {
        bench::ResetHeapPeak();
        // Taken right after the reset, so that memory still held from before drops out when it is
        // subtracted from the peak.
        std::size_t base = bench::HeapNow();
        auto t0 = Clock::now();
        {
            // The buffers are allocated inside the timed block and so belong to the walk's cost.
            // They alone take 32 KiB + 16 KiB, which puts a floor of 48 KiB under its peak.
            std::vector<wchar_t> name(16384);
            std::vector<BYTE> data(16384);
            CRegKey key;
            ::RegOpenKeyExW(HKEY_CURRENT_USER, kBenchKey, 0, KEY_READ, key.Put());
            checksum += BareWalk(key.Get(), name, data);
        }
        bare.push_back(Ms(Clock::now() - t0));
        barePeak = bench::HeapPeak() - base;

        bench::ResetHeapPeak();
        base = bench::HeapNow();
        t0 = Clock::now();
        {
            CCfgReader store(path.c_str(), 0);
            checksum += static_cast<std::size_t>(store.Get_m_Data().GetSize());
            // Time and peak are read while the store is still alive, so its destruction isn't part
            // of the load figure.
            load.push_back(Ms(Clock::now() - t0));
            loadPeak = bench::HeapPeak() - base;
            if (round == 0)
                std::printf("held after the load: %.0f KiB, of which the exported members alone %.0f KiB\n",
                            (bench::HeapNow() - base) / 1024.0, ExportedBytes(store) / 1024.0);
            // Reset in each round, as the sum is that of the current store only. It counts the
            // characters without terminators. A peak of 4 MiB for lines of 1 MiB gives a ratio of
            // 4.
            lineBytes = 0;
            for (const std::wstring& line : store.Get_m_Data())
                lineBytes += line.size() * sizeof(wchar_t);
            heapRatio.push_back(static_cast<double>(loadPeak) / static_cast<double>(lineBytes));
        }
    }
    const double bareMs = bench::Median(bare), loadMs = bench::Median(load);

    // Lookups: every entry of the store, in random order, against a map of lower-cased keys.
    CCfgReader store(path.c_str(), 0);
    std::vector<std::pair<std::wstring, std::wstring>> keys;
    std::map<std::wstring, std::wstring> map;
    // The store sets this pointer, and the list is read only while the store is alive.
    CStringArray* sections = nullptr;
    store.GetSortedKeyArray(sections);
    for (const std::wstring& s : *sections) {
        CStringArray k, v;
        store.GetSection(k, v, s.c_str(), 0);
        for (int i = 0; i < k.GetSize(); ++i) {
            keys.emplace_back(s, k[i]);
            // The line break between section and key keeps pairs such as "ab" + "c" and "a" + "bc"
            // apart. If two entries differ only in case, emplace keeps the first.
            map.emplace(Lower(s) + L"\n" + Lower(k[i]), v[i]);
        }
    }
    std::mt19937 rng(7);
    std::shuffle(keys.begin(), keys.end(), rng);
    constexpr int kLookups = 100000;
    std::wstring out;
    auto t0 = Clock::now();
    for (int i = 0; i < kLookups; ++i) {
        // Walks the shuffled list again and again, so with about 10,000 entries each one is looked
        // up about ten times. The modulo requires at least one entry. The map loop below uses the
        // same sequence.
        const auto& [s, k] = keys[static_cast<std::size_t>(i) % keys.size()];
        checksum += static_cast<std::size_t>(store.GetValue(out, s.c_str(), k.c_str()));
    }
    const double getValueUs = Ms(Clock::now() - t0) * 1000.0 / kLookups;
    t0 = Clock::now();
    for (int i = 0; i < kLookups; ++i) {
        const auto& [s, k] = keys[static_cast<std::size_t>(i) % keys.size()];
        // Lower-casing both names is part of each map lookup, since the map can't match regardless
        // of case by itself. The value is copied into `out` so that both sides deliver a string.
        auto it = map.find(Lower(s) + L"\n" + Lower(k));
        if (it != map.end()) {
            out = it->second;
            ++checksum;
        }
    }
    const double mapUs = Ms(Clock::now() - t0) * 1000.0 / kLookups;

    std::printf("entries: %zu lines: %d (checksum %zu)\n", keys.size(), store.Get_m_Data().GetSize(), checksum);
    std::printf("load into CCfgReader: %.1f ms   bare RegEnum walk: %.1f ms   ratio %.2fx\n", loadMs, bareMs,
                loadMs / bareMs);
    // These peaks come from the last round, and so does the line size printed further down, while
    // the heap row at the end uses the median ratio of all seven.
    std::printf("peak heap: CCfgReader %.0f KiB   bare walk %.0f KiB   ratio %.1fx\n", loadPeak / 1024.0,
                barePeak / 1024.0, static_cast<double>(loadPeak) / static_cast<double>(barePeak));
    std::printf("lookup: GetValue %.3f us   std::map %.3f us   ratio %.1fx\n", getValueUs, mapUs, getValueUs / mapUs);
    std::printf("peak heap %.0f KiB for %.0f KiB of lines (UTF-16)\n", loadPeak / 1024.0, lineBytes / 1024.0);
    // The last argument is the goal: a load may take 1.2 times as long as the bare walk, and its
    // peak may reach 4.8 times the size of the lines.
    bench::ReportRow("registry-load", "load 1,000 keys x 10 values", bench::Figure(loadMs, "ms"),
                     bench::Figure(bareMs, "ms") + " (bare walk)", loadMs / bareMs, 1.2);
    const double heap = bench::Median(heapRatio);
    bench::ReportRow("registry-heap", "peak heap of that load", bench::Figure(loadPeak / 1048576.0, "MiB"),
                     bench::Figure(lineBytes / 1048576.0, "MiB") + " (UTF-16 bytes of the lines)", heap, 4.8);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kBenchKey);
    return 0;
}

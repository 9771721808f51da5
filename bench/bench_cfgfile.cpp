// A configuration file of 100,000 lines in 2,000 sections (UTF-16 LE with mark): loading and
// indexing it against reading and decoding its bytes alone; lookups against
// GetPrivateProfileStringW and a std::map of lower-cased keys; 10,000 new keys; the save of one
// changed value against the load; and files of one section in the worst orders for an index (one
// key repeated, keys descending).
#include "bench/BenchFile.h"
#include "bench/BenchTable.h"
#include "config/CfgReader.h"
#include "platform/Handle.h"
#include "platform/TextFile.h"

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


double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes a copy and lowers it in place; the length stays the same.
std::wstring Lower(std::wstring s)
{
    ::CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

// CREATE_ALWAYS empties a file left from before, so a shorter text leaves no old tail behind. The
// length passed is in characters, without the terminating null.
void WriteUtf16(const std::wstring& path, const std::wstring& text)
{
    CKernelHandle f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    WriteTextFile(f.Get(), text.c_str(), static_cast<DWORD>(text.size()), &written, TextFileType::Utf16LE);
}

// The median time of loading (and indexing) path.
double LoadMs(const std::wstring& path, int rounds, std::size_t& checksum)
{
    std::vector<double> ms;
    for (int round = 0; round < rounds; ++round) {
        const auto t0 = Clock::now();
        // The clock covers the constructor and the read of the lines, but stops before the store
        // is destroyed at the end of the round.
        CCfgReader store(path.c_str(), 0);
        checksum += static_cast<std::size_t>(store.Get_m_Data().GetSize());
        ms.push_back(Ms(Clock::now() - t0));
    }
    return bench::Median(ms);
}

}  // namespace

// The order of the parts matters. The file's text is drawn from rng first, and probes and new keys
// come from the same sequence, so an added draw changes the choices after it. Load, lookup and
// bulk insert use the file as first written; the save part changes it and therefore follows them.
int main()
{
    wchar_t tempDir[MAX_PATH];
    ::GetTempPathW(MAX_PATH, tempDir);
    const std::wstring path = std::wstring(tempDir) + L"vek_bench_cfg.ini";

    std::mt19937 rng(2020);
    std::vector<std::pair<std::wstring, std::wstring>> keys;
    const std::wstring text = bench::MakeBenchmarkText(rng, keys);
    {
        // The handle has its own scope because the file is opened with no sharing: while it stays
        // open, the reads below could not open the same path.
        CKernelHandle f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        WriteTextFile(f.Get(), text.c_str(), static_cast<DWORD>(text.size()), &written, TextFileType::Utf16LE);
        std::printf("file: %d sections, %zu entries, %lu bytes\n", bench::kFileSections, keys.size(), written);
    }

    constexpr int kRounds = 5;
    std::vector<double> read, load, mapParse;
    std::size_t checksum = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = Clock::now();
        {
            CKernelHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
            const DWORD size = ::GetFileSize(f.Get(), nullptr);
            // The size in bytes serves as the number of characters, which is ample for UTF-16: 202
            // bytes including the mark hold 100 characters, and the buffer has 203.
            std::wstring buf(size + 1, L'\0');
            DWORD chars = 0;
            TextFileType::Type type = TextFileType::None;
            ReadTextFile(f.Get(), buf.data(), size, &chars, &type);
            checksum += chars;
        }
        // Read after the block, so the release of the buffer and the file handle is part of this
        // figure.
        read.push_back(Ms(Clock::now() - t0));

        t0 = Clock::now();
        {
            CCfgReader store(path.c_str(), 0);
            checksum += static_cast<std::size_t>(store.Get_m_Data().GetSize());
            // Pushed inside the block, so the destruction of the store is not part of the load
            // time.
            load.push_back(Ms(Clock::now() - t0));
        }

        // This parse works on the text already in memory, so its time contains no file access or
        // decoding.
        t0 = Clock::now();
        {
            std::map<std::wstring, std::wstring> map;
            std::wstring section;
            std::size_t start = 0;
            while (start < text.size()) {
                std::size_t end = text.find(L"\r\n", start);
                // A last line without a line break runs to the end of the text; start then passes
                // the end and the loop stops.
                if (end == std::wstring::npos)
                    end = text.size();
                const std::wstring_view line(text.data() + start, end - start);
                if (!line.empty() && line[0] == L'[') {
                    // For "[Abc]" the bracket is found at 4, so substr(1, 3) gives "Abc".
                    section = Lower(std::wstring(line.substr(1, line.find(L']') - 1)));
                } else if (const std::size_t eq = line.find(L'='); eq != std::wstring_view::npos) {
                    // A line break cannot occur inside a line, so as a separator it keeps section
                    // "ab" with key "c" apart from section "a" with key "bc". emplace keeps the
                    // first of two equal keys.
                    map.emplace(section + L"\n" + Lower(std::wstring(line.substr(0, eq))),
                                std::wstring(line.substr(eq + 1)));
                }
                start = end + 2;
            }
            checksum += map.size();
        }
        mapParse.push_back(Ms(Clock::now() - t0));
    }

    CCfgReader store(path.c_str(), 0);
    std::map<std::wstring, std::wstring> map;
    // The map is filled with what the store returns, so both lookups are asked for the same keys
    // and hold the same values.
    for (const auto& [s, k] : keys) {
        std::wstring v;
        store.GetValue(v, s.c_str(), k.c_str());
        map.emplace(Lower(s) + L"\n" + Lower(k), v);
    }
    std::vector<std::pair<std::wstring, std::wstring>> probes;
    // The probes are drawn in advance, which keeps random numbers and string copies out of the
    // timed loops. Odd ones ask with a lower-cased key, so the lookup also meets names in another
    // case than the file's.
    for (int i = 0; i < 100000; ++i) {
        auto p = keys[rng() % keys.size()];
        if (i % 2)
            p.second = Lower(p.second);
        probes.push_back(std::move(p));
    }
    std::wstring out;
    auto t0 = Clock::now();
    for (const auto& [s, k] : probes)
        checksum += static_cast<std::size_t>(store.GetValue(out, s.c_str(), k.c_str()));
    // Milliseconds for the whole loop become microseconds a lookup: 50 ms over 100,000 probes is
    // 50 * 1000 / 100,000 = 0.5 us.
    const double getValueUs = Ms(Clock::now() - t0) * 1000.0 / probes.size();
    t0 = Clock::now();
    for (const auto& [s, k] : probes) {
        // Lower-casing and joining the key are timed too, since a lookup that ignores case in such
        // a map needs them for each query.
        auto it = map.find(Lower(s) + L"\n" + Lower(k));
        checksum += it != map.end() ? it->second.size() : 0;
    }
    const double mapUs = Ms(Clock::now() - t0) * 1000.0 / probes.size();
    // Far fewer calls than the 100,000 above, as this API is expected to be at least a hundred
    // times slower; the time is divided by this count.
    constexpr int kProfileCalls = 300;
    wchar_t buf[512];
    t0 = Clock::now();
    for (int i = 0; i < kProfileCalls; ++i) {
        const auto& [s, k] = probes[static_cast<std::size_t>(i)];
        // The empty default makes a missing key add 0 to the checksum.
        checksum += ::GetPrivateProfileStringW(s.c_str(), k.c_str(), L"", buf, 512, path.c_str());
    }
    const double profileUs = Ms(Clock::now() - t0) * 1000.0 / kProfileCalls;

    // New keys into existing sections, up to a read of the lines that settles them all.
    std::vector<double> setMs, bulkMs;
    for (int round = 0; round < 3; ++round) {
        CCfgReader fresh(path.c_str(), 0);
        // Started after the store is loaded, so the figure holds the inserts and not the load.
        t0 = Clock::now();
        for (int i = 1; i <= 10000; ++i) {
            const auto& [s, k] = keys[rng() % keys.size()];
            // The number makes each name new within the round, and the file's own keys contain no
            // digits, so no call merely changes an existing value.
            fresh.SetValue(s.c_str(), (L"new" + std::to_wstring(i)).c_str(), L"v");
            // Four checkpoints, taken in the first round alone, fill setMs[0] to setMs[3] for the
            // printout below. They show whether the cost grows faster than the number of keys.
            if (round == 0 && (i == 1000 || i == 2000 || i == 5000 || i == 10000))
                setMs.push_back(Ms(Clock::now() - t0));
        }
        // This read falls inside the bulk time but after the last checkpoint, so bulkMs can be
        // larger than setMs[3].
        checksum += static_cast<std::size_t>(fresh.Get_m_Data().GetSize());
        bulkMs.push_back(Ms(Clock::now() - t0));
        fresh.Get_m_HasChanged() = 0;  // the benchmark file is not to be rewritten
    }

    // One changed value saved: the save merges the store's own change into what the file holds now.
    std::vector<double> saveMs;
    {
        // One store serves the five rounds, and the clock starts after SetValue, so neither
        // loading nor setting is counted as saving.
        CCfgReader saved(path.c_str(), 0);
        for (int round = 0; round < kRounds; ++round) {
            const auto& [s, k] = keys[rng() % keys.size()];
            // The round number makes the value differ each time, so Save has a real change to
            // write even if the same key is drawn twice.
            saved.SetValue(s.c_str(), k.c_str(), (L"changed " + std::to_wstring(round)).c_str());
            t0 = Clock::now();
            checksum += static_cast<std::size_t>(saved.Save());
            saveMs.push_back(Ms(Clock::now() - t0));
        }
    }

    // One section of 100,000 lines: one key repeated, and distinct keys in descending order.
    const std::wstring worstPath = std::wstring(tempDir) + L"vek_bench_worst.ini";
    double worstMs = 0;
    const wchar_t* worstShape = L"";
    for (int shape = 0; shape < 2; ++shape) {
        std::wstring worst = L"[Section]\r\n";
        for (int i = 0; i < 100000; ++i) {
            wchar_t line[64];
            // Shape 0 writes a=0 to a=99999; its format uses one number and ignores the second.
            // Shape 1 runs from key100000=0 down to key000001=99999, and the zero padding makes
            // the order of the text the order of the numbers. The longest line has 17 characters,
            // well within the buffer.
            swprintf(line, 64, shape == 0 ? L"a=%d\r\n" : L"key%06d=%d\r\n", shape == 0 ? i : 100000 - i, i);
            worst += line;
        }
        WriteUtf16(worstPath, worst);
        const double ms = LoadMs(worstPath, kRounds, checksum);
        std::printf("one section, %s: %.1f ms\n", shape == 0 ? "one key repeated" : "keys descending", ms);
        // The slower of the two shapes is kept and becomes the file-worst-order row; the printed
        // lines show both.
        if (ms > worstMs) {
            worstMs = ms;
            worstShape = shape == 0 ? L"repeated" : L"descending";
        }
    }
    ::DeleteFileW(worstPath.c_str());

    const double readMs = bench::Median(read), loadMs = bench::Median(load), mapMs = bench::Median(mapParse);
    std::printf("(checksum %zu)\n", checksum);
    std::printf("load and index: %.1f ms   read and decode: %.1f ms   ratio %.1fx   (std::map parse %.1f ms, %.1fx)\n",
                loadMs, readMs, loadMs / readMs, mapMs, loadMs / mapMs);
    std::printf("lookup: GetValue %.3f us   std::map %.3f us (%.1fx)   GetPrivateProfileStringW %.1f us (%.0fx faster)\n",
                getValueUs, mapUs, getValueUs / mapUs, profileUs, profileUs / getValueUs);
    std::printf("SetValue of new keys: 1000 in %.0f ms, 2000 in %.0f ms, 5000 in %.0f ms, 10000 in %.0f ms\n", setMs[0],
                setMs[1], setMs[2], setMs[3]);
    const double bulk = bench::Median(bulkMs);
    // The last argument is the largest ratio that still counts as "yes": with a read of 20 ms the
    // load may take up to 60 ms.
    bench::ReportRow("file-load", "load and index of the 100,000-line UTF-16 file", bench::Figure(loadMs, "ms"),
                     bench::Figure(readMs, "ms") + " (read and decode)", loadMs / readMs, 3);
    const double save = bench::Median(saveMs);
    std::printf("save of one change: %.1f ms\n", save);
    bench::ReportRow("save-one-change", "save of one changed value in the 100,000-line UTF-16 file",
                     bench::Figure(save, "ms"), bench::Figure(loadMs, "ms") + " (the file's load)", save / loadMs, 0.5);
    // worstShape is compared as a std::wstring because comparing two literals directly would
    // compare their addresses.
    bench::ReportRow("file-worst-order",
                     worstShape == std::wstring(L"repeated") ? "100,000 lines of one section, one key repeated"
                                                             : "100,000 lines of one section, keys descending",
                     bench::Figure(worstMs, "ms"), bench::Figure(loadMs, "ms") + " (the ordinary file)",
                     worstMs / loadMs, 1.5);
    bench::ReportRow("lookup-map", "GetValue in the 100,000-line file", bench::Figure(getValueUs, "us"),
                     bench::Figure(mapUs, "us") + " (std::map)", getValueUs / mapUs, 1);
    // A goal of 0.01 asks for a hundredth of the API's time: 0.4 us against 100 us is 0.004 and
    // holds.
    bench::ReportRow("lookup-profile-api", "GetValue in the 100,000-line file", bench::Figure(getValueUs, "us"),
                     bench::Figure(profileUs, "us") + " (GetPrivateProfileStringW)", getValueUs / profileUs, 0.01);
    bench::ReportRow("bulk-insert", "10,000 SetValue of new keys into the 100,000-line file", bench::Figure(bulk, "ms"),
                     bench::Figure(loadMs, "ms") + " (the file's load)", bulk / loadMs, 0.5);
    ::DeleteFileW(path.c_str());
    return 0;
}

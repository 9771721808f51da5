// The benchmarks' configuration file: 100,000 lines in 2,000 sections of random names, made from
// a fixed seed so that every benchmark and every run reads the same text.
#pragma once

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vek::bench {

constexpr int kFileSections = 2000;
constexpr int kFileEntries = 48;  // + header + empty line = 50 lines a section

// A name of ten random letters (umlauts and "_" among them) after prefix.
inline std::wstring RandomName(std::mt19937& rng, const wchar_t* prefix)
{
    static const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\u00e4\u00f6\u00fc_";
    std::wstring s = prefix;
    for (int i = 0; i < 10; ++i)
        s += letters[rng() % (sizeof letters / sizeof letters[0] - 1)];
    return s;
}

// The file's text, drawn from rng (seeded 2020 by the callers, which go on drawing from it); keys
// receives every (section, key) pair in file order.
inline std::wstring MakeBenchmarkText(std::mt19937& rng, std::vector<std::pair<std::wstring, std::wstring>>& keys)
{
    std::wstring text;
    for (int s = 0; s < kFileSections; ++s) {
        const std::wstring section = RandomName(rng, L"Section ");
        text += L"[" + section + L"]\r\n";
        for (int e = 0; e < kFileEntries; ++e) {
            const std::wstring key = RandomName(rng, L"");
            text += key + L"=C:\\Vekto\\Daten\\" + std::to_wstring(rng()) + L"\r\n";
            keys.emplace_back(section, key);
        }
        text += L"\r\n";
    }
    return text;
}

}  // namespace vek::bench

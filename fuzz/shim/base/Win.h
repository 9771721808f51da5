// The one system call the fuzz targets' case rules make, for the native fuzzing build: an ordinal
// comparison ignoring case, as a case fold over the characters (same contract: lengths must match,
// equal texts compare equal, and the fold is symmetric). Only fuzz/ puts this folder on the path.
#pragma once

#include <cwctype>

using BOOL = int;
#ifndef TRUE
#define TRUE 1
#endif
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

namespace vek::fuzz {
// ASCII and the Latin-1 letters in upper case, dotless i and long s as their ASCII capitals.
constexpr wchar_t FoldCase(wchar_t c) noexcept
{
    if (c >= L'a' && c <= L'z')
        return static_cast<wchar_t>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<wchar_t>(c - 32);
    if (c == 0xFF)
        return 0x178;
    if (c == 0x131)
        return L'I';
    if (c == 0x17F)
        return L'S';
    return c;
}
}  // namespace vek::fuzz

inline int CompareStringOrdinal(const wchar_t* a, int na, const wchar_t* b, int nb, BOOL ignoreCase)
{
    for (int i = 0; i < na && i < nb; ++i) {
        const wchar_t x = ignoreCase ? vek::fuzz::FoldCase(a[i]) : a[i];
        const wchar_t y = ignoreCase ? vek::fuzz::FoldCase(b[i]) : b[i];
        if (x != y)
            return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    return na == nb ? CSTR_EQUAL : na < nb ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

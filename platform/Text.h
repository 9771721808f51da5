// Text helpers every layer uses: comparisons and searches that ignore case the way the system's
// ordinal comparison does, and numbers and hexadecimal digits read from text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vek {

// Ordinal comparison ignoring the case of every character (CompareStringOrdinal).
bool EqualsOrdinalNoCase(std::wstring_view a, std::wstring_view b) noexcept;
// The same comparison for the text at position at of text, over what's length.
bool MatchesAtNoCase(std::wstring_view text, std::wstring_view what, std::size_t at) noexcept;
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) noexcept;
// The first position of what in text, or npos; an empty what is found at 0.
std::size_t FindNoCase(std::wstring_view text, std::wstring_view what) noexcept;
bool ContainsNoCase(std::wstring_view text, std::wstring_view what) noexcept;

// The text in the upper case of the system's ordinal comparison (the fold CompareStringOrdinal
// ignores case by), a key under which texts that compare equal are equal; false (upper untouched)
// when the system does not offer that fold.
bool UpperOrdinal(std::wstring_view text, std::wstring& upper);

// The text in the system's linguistic upper case (CharUpperBuffW), as names of configurations
// stored in a drawing are written.
std::wstring UpperLinguistic(std::wstring_view text);

// A signed decimal number at the start of text, as atoi reads it: leading white space and a sign
// allowed, reading stops at the first other character, no digits give 0. Clamped to the range.
std::int32_t ParseLeadingInt(std::wstring_view text) noexcept;
std::int64_t ParseLeadingInt64(std::wstring_view text) noexcept;

// The value of a hexadecimal digit, or -1. Inline, so that the portable cores need no system call.
constexpr int HexDigit(wchar_t c) noexcept
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

}  // namespace vek

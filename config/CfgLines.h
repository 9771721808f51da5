// The line syntax of configuration stores.
#pragma once

#include "config/CfgText.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vek {

// Splits "key = value" at its first "="; both parts trimmed. False when there is no "=".
bool SplitEntry(std::wstring_view line, std::wstring_view& key, std::wstring_view& value) noexcept;

// The key of the n-th line of a simple list: the counter padded to five digits.
std::wstring MakeListKey(int n);

// A signed decimal number at the start of text, as atoi reads it: leading white space and a sign
// allowed, reading stops at the first other character, no digits give 0. Clamped to the range.
std::int32_t ParseLeadingInt(std::wstring_view text) noexcept;
std::int64_t ParseLeadingInt64(std::wstring_view text) noexcept;

// Ordinal comparison ignoring the case of every character (CompareStringOrdinal).
bool EqualsOrdinalNoCase(std::wstring_view a, std::wstring_view b) noexcept;
// The same comparison for the text at position at of text, over what's length.
bool MatchesAtNoCase(std::wstring_view text, std::wstring_view what, std::size_t at) noexcept;
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) noexcept;
// The first position of what in text, or npos; an empty what is found at 0.
std::size_t FindNoCase(std::wstring_view text, std::wstring_view what) noexcept;
bool ContainsNoCase(std::wstring_view text, std::wstring_view what) noexcept;

}  // namespace vek

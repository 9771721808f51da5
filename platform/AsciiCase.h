// Case rules that fold only the letters A to Z, as names of registry roots and records compare.
#pragma once

#include <string>
#include <string_view>

namespace vek {

// The text with A to Z lowered / raised; every other character as it is. The order and identity
// of installation, profile and workspace records, and their product codes, take this fold (the C
// runtime's case in its "C" locale, which folds only these letters).
std::wstring LowerAscii(std::wstring_view text);
std::wstring UpperAscii(std::wstring_view text);
bool EqualsAsciiNoCase(std::wstring_view a, std::wstring_view b) noexcept;
// The first position of what in text under the same rule, or npos; an empty what is found at 0.
std::size_t FindAsciiNoCase(std::wstring_view text, std::wstring_view what) noexcept;

}  // namespace vek

// Sort keys: a text mapped once so that plain byte comparison orders and equates it as
// CompareStringW does (system default locale, case ignored).
#pragma once

#include "base/Array.h"

#include <string>
#include <string_view>
#include <vector>

namespace vek {

// The sort key of text; empty when the mapping failed. Texts made only of characters whose key is
// a plain weight (letters, digits and most ASCII punctuation) are composed from a per-character
// table; everything else goes through the system.
std::string MakeSortKey(std::wstring_view text);
// The same into key, reusing its storage (no allocation once it is large enough).
void MakeSortKey(std::wstring_view text, std::string& key);
// The same, always asked of the system (LCMapStringW).
std::string MakeSystemSortKey(std::wstring_view text);

// FindSortedString over sort keys: 1 and the first equal position, or 0 and the insertion
// position (a key after the last one costs a single comparison).
int FindSortedKey(const std::string& key, const std::vector<std::string>& keys, int& pos) noexcept;

}  // namespace vek

// Sort keys: a text mapped once so that plain byte comparison orders and equates it as
// CompareStringW does (system default locale, case ignored).
#pragma once

#include "framework/Array.h"

#include <string>
#include <string_view>
#include <vector>

namespace vek {

// The sort key of text; empty when the mapping failed.
std::string MakeSortKey(std::wstring_view text);

// FindSortedString over sort keys: 1 and the first equal position, or 0 and the insertion
// position (a key after the last one costs a single comparison).
int FindSortedKey(const std::string& key, const std::vector<std::string>& keys, int& pos) noexcept;

}  // namespace vek

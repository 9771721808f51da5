// The line syntax of configuration stores.
#pragma once

#include "config/CfgText.h"

#include <string>
#include <string_view>

namespace vek {

// Splits "key = value" at its first "="; both parts trimmed. False when there is no "=".
bool SplitEntry(std::wstring_view line, std::wstring_view& key, std::wstring_view& value) noexcept;

// The key of the n-th line of a simple list: the counter padded to five digits.
std::wstring MakeListKey(int n);

}  // namespace vek

// The line syntax of configuration stores.
#pragma once

#include "config/CfgText.h"

#include <string>
#include <string_view>

namespace vek {

class CfgTextOrder;

// What a line (trimmed) is to the store: a section header, a comment, an entry, or other text.
enum class CfgLineKind { Empty, Header, Comment, Entry, Text };

// The kind of a trimmed line; name receives a header's section name (the text after "[" up to
// the first "]", trimmed) or an entry's key (before the first "=", trimmed; may be empty).
CfgLineKind ReadCfgLine(std::wstring_view line, std::wstring_view& name) noexcept;

// Whether an entry switches the lines after it into a simple list: key "SimpleList" and value
// "True" (both case ignored, by the store's own rule for these words) or "1".
bool SwitchesSimpleList(std::wstring_view key, std::wstring_view value, CfgTextOrder& order);

// Splits "key = value" at its first "="; both parts trimmed. False when there is no "=".
bool SplitEntry(std::wstring_view line, std::wstring_view& key, std::wstring_view& value) noexcept;

// The key of the n-th line of a simple list: the counter padded to five digits.
std::wstring MakeListKey(int n);

// Whether a registry store's lines keep a value name (an entry's key) exactly as the registry
// holds it: no "=" or line break, no outer blanks, nothing read as a comment or a header.
bool KeepsRegistryValueName(std::wstring_view name) noexcept;
// Whether a section names a registry store's key ("\\") or one of its subkeys exactly: a relative
// path of names without "]", line breaks or outer blanks.
bool IsRegistrySectionName(std::wstring_view section) noexcept;

}  // namespace vek

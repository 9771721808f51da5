// Single values of registry keys (64-bit view) read the way a registry store over the key hands
// them out, without loading the key into a store: for the installation and profile models, which
// need a few values of many keys.
#pragma once

#include "platform/Handle.h"
#include "base/Win.h"

#include <string>

namespace vek {

// A key opened as a registry store over path opens it, as an owner (empty when it cannot be opened).
CRegKey OpenStoreKey(const std::wstring& path);

// The value name of key (the key at path) as the store gives it from its root section: text
// trimmed at both ends, numbers in decimal (RegValueText); empty when missing. Values of other
// types, or of more than 1,040 bytes, are read through a store.
std::wstring ReadStoreValue(HKEY key, const std::wstring& path, const wchar_t* name);

// The value as the store's flag reading gives it with default 0: "True" 1, "False" 0, a number
// other than 0 gives 1; missing or empty 0.
int ReadStoreFlag(HKEY key, const std::wstring& path, const wchar_t* name);

}  // namespace vek

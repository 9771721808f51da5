// The process environment read the way folder lookups need it: values that fit a path buffer.
#pragma once

#include <string>

namespace vek {

// The variable's value when it is set, not empty and shorter than a path buffer; true then.
// false leaves out untouched (an unset, an empty and a longer variable all count as unset).
bool ReadEnvironmentPath(const wchar_t* name, std::wstring& out);

// text with its %variables% expanded into a path buffer; text itself, unchanged, when the
// expansion fails or does not fit.
std::wstring ExpandPath(const std::wstring& text);

// The temporary folder (GetTempPathW, which reads TMP, TEMP and USERPROFILE), with its trailing
// backslash; empty when it is not to be had or longer than MAX_PATH.
std::wstring ReadTempFolder();

}  // namespace vek

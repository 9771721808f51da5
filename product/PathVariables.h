// Path variables ("%VekTessary_2020%", "%AutoCAD_Location%", "%APPDATA%"): the table built once per
// process from the environment, the shell folders and the product's and AutoCAD's keys; texts
// expanded, and absolute paths turned back into their portable form.
#pragma once

#include "base/Array.h"

#include <cstddef>
#include <string>

namespace vek {

// Expansion results are held to this many characters, terminator included; longer ones are cut.
constexpr std::size_t kExpansionChars = 65536;

// Fills names (sorted, case ignored) and paths at the same positions; alias 1 adds the aliases.
int BuildPathVariableTable(CStringArray& names, CStringArray& paths, int alias);
// The expanded form and the portable form (the longest matching folder as its variable) of text.
// 0 and both outputs empty for no text.
int ResolvePathVariables(std::wstring& portable, std::wstring& expanded, const wchar_t* text, int tableChoice);
// Every known variable of text expanded; unknown ones removed. 0 for no text (out unchanged).
int ExpandPathVariables(const wchar_t* text, std::wstring& out);

}  // namespace vek

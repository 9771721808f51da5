// AutoCAD's support folders of the current profile, and files searched in them.
#pragma once

#include "base/Array.h"
#include "base/Export.h"
#include "base/Win.h"

#include <string>

namespace vek {

// Appends the support folders (each ending in one backslash, no two alike ignoring case) of the
// current profile, or of all profiles of the current product. 1 when any entry was added; 0
// leaves the list as it was, except when a later profile has no readable value: the walk stops
// with 0 and the earlier profiles' entries stay, unexpanded (partly written).
VEK_API int GetAcadSupportPath(CStringArray& list);
VEK_API int GetAcadSupportPath(CStringArray& list, int allProfiles);
// Looks name up in the AutoCAD folder, then in the support folders. 1 and fullPath the file's
// path; 0 with fullPath emptied (also for a name with a wildcard, '*' or '?').
VEK_API int AcadFindFile(const wchar_t* name);
VEK_API int AcadFindFile(const wchar_t* name, std::wstring& fullPath);

// Reads a support value into buffer (size in bytes, in and out); an expandable one is expanded
// through the path variables. ERROR_BUFFER_OVERFLOW (111) when the expanded text does not fit.
LONG ReadSupportValue(HKEY key, const wchar_t* name, DWORD& type, wchar_t* buffer, DWORD& size);

}  // namespace vek

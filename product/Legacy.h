// The legacy variable table and AutoCAD's roaming root folder.
#pragma once

#include "base/Export.h"
#include "platform/Modules.h"

#include <string>

namespace vek {

// AutoCAD's roaming root folder of the current user (form 1: moved from the user's AppData folder
// to the machine-wide data folder), without a trailing backslash; out's text, emptied when there
// is none, when form 1 is asked of a folder outside the AppData folder, or when anything fails.
VEK_API const wchar_t* GetAutoCADAppDataDir(std::wstring& out, int form);
// Expands "%Name%" through the legacy table into out (260 characters; a longer result is cut).
// Unknown names stay. Gives out, or null without one.
wchar_t* ExpandLegacyVariables(const wchar_t* text, wchar_t* out);
// The host-plug-in setup companion's table, looked for once per process; null when not available.
ExportsTable GetHostPluginInstaller();

}  // namespace vek

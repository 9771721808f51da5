// Per-user configuration folders and the named folders of the folder list file "Ordner.ini".
#pragma once

#include "base/Export.h"

namespace vek {

// Each fills buffer (at least 260 characters) or, when it is null, a buffer of its own that the
// next call of the same function overwrites, and gives it; emptied when nothing is found, the
// folder does not fit, or anything fails. A folder taken from the user's registry setting is also
// put into the process environment.
VEK_API wchar_t* GetLocalConfigDir(wchar_t* buffer);
VEK_API wchar_t* GetLocalRConfigDir(wchar_t* buffer);
// The folder stored under name in section "Ordner" of the folder list file; buffer as above,
// emptied when none.
VEK_API wchar_t* GetDirValue(const wchar_t* name, wchar_t* buffer);

}  // namespace vek

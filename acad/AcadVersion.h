// Making an AutoCAD installation the one AutoCAD starts with for the current user.
#pragma once

#include "acad/Installations.h"
#include "base/Export.h"

namespace vek {

// Makes an installation of the working release current (one the product is enabled in, the
// current one preferred); without enablement records only the release is written. 1 when an
// installation was made current, or without records when the release was written; 0 otherwise,
// with whatever was written before the failure kept (partly written).
VEK_API int SetAcadVersion(const wchar_t* release);

int AddEnabledInstallations(CAutoCADInfos& infos, const wchar_t* path);
int AddEnablementRecords(CAutoCADInfos& infos, const CStringArray& values);
// The product's partial-menu switch; a missing or unknown value is written back as "True".
int IsPartialMenuEnabled();
int FindCurrentInstallation(CAutoCADInfos& infos, int& index);
int MakeAcadCurrent(const wchar_t* keyName);

}  // namespace vek

// The installation model and release detection as they were first written, reading every key
// through configuration stores and every product key several times: the reference the faster
// code is compared with over random machines.
#pragma once

#include "acad/Installations.h"
#include "acad/Releases.h"

namespace vek::test::legacy {

int ListAcadProductKeys(CStringArray& out, const wchar_t* release);
int NormalizePathSpelling(const wchar_t* path, wchar_t* buffer, int size);
int ListInstalledProducts(CStringArray& names, CStringArray& keys, CStringArray& locations, int& current);
int DetectReleases(int* const flags[kReleaseFlags], int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe,
                   const int* interest);

// CAutoCADInfos::Fill(0, 1) of the working release.
int FillWithoutCuix(CAutoCADInfos& infos);

}  // namespace vek::test::legacy

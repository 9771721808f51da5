// The installation model and release detection as they were first written, reading every key
// through configuration stores and every product key several times: the reference the faster
// code is compared with over random machines.
#pragma once

#include "acad/Installations.h"
#include "acad/Releases.h"

namespace vek::test::legacy {

// CAutoCADInfos::Fill(0, 1) of the working release.
int FillWithoutCuix(CAutoCADInfos& infos);

}  // namespace vek::test::legacy

// Where the AutoCAD products of one release live: installation and roaming folders by flavour
// and family. Buffers hold 260 characters; a null buffer is not wanted.
#pragma once

#include "base/Export.h"

extern "C" {

// By flavour (lt, acad, architecture, electrical, civil; any may be null) for the year's
// installations: the executable's folder, or the user's roaming root folder. 1 when any folder was
// written; a buffer without an installation of its flavour, or whose folder is missing or does
// not fit, is untouched (an executable without a folder is copied as it is, without counting).
VEK_API int __cdecl GetAcadDirs(int year, wchar_t* lt, wchar_t* acad, wchar_t* architecture, wchar_t* electrical,
                                wchar_t* civil);
VEK_API int __cdecl GetAcadRoamableDirs(int year, wchar_t* lt, wchar_t* acad, wchar_t* architecture,
                                        wchar_t* electrical, wchar_t* civil);

// The same through release detection of the year for the three families (null buffers skipped):
// each given buffer is emptied first and then holds the folder. 1 when any was found; a roaming
// form whose roaming value is missing leaves the executable's folder there (partly written).
// acad may hold "NonPureAcads=FALSE" on entry to ask for the pure AutoCAD only.
#define VEK_DIRS_FAMILY(year)                                                                        \
    VEK_API int __cdecl GetAcadDirs##year(wchar_t* lt, wchar_t* acad, wchar_t* architecture);
#define VEK_ROAMABLE_FAMILY(year)                                                                    \
    VEK_API int __cdecl GetAcadRoamableDirs##year(wchar_t* lt, wchar_t* acad, wchar_t* architecture);

VEK_DIRS_FAMILY(2004) VEK_DIRS_FAMILY(2005) VEK_DIRS_FAMILY(2006) VEK_DIRS_FAMILY(2007) VEK_DIRS_FAMILY(2008)
VEK_DIRS_FAMILY(2009) VEK_DIRS_FAMILY(2010) VEK_DIRS_FAMILY(2011) VEK_DIRS_FAMILY(2012) VEK_DIRS_FAMILY(2013)
VEK_DIRS_FAMILY(2014) VEK_DIRS_FAMILY(2015) VEK_DIRS_FAMILY(2016) VEK_DIRS_FAMILY(2017) VEK_DIRS_FAMILY(2018)
VEK_DIRS_FAMILY(2019) VEK_DIRS_FAMILY(2020) VEK_DIRS_FAMILY(2021) VEK_DIRS_FAMILY(2022) VEK_DIRS_FAMILY(2023)
VEK_DIRS_FAMILY(2024)
VEK_ROAMABLE_FAMILY(2007) VEK_ROAMABLE_FAMILY(2008) VEK_ROAMABLE_FAMILY(2009) VEK_ROAMABLE_FAMILY(2010)
VEK_ROAMABLE_FAMILY(2011) VEK_ROAMABLE_FAMILY(2012) VEK_ROAMABLE_FAMILY(2013) VEK_ROAMABLE_FAMILY(2014)
VEK_ROAMABLE_FAMILY(2015) VEK_ROAMABLE_FAMILY(2016) VEK_ROAMABLE_FAMILY(2017) VEK_ROAMABLE_FAMILY(2018)
VEK_ROAMABLE_FAMILY(2019) VEK_ROAMABLE_FAMILY(2020) VEK_ROAMABLE_FAMILY(2021) VEK_ROAMABLE_FAMILY(2022)
VEK_ROAMABLE_FAMILY(2023) VEK_ROAMABLE_FAMILY(2024)

#undef VEK_DIRS_FAMILY
#undef VEK_ROAMABLE_FAMILY
}

namespace vek {

// The year-in-name forms for any year (slot = year - 2000).
int GetAcadDirsOfYear(int year, wchar_t* lt, wchar_t* acad, wchar_t* architecture, bool roamable);

}  // namespace vek

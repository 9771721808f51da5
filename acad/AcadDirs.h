// Where the AutoCAD products of one release live: installation and roaming folders by flavour
// and family. Buffers hold 260 characters; a null buffer is not wanted.
// These serve a caller that handles each installed AutoCAD of a year: GetAcadDirs(year, ...) reads
// the release's installations (five flavours), GetAcadDirs<year> finds each of three families
// through release detection, as GetACReleases does. For the one AutoCAD the user works with, or a
// known product key, use GetAcadDir and GetAcadExe of acadkeys/AcadKeys.h.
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
// The years of these forms, each given to a macro of one year (the source defines them with it).
#define VEK_ACAD_DIRS_YEARS(form)                                                                              \
    form(2004) form(2005) form(2006) form(2007) form(2008) form(2009) form(2010) form(2011) form(2012)        \
    form(2013) form(2014) form(2015) form(2016) form(2017) form(2018) form(2019) form(2020) form(2021)        \
    form(2022) form(2023) form(2024)
#define VEK_ACAD_ROAMABLE_DIRS_YEARS(form)                                                                     \
    form(2007) form(2008) form(2009) form(2010) form(2011) form(2012) form(2013) form(2014) form(2015)        \
    form(2016) form(2017) form(2018) form(2019) form(2020) form(2021) form(2022) form(2023) form(2024)
#define VEK_DIRS_FAMILY(year)                                                                        \
    VEK_API int __cdecl GetAcadDirs##year(wchar_t* lt, wchar_t* acad, wchar_t* architecture);
#define VEK_ROAMABLE_FAMILY(year)                                                                    \
    VEK_API int __cdecl GetAcadRoamableDirs##year(wchar_t* lt, wchar_t* acad, wchar_t* architecture);

VEK_ACAD_DIRS_YEARS(VEK_DIRS_FAMILY)
VEK_ACAD_ROAMABLE_DIRS_YEARS(VEK_ROAMABLE_FAMILY)

#undef VEK_DIRS_FAMILY
#undef VEK_ROAMABLE_FAMILY
}

namespace vek {

// The year-in-name forms for any year (slot = year - 2000).
int GetAcadDirsOfYear(int year, wchar_t* lt, wchar_t* acad, wchar_t* architecture, bool roamable);

}  // namespace vek

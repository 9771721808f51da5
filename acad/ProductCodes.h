// Releases 2006 to 2012 confirmed by the installer code of their product key.
#pragma once

#include "base/Export.h"

namespace vek {

// Flags in release order from 2006; the five trailing arguments as for release detection (the key
// buffer must be given). 1 when a release was found and confirmed. Every flag is written (1 only
// for a confirmed release) and the buffers hold the details detection gave, also on 0; found is
// null on 0 after a failure.
VEK_API int GetACRReleases(int& r2006, int& r2007, int& r2008, int& r2009, int& r2010, int& r2011, int& r2012,
                           int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest);
VEK_API int GetACRReleases(int& r2006, int& r2007, int& r2008, int& r2009, int& r2010, int& r2011, int*& found,
                           wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest);
VEK_API int GetACRReleases(int& r2006, int& r2007, int& r2008, int& r2009, int& r2010, int*& found, wchar_t* key,
                           wchar_t* profile, wchar_t* exe, int* interest);
VEK_API int GetACRReleases(int& r2006, int& r2007, int& r2008, int& r2009, int*& found, wchar_t* key,
                           wchar_t* profile, wchar_t* exe, int* interest);
VEK_API int GetACRReleases(int& r2006, int& r2007, int& r2008, int*& found, wchar_t* key, wchar_t* profile,
                           wchar_t* exe, int* interest);
VEK_API int GetACRReleases(int& r2006, int& r2007, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe,
                           int* interest);

// Whether an installer code is one of a release's listed codes (2006 to 2012).
bool MatchesInstallerCode(int year, const wchar_t* code);

}  // namespace vek

// The release detection overloads by their flag count, for vekinfo.
#pragma once

namespace vek::tools {

// Whether CallReleases takes that flag count.
bool IsReleaseFlagCount(int count) noexcept;
// count: 72, 69, 66, 63, 60, 57, 54, 51, 48 or 36 flags in f; -1 for another count.
int CallReleases(int count, int* f, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest);
// count: 2 to 7 flags in f (2006 onwards); -1 for another count.
int CallProductCodes(int count, int* f, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest);

}  // namespace vek::tools

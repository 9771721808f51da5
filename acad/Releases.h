// The AutoCAD release table, the 24 release slots, and release detection by product family.
#pragma once

#include "base/Array.h"
#include "base/Export.h"

#include <string>

namespace vek {

constexpr int kReleaseSlots = 24;
constexpr int kReleaseFlags = 3 * kReleaseSlots;  // AutoCAD LT, AutoCAD, architectural products

// Sets the working release from a year (2012 to 2022; any other year counts as 2020). Gives 1.
int SelectReleaseByYear(int year);
// The R-number of a year's release.
const wchar_t* ReleaseOfYear(int year);

// Selects a year's release for its lifetime and puts the previous one back.
class WorkingReleaseScope {
public:
    explicit WorkingReleaseScope(int year);
    ~WorkingReleaseScope();
    WorkingReleaseScope(const WorkingReleaseScope&) = delete;
    WorkingReleaseScope& operator=(const WorkingReleaseScope&) = delete;

private:
    std::wstring m_Saved;
};

int GetProductReleaseYear(const wchar_t* productKey);
int IsPlainAutoCADName(const wchar_t* name, int& hint);
// 0 LT, 1 plain, 2 Architecture, 3 Electrical, 4 Civil, 99 for no name.
int GetProductFlavourIndex(const wchar_t* name);
int ListInstalledProducts(CStringArray& names, CStringArray& keys, CStringArray& locations, int& current);

// Release detection over 72 flags in family and slot order (each pointer to a flag of the caller).
// Fills the details buffers (260 characters each, any may be null) for the flag of interest or,
// without one, for the current product. 1 when AutoCAD products are registered.
int DetectReleases(int* const flags[kReleaseFlags], int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe,
                   const int* interest);

// The overloads with fewer flags a family: flags given in family and slot order, the missing
// slots private; a detail that came from a private flag gives a null found flag.
int DetectReleasesUpTo(int slots, int* const* flags, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe,
                       const int* interest);

}  // namespace vek

// The exported ___GetACReleases and GetACReleases overloads, each handing its flags to the one
// detection in Releases.cpp.
#include "acad/ReleaseExports.h"

#include "acad/Releases.h"

namespace vek {

// Set ac20 before the call: the value 2 there asks for filter mode, anything else for normal
// detection. All 72 flags are then cleared and those of detected products set to 1. If detection
// throws, the call gives 0 and a null found, and the flags may still hold what the caller put in
// them.
int ___GetACReleases(int& lt1, int& lt2, int& lt3, int& lt4, int& lt5, int& lt6, int& lt7, int& lt8, int& lt9, int& lt10, int& lt11, int& lt12, int& lt13, int& lt14, int& lt15, int& lt16, int& lt17, int& lt18, int& lt19, int& lt20, int& lt21, int& lt22, int& lt23, int& lt24, int& ac1, int& ac2, int& ac3, int& ac4, int& ac5, int& ac6, int& ac7, int& ac8, int& ac9, int& ac10, int& ac11, int& ac12, int& ac13, int& ac14, int& ac15, int& ac16, int& ac17, int& ac18, int& ac19, int& ac20, int& ac21, int& ac22, int& ac23, int& ac24, int& ar1, int& ar2, int& ar3, int& ar4, int& ar5, int& ar6, int& ar7, int& ar8, int& ar9, int& ar10, int& ar11, int& ar12, int& ar13, int& ar14, int& ar15, int& ar16, int& ar17, int& ar18, int& ar19, int& ar20, int& ar21, int& ar22, int& ar23, int& ar24, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    // Position decides meaning here: detection writes to family * 24 + slot - 1, with LT as family
    // 0, AutoCAD 1 and architectural 2. A main-line product of release year 2020 takes slot 20, so
    // index 24 + 19 = 43, which is ac20. Two swapped entries would still compile and report the
    // wrong release.
    int* const flags[] = {&lt1, &lt2, &lt3, &lt4, &lt5, &lt6, &lt7, &lt8, &lt9, &lt10, &lt11, &lt12, &lt13, &lt14, &lt15, &lt16, &lt17, &lt18, &lt19, &lt20, &lt21, &lt22, &lt23, &lt24, &ac1, &ac2, &ac3, &ac4, &ac5, &ac6, &ac7, &ac8, &ac9, &ac10, &ac11, &ac12, &ac13, &ac14, &ac15, &ac16, &ac17, &ac18, &ac19, &ac20, &ac21, &ac22, &ac23, &ac24, &ar1, &ar2, &ar3, &ar4, &ar5, &ar6, &ar7, &ar8, &ar9, &ar10, &ar11, &ar12, &ar13, &ar14, &ar15, &ar16, &ar17, &ar18, &ar19, &ar20, &ar21, &ar22, &ar23, &ar24};
    // interest is compared by address with the flags above, not by value, so it has to point at
    // one of the variables passed in for details to be delivered. When it is null, the details are
    // those of the current product.
    return DetectReleases(flags, found, key, profile, exe, interest);
}

// Same arguments and same steps as ___GetACReleases. The overloads below share this name and are
// told apart by their number of parameters alone, so adding or dropping a flag in a call can
// select another overload or none.
int GetACReleases(int& lt1, int& lt2, int& lt3, int& lt4, int& lt5, int& lt6, int& lt7, int& lt8, int& lt9, int& lt10, int& lt11, int& lt12, int& lt13, int& lt14, int& lt15, int& lt16, int& lt17, int& lt18, int& lt19, int& lt20, int& lt21, int& lt22, int& lt23, int& lt24, int& ac1, int& ac2, int& ac3, int& ac4, int& ac5, int& ac6, int& ac7, int& ac8, int& ac9, int& ac10, int& ac11, int& ac12, int& ac13, int& ac14, int& ac15, int& ac16, int& ac17, int& ac18, int& ac19, int& ac20, int& ac21, int& ac22, int& ac23, int& ac24, int& ar1, int& ar2, int& ar3, int& ar4, int& ar5, int& ar6, int& ar7, int& ar8, int& ar9, int& ar10, int& ar11, int& ar12, int& ar13, int& ar14, int& ar15, int& ar16, int& ar17, int& ar18, int& ar19, int& ar20, int& ar21, int& ar22, int& ar23, int& ar24, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    int* const flags[] = {&lt1, &lt2, &lt3, &lt4, &lt5, &lt6, &lt7, &lt8, &lt9, &lt10, &lt11, &lt12, &lt13, &lt14, &lt15, &lt16, &lt17, &lt18, &lt19, &lt20, &lt21, &lt22, &lt23, &lt24, &ac1, &ac2, &ac3, &ac4, &ac5, &ac6, &ac7, &ac8, &ac9, &ac10, &ac11, &ac12, &ac13, &ac14, &ac15, &ac16, &ac17, &ac18, &ac19, &ac20, &ac21, &ac22, &ac23, &ac24, &ar1, &ar2, &ar3, &ar4, &ar5, &ar6, &ar7, &ar8, &ar9, &ar10, &ar11, &ar12, &ar13, &ar14, &ar15, &ar16, &ar17, &ar18, &ar19, &ar20, &ar21, &ar22, &ar23, &ar24};
    // found is the address of one of the caller's own variables, so it stays usable just as long
    // as that variable lives.
    return DetectReleases(flags, found, key, profile, exe, interest);
}

// Slot 24 is missing in each family; a product that falls there sets a private flag and leaves
// found null.
int GetACReleases(int& lt1, int& lt2, int& lt3, int& lt4, int& lt5, int& lt6, int& lt7, int& lt8, int& lt9, int& lt10, int& lt11, int& lt12, int& lt13, int& lt14, int& lt15, int& lt16, int& lt17, int& lt18, int& lt19, int& lt20, int& lt21, int& lt22, int& lt23, int& ac1, int& ac2, int& ac3, int& ac4, int& ac5, int& ac6, int& ac7, int& ac8, int& ac9, int& ac10, int& ac11, int& ac12, int& ac13, int& ac14, int& ac15, int& ac16, int& ac17, int& ac18, int& ac19, int& ac20, int& ac21, int& ac22, int& ac23, int& ar1, int& ar2, int& ar3, int& ar4, int& ar5, int& ar6, int& ar7, int& ar8, int& ar9, int& ar10, int& ar11, int& ar12, int& ar13, int& ar14, int& ar15, int& ar16, int& ar17, int& ar18, int& ar19, int& ar20, int& ar21, int& ar22, int& ar23, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    // With 23 flags a family, ac1 sits at index 23 and ar1 at index 46. DetectReleasesUpTo spreads
    // these onto the 24-slot layout, so ac20 moves from index 42 to 43 and still works as the
    // filter switch.
    int* const flags[] = {&lt1, &lt2, &lt3, &lt4, &lt5, &lt6, &lt7, &lt8, &lt9, &lt10, &lt11, &lt12, &lt13, &lt14, &lt15, &lt16, &lt17, &lt18, &lt19, &lt20, &lt21, &lt22, &lt23, &ac1, &ac2, &ac3, &ac4, &ac5, &ac6, &ac7, &ac8, &ac9, &ac10, &ac11, &ac12, &ac13, &ac14, &ac15, &ac16, &ac17, &ac18, &ac19, &ac20, &ac21, &ac22, &ac23, &ar1, &ar2, &ar3, &ar4, &ar5, &ar6, &ar7, &ar8, &ar9, &ar10, &ar11, &ar12, &ar13, &ar14, &ar15, &ar16, &ar17, &ar18, &ar19, &ar20, &ar21, &ar22, &ar23};
    // The count has to equal the number of flags per family in the array. The array arrives as a
    // bare pointer, so the compiler does not check this, and a larger count would read past its
    // end.
    return DetectReleasesUpTo(23, flags, found, key, profile, exe, interest);
}

int GetACReleases(int& lt1, int& lt2, int& lt3, int& lt4, int& lt5, int& lt6, int& lt7, int& lt8, int& lt9, int& lt10, int& lt11, int& lt12, int& lt13, int& lt14, int& lt15, int& lt16, int& lt17, int& lt18, int& lt19, int& lt20, int& lt21, int& lt22, int& ac1, int& ac2, int& ac3, int& ac4, int& ac5, int& ac6, int& ac7, int& ac8, int& ac9, int& ac10, int& ac11, int& ac12, int& ac13, int& ac14, int& ac15, int& ac16, int& ac17, int& ac18, int& ac19, int& ac20, int& ac21, int& ac22, int& ar1, int& ar2, int& ar3, int& ar4, int& ar5, int& ar6, int& ar7, int& ar8, int& ar9, int& ar10, int& ar11, int& ar12, int& ar13, int& ar14, int& ar15, int& ar16, int& ar17, int& ar18, int& ar19, int& ar20, int& ar21, int& ar22, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    int* const flags[] = {&lt1, &lt2, &lt3, &lt4, &lt5, &lt6, &lt7, &lt8, &lt9, &lt10, &lt11, &lt12, &lt13, &lt14, &lt15, &lt16, &lt17, &lt18, &lt19, &lt20, &lt21, &lt22, &ac1, &ac2, &ac3, &ac4, &ac5, &ac6, &ac7, &ac8, &ac9, &ac10, &ac11, &ac12, &ac13, &ac14, &ac15, &ac16, &ac17, &ac18, &ac19, &ac20, &ac21, &ac22, &ar1, &ar2, &ar3, &ar4, &ar5, &ar6, &ar7, &ar8, &ar9, &ar10, &ar11, &ar12, &ar13, &ar14, &ar15, &ar16, &ar17, &ar18, &ar19, &ar20, &ar21, &ar22};
    // The count is also the stride between families: 22 puts ac1 at index 22 and ar1 at index 44.
    return DetectReleasesUpTo(22, flags, found, key, profile, exe, interest);
}

int GetACReleases(int& lt1, int& lt2, int& lt3, int& lt4, int& lt5, int& lt6, int& lt7, int& lt8, int& lt9, int& lt10, int& lt11, int& lt12, int& lt13, int& lt14, int& lt15, int& lt16, int& lt17, int& lt18, int& lt19, int& lt20, int& lt21, int& ac1, int& ac2, int& ac3, int& ac4, int& ac5, int& ac6, int& ac7, int& ac8, int& ac9, int& ac10, int& ac11, int& ac12, int& ac13, int& ac14, int& ac15, int& ac16, int& ac17, int& ac18, int& ac19, int& ac20, int& ac21, int& ar1, int& ar2, int& ar3, int& ar4, int& ar5, int& ar6, int& ar7, int& ar8, int& ar9, int& ar10, int& ar11, int& ar12, int& ar13, int& ar14, int& ar15, int& ar16, int& ar17, int& ar18, int& ar19, int& ar20, int& ar21, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    int* const flags[] = {&lt1, &lt2, &lt3, &lt4, &lt5, &lt6, &lt7, &lt8, &lt9, &lt10, &lt11, &lt12, &lt13, &lt14, &lt15, &lt16, &lt17, &lt18, &lt19, &lt20, &lt21, &ac1, &ac2, &ac3, &ac4, &ac5, &ac6, &ac7, &ac8, &ac9, &ac10, &ac11, &ac12, &ac13, &ac14, &ac15, &ac16, &ac17, &ac18, &ac19, &ac20, &ac21, &ar1, &ar2, &ar3, &ar4, &ar5, &ar6, &ar7, &ar8, &ar9, &ar10, &ar11, &ar12, &ar13, &ar14, &ar15, &ar16, &ar17, &ar18, &ar19, &ar20, &ar21};
    // The return value tells whether the product list could be read, not whether a flag was set. A
    // product in slots 22 to 24 leaves these flags at 0 while the result is still 1.
    return DetectReleasesUpTo(21, flags, found, key, profile, exe, interest);
}

// The narrowest overload that still has ac20, and so the last one through which a caller can ask
// for filter mode.
int GetACReleases(int& lt1, int& lt2, int& lt3, int& lt4, int& lt5, int& lt6, int& lt7, int& lt8, int& lt9, int& lt10, int& lt11, int& lt12, int& lt13, int& lt14, int& lt15, int& lt16, int& lt17, int& lt18, int& lt19, int& lt20, int& ac1, int& ac2, int& ac3, int& ac4, int& ac5, int& ac6, int& ac7, int& ac8, int& ac9, int& ac10, int& ac11, int& ac12, int& ac13, int& ac14, int& ac15, int& ac16, int& ac17, int& ac18, int& ac19, int& ac20, int& ar1, int& ar2, int& ar3, int& ar4, int& ar5, int& ar6, int& ar7, int& ar8, int& ar9, int& ar10, int& ar11, int& ar12, int& ar13, int& ar14, int& ar15, int& ar16, int& ar17, int& ar18, int& ar19, int& ar20, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    int* const flags[] = {&lt1, &lt2, &lt3, &lt4, &lt5, &lt6, &lt7, &lt8, &lt9, &lt10, &lt11, &lt12, &lt13, &lt14, &lt15, &lt16, &lt17, &lt18, &lt19, &lt20, &ac1, &ac2, &ac3, &ac4, &ac5, &ac6, &ac7, &ac8, &ac9, &ac10, &ac11, &ac12, &ac13, &ac14, &ac15, &ac16, &ac17, &ac18, &ac19, &ac20, &ar1, &ar2, &ar3, &ar4, &ar5, &ar6, &ar7, &ar8, &ar9, &ar10, &ar11, &ar12, &ar13, &ar14, &ar15, &ar16, &ar17, &ar18, &ar19, &ar20};
    return DetectReleasesUpTo(20, flags, found, key, profile, exe, interest);
}

// Without ac20 the filter switch is a private flag that starts at 0, so this overload and the
// narrower ones run normal detection whatever the flags hold on entry.
int GetACReleases(int& lt1, int& lt2, int& lt3, int& lt4, int& lt5, int& lt6, int& lt7, int& lt8, int& lt9, int& lt10, int& lt11, int& lt12, int& lt13, int& lt14, int& lt15, int& lt16, int& lt17, int& lt18, int& lt19, int& ac1, int& ac2, int& ac3, int& ac4, int& ac5, int& ac6, int& ac7, int& ac8, int& ac9, int& ac10, int& ac11, int& ac12, int& ac13, int& ac14, int& ac15, int& ac16, int& ac17, int& ac18, int& ac19, int& ar1, int& ar2, int& ar3, int& ar4, int& ar5, int& ar6, int& ar7, int& ar8, int& ar9, int& ar10, int& ar11, int& ar12, int& ar13, int& ar14, int& ar15, int& ar16, int& ar17, int& ar18, int& ar19, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    int* const flags[] = {&lt1, &lt2, &lt3, &lt4, &lt5, &lt6, &lt7, &lt8, &lt9, &lt10, &lt11, &lt12, &lt13, &lt14, &lt15, &lt16, &lt17, &lt18, &lt19, &ac1, &ac2, &ac3, &ac4, &ac5, &ac6, &ac7, &ac8, &ac9, &ac10, &ac11, &ac12, &ac13, &ac14, &ac15, &ac16, &ac17, &ac18, &ac19, &ar1, &ar2, &ar3, &ar4, &ar5, &ar6, &ar7, &ar8, &ar9, &ar10, &ar11, &ar12, &ar13, &ar14, &ar15, &ar16, &ar17, &ar18, &ar19};
    return DetectReleasesUpTo(19, flags, found, key, profile, exe, interest);
}

int GetACReleases(int& lt1, int& lt2, int& lt3, int& lt4, int& lt5, int& lt6, int& lt7, int& lt8, int& lt9, int& lt10, int& lt11, int& lt12, int& lt13, int& lt14, int& lt15, int& lt16, int& lt17, int& lt18, int& ac1, int& ac2, int& ac3, int& ac4, int& ac5, int& ac6, int& ac7, int& ac8, int& ac9, int& ac10, int& ac11, int& ac12, int& ac13, int& ac14, int& ac15, int& ac16, int& ac17, int& ac18, int& ar1, int& ar2, int& ar3, int& ar4, int& ar5, int& ar6, int& ar7, int& ar8, int& ar9, int& ar10, int& ar11, int& ar12, int& ar13, int& ar14, int& ar15, int& ar16, int& ar17, int& ar18, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    int* const flags[] = {&lt1, &lt2, &lt3, &lt4, &lt5, &lt6, &lt7, &lt8, &lt9, &lt10, &lt11, &lt12, &lt13, &lt14, &lt15, &lt16, &lt17, &lt18, &ac1, &ac2, &ac3, &ac4, &ac5, &ac6, &ac7, &ac8, &ac9, &ac10, &ac11, &ac12, &ac13, &ac14, &ac15, &ac16, &ac17, &ac18, &ar1, &ar2, &ar3, &ar4, &ar5, &ar6, &ar7, &ar8, &ar9, &ar10, &ar11, &ar12, &ar13, &ar14, &ar15, &ar16, &ar17, &ar18};
    // A current product of release year 2019 belongs to slot 19, which is private here. With
    // interest null, found comes back null, yet the key, profile and exe buffers given are still
    // filled for that product.
    return DetectReleasesUpTo(18, flags, found, key, profile, exe, interest);
}

// Slots up to 17 are recognised from text in the product name; slots 18 to 24 come from the
// registered release year and are all private here.
int GetACReleases(int& lt1, int& lt2, int& lt3, int& lt4, int& lt5, int& lt6, int& lt7, int& lt8, int& lt9, int& lt10, int& lt11, int& lt12, int& lt13, int& lt14, int& lt15, int& lt16, int& lt17, int& ac1, int& ac2, int& ac3, int& ac4, int& ac5, int& ac6, int& ac7, int& ac8, int& ac9, int& ac10, int& ac11, int& ac12, int& ac13, int& ac14, int& ac15, int& ac16, int& ac17, int& ar1, int& ar2, int& ar3, int& ar4, int& ar5, int& ar6, int& ar7, int& ar8, int& ar9, int& ar10, int& ar11, int& ar12, int& ar13, int& ar14, int& ar15, int& ar16, int& ar17, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    int* const flags[] = {&lt1, &lt2, &lt3, &lt4, &lt5, &lt6, &lt7, &lt8, &lt9, &lt10, &lt11, &lt12, &lt13, &lt14, &lt15, &lt16, &lt17, &ac1, &ac2, &ac3, &ac4, &ac5, &ac6, &ac7, &ac8, &ac9, &ac10, &ac11, &ac12, &ac13, &ac14, &ac15, &ac16, &ac17, &ar1, &ar2, &ar3, &ar4, &ar5, &ar6, &ar7, &ar8, &ar9, &ar10, &ar11, &ar12, &ar13, &ar14, &ar15, &ar16, &ar17};
    return DetectReleasesUpTo(17, flags, found, key, profile, exe, interest);
}

int GetACReleases(int& lt1, int& lt2, int& lt3, int& lt4, int& lt5, int& lt6, int& lt7, int& lt8, int& lt9, int& lt10, int& lt11, int& lt12, int& lt13, int& lt14, int& lt15, int& lt16, int& ac1, int& ac2, int& ac3, int& ac4, int& ac5, int& ac6, int& ac7, int& ac8, int& ac9, int& ac10, int& ac11, int& ac12, int& ac13, int& ac14, int& ac15, int& ac16, int& ar1, int& ar2, int& ar3, int& ar4, int& ar5, int& ar6, int& ar7, int& ar8, int& ar9, int& ar10, int& ar11, int& ar12, int& ar13, int& ar14, int& ar15, int& ar16, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    int* const flags[] = {&lt1, &lt2, &lt3, &lt4, &lt5, &lt6, &lt7, &lt8, &lt9, &lt10, &lt11, &lt12, &lt13, &lt14, &lt15, &lt16, &ac1, &ac2, &ac3, &ac4, &ac5, &ac6, &ac7, &ac8, &ac9, &ac10, &ac11, &ac12, &ac13, &ac14, &ac15, &ac16, &ar1, &ar2, &ar3, &ar4, &ar5, &ar6, &ar7, &ar8, &ar9, &ar10, &ar11, &ar12, &ar13, &ar14, &ar15, &ar16};
    // A product named "AutoCAD 2016" with release year 2016 gets slot 16, so index 16 + 15 = 31,
    // which is ac16, the last AutoCAD entry.
    return DetectReleasesUpTo(16, flags, found, key, profile, exe, interest);
}

// Takes 12 flags a family but runs the 16-slot detection, filling the gap with local flags.
// Releases 2013 to 2016 are therefore still detected, but reach the caller neither as a flag nor
// through found.
int GetACReleasesTo2012(int& lt1, int& lt2, int& lt3, int& lt4, int& lt5, int& lt6, int& lt7, int& lt8, int& lt9, int& lt10, int& lt11, int& lt12, int& ac1, int& ac2, int& ac3, int& ac4, int& ac5, int& ac6, int& ac7, int& ac8, int& ac9, int& ac10, int& ac11, int& ac12, int& ar1, int& ar2, int& ar3, int& ar4, int& ar5, int& ar6, int& ar7, int& ar8, int& ar9, int& ar10, int& ar11, int& ar12, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    int p[12] = {};
    int* const flags[] = {&lt1, &lt2, &lt3, &lt4, &lt5, &lt6, &lt7, &lt8, &lt9, &lt10, &lt11, &lt12, &p[0], &p[1], &p[2], &p[3], &ac1, &ac2, &ac3, &ac4, &ac5, &ac6, &ac7, &ac8, &ac9, &ac10, &ac11, &ac12, &p[4], &p[5], &p[6], &p[7], &ar1, &ar2, &ar3, &ar4, &ar5, &ar6, &ar7, &ar8, &ar9, &ar10, &ar11, &ar12, &p[8], &p[9], &p[10], &p[11]};
    // DetectReleasesUpTo clears found for its own private slots 17 to 24, but it takes the entries
    // of p for caller flags. They need the check below, or found would point into this function's
    // stack after it returns.
    const int result = DetectReleasesUpTo(16, flags, found, key, profile, exe, interest);
    // Details that came from one of this function's own flags are not the caller's.
    if (found >= p && found < p + 12)
        found = nullptr;
    // Clearing found changes neither the result nor the detail buffers, so a null found can come
    // with a result of 1 and filled buffers.
    return result;
}

}  // namespace vek

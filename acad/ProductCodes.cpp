// GetACRReleases: releases 2006 to 2012 confirmed by the installer code of their product key.
#include "acad/ProductCodes.h"

#include "acad/ReleaseExports.h"
#include "acad/Releases.h"
#include "base/NoThrow.h"
#include "platform/Buffer.h"
#include "platform/Handle.h"
#include "platform/Registry.h"
#include "platform/Text.h"

#include <cwchar>
#include <string>

namespace vek {

namespace {

// Confirms detected releases by comparing the ProductCode stored in their registry key with a
// table of installer codes. The public overloads add local flags for the years their caller leaves
// out, so that Seven can work on a full set from 2006 to 2012. Seven either checks the one flag of
// interest or confirms each year on copies and then runs detection once more for the details.
// Confirm does the work for one year: detection fills the key buffer, and the code read from that
// key decides. Flags are identified by address, so the order of the array is also the order of the
// years.
struct ReleaseCodes {
    int year;
    const wchar_t* codes[2];
    bool whole;  // the whole code must be equal; else groups 2 and 4
};

// Rows that compare the whole code list a single one and fill the second place with null, which
// the search skips.
constexpr ReleaseCodes kCodes[] = {
    {2006, {L"{5783F2D7-4001-0407-0012-0060B0CE6BBA}", nullptr}, true},
    {2007, {L"{5783F2D7-5001-0407-0012-0060B0CE6BBA}", nullptr}, true},
    {2008, {L"{5783F2D7-6001-0407-0012-0060B0CE6BBA}", nullptr}, true},
    {2009, {L"{5783F2D7-7001-0407-0012-0060B0CE6BBA}", L"{5783F2D7-7001-0409-0022-0060B0CE6BBA}"}, false},
    {2010, {L"{5783F2D7-8001-0407-0012-0060B0CE6BBA}", L"{5783F2D7-8001-0409-0022-0060B0CE6BBA}"}, false},
    {2011, {L"{5783F2D7-9001-0407-0012-0060B0CE6BBA}", L"{5783F2D7-8001-0409-0022-0060B0CE6BBA}"}, false},
    {2012, {L"{5783F2D7-A001-0407-0012-0060B0CE6BBA}", L"{5783F2D7-8001-0409-0022-0060B0CE6BBA}"}, false},
};

// In "{5783F2D7-7001-0407-0012-0060B0CE6BBA}" the brace is at 0, group 2 ("7001") at 10 and group
// 4 ("0012") at 20. Group 3 is ignored, so the same code with 0409 there still matches.
bool GroupsMatch(std::wstring_view a, std::wstring_view b)
{
    // Keeps both substr calls within the text; 25 characters reach just past group 4.
    if (a.size() <= 24 || b.size() <= 24)
        return false;
    return EqualsOrdinalNoCase(a.substr(10, 4), b.substr(10, 4)) && EqualsOrdinalNoCase(a.substr(20, 4), b.substr(20, 4));
}

// Runs detection for 2006 to 2012 in the AutoCAD slots 6 to 12, private flags elsewhere.
int DetectTo2012(int* const seven[7], int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    // Detection takes 36 flags by reference, so those nobody asked for need storage too. It lasts
    // only for this call, which is why found must be checked before it goes back to the caller.
    int p[36] = {};
    int* f[36];
    for (int i = 0; i < 36; ++i)
        f[i] = &p[i];
    // The seven years take places 17 to 23 of the 36; 2009, with r = 3, lands in 20.
    for (int r = 0; r < 7; ++r)
        f[12 + 5 + r] = seven[r];  // AutoCAD family, slots 6 to 12
    return GetACReleasesTo2012(*f[0], *f[1], *f[2], *f[3], *f[4], *f[5], *f[6], *f[7], *f[8], *f[9], *f[10], *f[11],
                               *f[12], *f[13], *f[14], *f[15], *f[16], *f[17], *f[18], *f[19], *f[20], *f[21], *f[22],
                               *f[23], *f[24], *f[25], *f[26], *f[27], *f[28], *f[29], *f[30], *f[31], *f[32], *f[33],
                               *f[34], *f[35], found, key, profile, exe, interest);
}

// Single mode: detection for the flag of interest, confirmed by the key's installer code.
int Confirm(int* const seven[7], int which, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe)
{
    int* interest = seven[which];
    if (!DetectTo2012(seven, found, key, profile, exe, interest))
        return 0;
    // A result of 1 from detection is not enough: the flag for this very year must be set.
    if (*interest == 0)
        return 0;
    bool confirmed = false;
    // The key buffer carries the path that detection found to the registry lookup. Without a
    // buffer nothing can be confirmed.
    if (key != nullptr) {
        CRegKey k(OpenRegKey(HKEY_LOCAL_MACHINE, key, RegView::Bits64));
        std::wstring code;
        // The index gives the year, so which = 3 is checked against the codes of 2009. An
        // unreadable or overlong code leaves the release unconfirmed.
        if (k && QueryRegString(code, k.Get(), L"ProductCode") == ERROR_SUCCESS && code.size() < kPathChars)
            confirmed = MatchesInstallerCode(2006 + which, code.c_str());
    }
    // Clears the flag detection had set, so that flag and return value agree.
    if (!confirmed)
        *interest = 0;
    return confirmed ? 1 : 0;
}

// A found flag that is not one of the caller's own (the first `own` of seven) points into a
// frame that is gone once the call returns: the caller gets null instead.
void KeepOwnFound(int* const seven[7], int own, int*& found)
{
    // Compares addresses, not values; a found flag holding 0 is still the caller's own.
    for (int r = 0; r < own; ++r)
        if (found == seven[r])
            return;
    found = nullptr;
}

int Seven(int* const seven[7], int own, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    // The first function is the failure path: it resets found, which may already point at a local
    // flag by then.
    return NoThrowOr([&] { found = nullptr; return 0; }, [&] {
        for (int r = 0; r < 7; ++r) {
            // The flag of interest is recognised by its address. If it is null or none of the
            // seven, all years are checked below.
            if (interest != nullptr && interest == seven[r]) {
                const int result = Confirm(seven, r, found, key, profile, exe);
                KeepOwnFound(seven, own, found);
                return result;
            }
        }
        int confirmed[7] = {};
        for (int r = 0; r < 7; ++r) {
            // Each year is confirmed on fresh copies, so that one round's detection cannot disturb
            // the caller's flags or another year. found goes to ignored because it could point
            // into these copies.
            int copy[7] = {};
            int* copies[7] = {&copy[0], &copy[1], &copy[2], &copy[3], &copy[4], &copy[5], &copy[6]};
            int* ignored = nullptr;
            confirmed[r] = Confirm(copies, r, ignored, key, profile, exe);
        }
        // Runs after the confirmations, which have overwritten the shared buffers, so that these
        // end up with the details of detection over all years.
        DetectTo2012(seven, found, key, profile, exe, nullptr);
        KeepOwnFound(seven, own, found);
        int any = 0;
        // Must follow the detection above, since that writes the same flags; here the confirmed
        // results replace its values.
        for (int r = 0; r < 7; ++r) {
            *seven[r] = confirmed[r];
            any |= confirmed[r];
        }
        return any;
    });
}

}  // namespace

// Null and years outside the table give false. A code for 2009 that differs from a listed one only
// in group 3 matches, while the same difference fails for 2006, where the whole code must be
// equal.
bool MatchesInstallerCode(int year, const wchar_t* code)
{
    if (code == nullptr)
        return false;
    for (const ReleaseCodes& r : kCodes) {
        if (r.year != year)
            continue;
        for (const wchar_t* listed : r.codes) {
            if (listed == nullptr)
                continue;
            if (r.whole ? EqualsOrdinalNoCase(code, listed) : GroupsMatch(code, listed))
                return true;
        }
    }
    return false;
}

int GetACRReleases(int& r2006, int& r2007, int& r2008, int& r2009, int& r2010, int& r2011, int& r2012, int*& found,
                   wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    // The array holds addresses, so results written through it reach the caller's variables
    // directly.
    int* const seven[7] = {&r2006, &r2007, &r2008, &r2009, &r2010, &r2011, &r2012};
    return Seven(seven, 7, found, key, profile, exe, interest);
}

int GetACRReleases(int& r2006, int& r2007, int& r2008, int& r2009, int& r2010, int& r2011, int*& found, wchar_t* key,
                   wchar_t* profile, wchar_t* exe, int* interest)
{
    // Stands in for the year the caller did not ask for. The 6 below keeps found from leaving this
    // function with the address of this local.
    int r2012 = 0;
    int* const seven[7] = {&r2006, &r2007, &r2008, &r2009, &r2010, &r2011, &r2012};
    return Seven(seven, 6, found, key, profile, exe, interest);
}

int GetACRReleases(int& r2006, int& r2007, int& r2008, int& r2009, int& r2010, int*& found, wchar_t* key,
                   wchar_t* profile, wchar_t* exe, int* interest)
{
    int r2011 = 0, r2012 = 0;
    int* const seven[7] = {&r2006, &r2007, &r2008, &r2009, &r2010, &r2011, &r2012};
    return Seven(seven, 5, found, key, profile, exe, interest);
}

int GetACRReleases(int& r2006, int& r2007, int& r2008, int& r2009, int*& found, wchar_t* key, wchar_t* profile,
                   wchar_t* exe, int* interest)
{
    // The count passed on must equal the number of reference flags in the signature, here 4, and
    // the locals must come last in the array.
    int r2010 = 0, r2011 = 0, r2012 = 0;
    int* const seven[7] = {&r2006, &r2007, &r2008, &r2009, &r2010, &r2011, &r2012};
    return Seven(seven, 4, found, key, profile, exe, interest);
}

int GetACRReleases(int& r2006, int& r2007, int& r2008, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe,
                   int* interest)
{
    int r2009 = 0, r2010 = 0, r2011 = 0, r2012 = 0;
    int* const seven[7] = {&r2006, &r2007, &r2008, &r2009, &r2010, &r2011, &r2012};
    return Seven(seven, 3, found, key, profile, exe, interest);
}

int GetACRReleases(int& r2006, int& r2007, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe, int* interest)
{
    // Five locals and the caller's two make up the seven that Confirm indexes by year.
    int r2008 = 0, r2009 = 0, r2010 = 0, r2011 = 0, r2012 = 0;
    int* const seven[7] = {&r2006, &r2007, &r2008, &r2009, &r2010, &r2011, &r2012};
    return Seven(seven, 2, found, key, profile, exe, interest);
}

}  // namespace vek

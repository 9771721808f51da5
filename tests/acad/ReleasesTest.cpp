/*
 * Writes made-up AutoCAD installations into the registry and checks which release flags the
 * detection raises and which product supplies the key, profile and executable texts. Callers hand
 * in their own flag variables, and detection answers with a pointer to one of them, so identity by
 * address matters throughout. The Detect helper turns those pointers into flag numbers for the
 * wide form, while other tests call the narrower overloads directly. Two tests at the start cover
 * the year and name tables alone. A randomized test compares the results with a reference
 * implementation in test::legacy.
 */
#include "acad/ProductCodes.h"
#include "acad/ReleaseExports.h"
#include "acad/Releases.h"

#include "tests/acad/AcadFixture.h"
#include "tests/acad/LegacyAcad.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace vek {
namespace {

using test::AcadProduct;

// Years 2011, 2023 and 0 all end at R23.1 and the call still returns 1, so its result does not
// tell such a year from one with a release of its own.
TEST(ReleaseTable, YearsToReleases)
{
    struct Case {
        int year;
        const wchar_t* release;
    };
    for (const Case& c : {Case{2011, L"R23.1"}, Case{2023, L"R23.1"}, Case{0, L"R23.1"}, Case{2012, L"R18.2"},
                          Case{2019, L"R23.0"}, Case{2021, L"R24.0"}, Case{2022, L"R24.1"}}) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(1, SelectReleaseByYear(c.year));
        EXPECT_EQ(c.release, GetWorkingRelease());
    }
    // The selection is kept between calls. The scope below switches to 2019 and must put R19.1,
    // the release of 2014, back when it ends.
    SelectReleaseByYear(2014);
    {
        WorkingReleaseScope scope(2019);
        EXPECT_EQ(L"R23.0", GetWorkingRelease());
    }
    EXPECT_EQ(L"R19.1", GetWorkingRelease());
}

// Being plain is stricter than having flavour 1: "AutoCAD 2021 - English" and "AutoCAD 2020
// English" both have flavour 1 but are not plain. Case does not matter, and the language part may
// be absent, but if present it needs the dash.
TEST(ProductNames, PlainNamesAndFlavours)
{
    struct Case {
        const wchar_t* name;
        int plain;
        // Set to 1 for the LT and Architecture names, but not for Civil 3D or Electrical, although
        // those are not plain either.
        int hint;
        // 99 stands for no name at all, whether empty or null; 0 is a real answer and means LT.
        int flavour;
    };
    const Case cases[] = {
        {L"AutoCAD 2020 - English", 1, 0, 1},       {L"autocad 2010", 1, 0, 1},
        {L"AutoCAD 2021 - English", 0, 0, 1},       {L"AutoCAD 2020", 1, 0, 1},
        {L"AutoCAD 2020 English", 0, 0, 1},         {L"AutoCAD LT 2020 - English", 0, 1, 0},
        {L"AutoCAD Architecture 2020 - Deutsch", 0, 1, 2}, {L"Architectural Desktop 2006", 0, 0, 1},
        {L"AutoCAD Civil 3D 2020", 0, 0, 4},        {L"AutoCAD Electrical 2020", 0, 0, 3},
        {L"", 0, 0, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value no case expects, so a call that leaves the hint untouched fails.
        int hint = 7;
        EXPECT_EQ(c.plain, IsPlainAutoCADName(c.name, hint));
        EXPECT_EQ(c.hint, hint);
        EXPECT_EQ(c.flavour, GetProductFlavourIndex(c.name));
    }
    int hint = 7;
    EXPECT_EQ(0, IsPlainAutoCADName(nullptr, hint));
    EXPECT_EQ(99, GetProductFlavourIndex(nullptr));
}

// Flag numbers in these tests are an offset for the family plus the year minus 2000: 0 for LT, 24
// for main-line products and 48 for Architecture. AutoCAD 2020 is therefore 24 + 20 = 44. Numbers
// count from 1, so flag 44 is f[43].
class Releases : public test::AcadMachine {
protected:
    struct Run {
        int result;
        std::vector<int> set;  // the flag numbers that are 1
        int found;             // the number of the found flag, 0 for null
        std::wstring key, profile, exe;
    };
    // ___GetACReleases with the given entry values and flag of interest (0: none).
    static Run Detect(std::vector<std::pair<int, int>> entry = {}, int interest = 0)
    {
        int f[kReleaseFlags] = {};
        for (auto [n, v] : entry)
            f[n - 1] = v;
        int* flags[kReleaseFlags];
        for (int i = 0; i < kReleaseFlags; ++i)
            flags[i] = &f[i];
        // Neither null nor a flag, so a null found in the result proves that detection wrote it.
        // The "x" texts below do the same for buffers that must come back empty.
        int* found = reinterpret_cast<int*>(1);
        wchar_t key[260] = L"x", profile[260] = L"x", exe[260] = L"x";
        Run r;
        // The flag of interest is passed as the address of one of the caller's own flags;
        // detection recognizes it by that address and not by a number.
        r.result = DetectReleases(flags, found, key, profile, exe, interest ? &f[interest - 1] : nullptr);
        // Counts only the value 1, so a 2 passed in to switch on the filter would not be taken for
        // a detected release.
        for (int i = 0; i < kReleaseFlags; ++i)
            if (f[i] == 1)
                r.set.push_back(i + 1);
        // The subtraction is valid only because found points into f: &f[17] gives 17 + 1 = 18.
        r.found = found ? static_cast<int>(found - f) + 1 : 0;
        r.key = key;
        r.profile = profile;
        r.exe = exe;
        return r;
    }
};

TEST_F(Releases, FlagsByFamilyAndYear)
{
    // The members are family, release, product key, name, folder and year. The last product leaves
    // the year out, so 2021 has to come from its name.
    Install({{L"AutoCAD", L"R22.0", L"ACAD-1001:409", L"AutoCAD Mechanical", L"C:\\Mech", L"2018"},
             {L"AutoCAD LT", L"R22.0", L"ACADLT-1001:409", L"AutoCAD LT 2018 - English", L"C:\\LT", L"2018"},
             {L"AutoCAD", L"R23.1", L"ACAD-3004:407", L"AutoCAD Architecture 2020 - Deutsch", L"C:\\ACA", L"2020"},
             {L"AutoCAD", L"R24.0", L"ACAD-4001:409", L"AutoCAD 2021 - English", L"C:\\Program Files\\AutoCAD 2021"}});
    const Run r = Detect();
    EXPECT_EQ(1, r.result);
    // LT 2018 is flag 18, Mechanical 2018 (no year in its name) flag 24 + 18, Architecture 2020
    // flag 48 + 20; AutoCAD 2021 lies in a folder named after a newer year: not seen.
    EXPECT_EQ((std::vector<int>{18, 42, 68}), r.set);
    // A product with a folder is taken as the user's: the first in the list gives the details.
    EXPECT_EQ(42, r.found);
    EXPECT_EQ(L"Software\\Autodesk\\AutoCAD\\R22.0\\ACAD-1001:409", r.key);
    EXPECT_EQ(L"C:\\Mech\\aCaD.eXe", r.exe);
}

TEST_F(Releases, DetailsForTheFlagOfInterest)
{
    // The folder already ends in a backslash, and the expected executable path has just one, so
    // none may be added.
    const AcadProduct lt{L"AutoCAD LT", L"R22.0", L"ACADLT-1001:409", L"AutoCAD LT 2018 - English", L"C:\\LT\\", L"2018"};
    // No year value here: 2020 is taken from the name, which gives 24 + 20 = 44.
    Install({lt, {L"AutoCAD", L"R23.1", L"ACAD-3001:409", L"AutoCAD 2020 - English", L""}});
    SetProfile(lt, L"Vek");
    Run r = Detect({}, 18);
    EXPECT_EQ(18, r.found);
    EXPECT_EQ(L"Software\\Autodesk\\AutoCAD LT\\R22.0\\ACADLT-1001:409", r.key);
    EXPECT_EQ(L"Software\\Autodesk\\AutoCAD LT\\R22.0\\ACADLT-1001:409\\Profiles\\Vek", r.profile);
    EXPECT_EQ(L"C:\\LT\\ACLT.exe", r.exe);
    // Without a location the executable is only its name.
    r = Detect({}, 44);
    EXPECT_EQ(44, r.found);
    // The separator is still put in front, so an empty folder yields a leading backslash and not a
    // bare file name.
    EXPECT_EQ(L"\\aCaD.eXe", r.exe);
    // This product has no profile, and Detect fills the buffer with "x" beforehand, so the empty
    // text shows that it was cleared.
    EXPECT_EQ(L"", r.profile);
}

TEST_F(Releases, SeveralEntriesForOneFlagLeaveTheLastDetails)
{
    const AcadProduct first{L"AutoCAD LT", L"R22.0", L"ACADLT-1001:409", L"AutoCAD LT 2018 - English", L"C:\\LT1", L"2018"};
    const AcadProduct second{L"AutoCAD LT", L"R22.0", L"ACADLT-1001:407", L"AutoCAD LT 2018 - Deutsch", L"C:\\LT2", L"2018"};
    Install({first, second});
    SetProfile(first, L"Erstes");
    const Run r = Detect({}, 18);
    // Two products share the flag, which is listed once; only the details tell which of them was
    // used.
    EXPECT_EQ((std::vector<int>{18}), r.set);
    EXPECT_EQ(18, r.found);
    EXPECT_EQ(L"Software\\Autodesk\\AutoCAD LT\\R22.0\\ACADLT-1001:409", r.key);
    EXPECT_EQ(L"C:\\LT1\\ACLT.exe", r.exe);
    // The German product sorts first ("Deutsch" before "English"); the English one's details are
    // the last, and only it has a profile.
    EXPECT_EQ(L"Software\\Autodesk\\AutoCAD LT\\R22.0\\ACADLT-1001:409\\Profiles\\Erstes", r.profile);
    SetProfile(first, L"");
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Autodesk");
    // Clearing HKEY_CURRENT_USER removed the profiles but not the installed products, so both are
    // still detected. Now only the German product, which is visited first, has a profile.
    SetProfile(second, L"Zweites");
    const Run again = Detect({}, 18);
    // The earlier entry's profile text stays when the last one has none.
    EXPECT_EQ(L"Software\\Autodesk\\AutoCAD LT\\R22.0\\ACADLT-1001:407\\Profiles\\Zweites", again.profile);
    // The key is from the English product while the profile is from the German one, so a caller
    // must not assume that the profile lies below the key.
    EXPECT_EQ(L"Software\\Autodesk\\AutoCAD LT\\R22.0\\ACADLT-1001:409", again.key);
}

TEST_F(Releases, OneMainLineProductStays)
{
    Install({{L"AutoCAD", L"R23.0", L"ACAD-2001:409", L"AutoCAD 2019 - English", L"", L"2019"},
             {L"AutoCAD", L"R23.1", L"ACAD-3001:409", L"AutoCAD 2020 - English", L"", L"2020"},
             {L"AutoCAD", L"R23.1", L"ACAD-3006:409", L"AutoCAD MEP 2020 - English", L"", L"2020"}});
    // No folders: no current product. The last plain one (2020) keeps its flag; MEP is main-line
    // too and goes.
    const Run none = Detect();
    // Before the reduction the products stand for 24 + 19 = 43 once and 44 twice, as the plain and
    // the MEP product share that number.
    EXPECT_EQ((std::vector<int>{44}), none.set);
    EXPECT_EQ(0, none.found);
    EXPECT_EQ(L"", none.key);
    // With a current product (a folder), it is the one that stays.
    Install({{L"AutoCAD", L"R23.0", L"ACAD-2001:409", L"AutoCAD 2019 - English", L"C:\\A2019", L"2019"}});
    // Naming MEP as current outweighs the folder of the 2019 product; otherwise flag 43 would
    // stay.
    SetCurrent(L"AutoCAD", L"R23.1", L"ACAD-3006:409");
    PutString(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R23.1", L"CurVer", L"ACAD-3006:409");
    const Run r = Detect();
    // The same number as before but from another product: this time 44 is MEP, which only the key
    // reveals.
    EXPECT_EQ((std::vector<int>{44}), r.set);
    EXPECT_EQ(44, r.found);
    EXPECT_EQ(L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3006:409", r.key);
}

TEST_F(Releases, FilterModeKeepsPlainNamesLTAndArchitecture)
{
    Install({{L"AutoCAD", L"R23.1", L"ACAD-3001:409", L"AutoCAD 2020 - English", L"", L"2020"},
             {L"AutoCAD", L"R23.1", L"ACAD-3004:407", L"AutoCAD Architecture 2020 - Deutsch", L"", L"2020"},
             {L"AutoCAD", L"R23.1", L"ACAD-3005:409", L"AutoCAD Mechanical 2020", L"", L"2019"}});
    // Mechanical (main-line, not plain) would take slot 19 without the filter; with it, it is gone.
    EXPECT_EQ((std::vector<int>{44, 68}), Detect({{44, 2}}).set);
}

TEST_F(Releases, NarrowOverloadsHaveTheirOwnFlags)
{
    Install({{L"AutoCAD", L"R23.1", L"ACAD-3001:409", L"AutoCAD 2020 - English", L"C:\\A", L"2020"}});
    SetCurrent(L"AutoCAD", L"R23.1", L"ACAD-3001:409");
    // These 48 flags are numbered differently from the full array: f[43] is plain 2020 there, but
    // not here.
    int f[48] = {};
    int* found = nullptr;
    wchar_t key[260], profile[260], exe[260];
    // The 48-flag form has no 2020 slot: the current product's flag is private, so no details.
    GetACReleases(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14], f[15],
                  f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24], f[25], f[26], f[27], f[28], f[29],
                  f[30], f[31], f[32], f[33], f[34], f[35], f[36], f[37], f[38], f[39], f[40], f[41], f[42], f[43],
                  f[44], f[45], f[46], f[47], found, key, profile, exe, nullptr);
    EXPECT_EQ(nullptr, found);
    // A release outside the overload's range must not end up in a neighbouring slot, so all 48
    // flags are checked and not just one.
    for (int v : f)
        EXPECT_EQ(0, v);
}

TEST_F(Releases, InstallerCodesConfirmReleases)
{
    // 2010 and 2011 accept the same code, and the lower-case spelling below shows that case is
    // ignored.
    EXPECT_TRUE(MatchesInstallerCode(2010, L"{5783F2D7-8001-0409-0022-0060B0CE6BBA}"));
    EXPECT_TRUE(MatchesInstallerCode(2011, L"{5783f2d7-8001-0409-0022-0060b0ce6bba}"));
    EXPECT_TRUE(MatchesInstallerCode(2009, L"{5783F2D7-7001-0405-0012-0060B0CE6BBA}"));  // another language
    EXPECT_FALSE(MatchesInstallerCode(2008, L"{5783F2D7-6001-0409-0012-0060B0CE6BBA}"));
    // The third group, the language, may vary, but the fourth may not: 0013 is refused where 0012
    // was accepted above.
    EXPECT_FALSE(MatchesInstallerCode(2009, L"{5783F2D7-7001-0407-0013-0060B0CE6BBA}"));
    EXPECT_FALSE(MatchesInstallerCode(2013, L"{5783F2D7-A001-0407-0012-0060B0CE6BBA}"));

    Install({{L"AutoCAD", L"R18.0", L"ACAD-8001:409", L"AutoCAD 2010 - English", L"C:\\A2010", L"2010",
              L"{5783F2D7-8001-0409-0022-0060B0CE6BBA}"}});
    // Index 0 is 2006, so an index is the year minus 2006: 2010 is r[4] and 2009 is s[3].
    int r[7] = {};
    int* found = nullptr;
    wchar_t key[260] = L"", profile[260] = L"", exe[260] = L"";
    EXPECT_EQ(1, GetACRReleases(r[0], r[1], r[2], r[3], r[4], r[5], r[6], found, key, profile, exe, nullptr));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 1, 0, 0}), std::vector<int>(r, r + 7));
    EXPECT_EQ(&r[4], found);
    EXPECT_STREQ(L"Software\\Autodesk\\AutoCAD\\R18.0\\ACAD-8001:409", key);

    // Single mode for 2009: found by name, but its code's fourth group differs.
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Autodesk");
    Install({{L"AutoCAD", L"R17.2", L"ACAD-7001:407", L"AutoCAD 2009 - Deutsch", L"C:\\A2009", L"2009",
              L"{5783F2D7-7001-0407-0099-0060B0CE6BBA}"},
             {L"AutoCAD LT", L"R17.2", L"ACADLT-7001:407", L"AutoCAD LT 2009 - Deutsch", L"C:\\LT2009", L"2009"}});
    // Passing &s[3] asks for 2009 alone. The LT product of the same year is installed as well and
    // must not count as a substitute for the unconfirmed one.
    int s[7] = {};
    EXPECT_EQ(0, GetACRReleases(s[0], s[1], s[2], s[3], s[4], s[5], s[6], found, key, profile, exe, &s[3]));
    EXPECT_EQ(0, s[3]);
    int u[7] = {};
    // Writes the same product key again, now with 0012 as the fourth group. The language group is
    // 0409 although the product is German, and the match must still succeed.
    Install({{L"AutoCAD", L"R17.2", L"ACAD-7001:407", L"AutoCAD 2009 - Deutsch", L"C:\\A2009", L"2009",
              L"{5783F2D7-7001-0409-0012-0060B0CE6BBA}"}});
    EXPECT_EQ(1, GetACRReleases(u[0], u[1], u[2], u[3], u[4], u[5], u[6], found, key, profile, exe, &u[3]));
    EXPECT_EQ(1, u[3]);
    // The two-flag form never reports 2008 or later.
    int t[2] = {1, 1};
    GetACRReleases(t[0], t[1], found, key, profile, exe, nullptr);
    EXPECT_EQ(0, t[0]);
    EXPECT_EQ(0, t[1]);
}

// Full mode takes the details from the current product; when that product's flag is not one
// of the caller's (an LT product, or a year the overload has no argument for), found is null.
TEST_F(Releases, FoundIsNullUnlessItIsOneOfTheCallersFlags)
{
    struct Case {
        const wchar_t* what;
        AcadProduct product;
        int flags;      // how many flags the overload takes
        int foundFlag;  // 1 for 2006 ...; 0 for null
    };
    const AcadProduct lt2010{L"AutoCAD LT", L"R18.0", L"ACADLT-8001:409", L"AutoCAD LT 2010 - English", L"C:\\LT2010",
                             L"2010"};
    // Carries an installer code, unlike the other two, because the year flag is raised only for a
    // release that its code confirms.
    const AcadProduct acad2010{L"AutoCAD", L"R18.0", L"ACAD-8001:409", L"AutoCAD 2010 - English", L"C:\\A2010", L"2010",
                               L"{5783F2D7-8001-0409-0022-0060B0CE6BBA}"};
    const AcadProduct aca2010{L"AutoCAD", L"R18.0", L"ACAD-8004:409", L"AutoCAD Architecture 2010 - English",
                              L"C:\\ACA2010", L"2010"};
    // The five and four flag cases mark the boundary: 2010 is the fifth flag, so it is found with
    // five arguments and has no variable to point to with four.
    const Case cases[] = {
        {L"LT product, seven flags", lt2010, 7, 0},
        {L"architectural product, seven flags", aca2010, 7, 0},
        {L"AutoCAD 2010, seven flags", acad2010, 7, 5},
        {L"AutoCAD 2010, five flags", acad2010, 5, 5},
        {L"AutoCAD 2010, four flags", acad2010, 4, 0},
        {L"AutoCAD 2010, two flags", acad2010, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Autodesk");
        Install({c.product});
        // Seven flags in every case: the shorter overloads take the first few of them, so the same
        // index finds the expected flag whichever overload runs.
        int r[7] = {};
        // Not null to begin with, so the cases that expect null also check that the call assigns
        // it.
        int* found = reinterpret_cast<int*>(1);
        wchar_t key[260] = L"", profile[260] = L"", exe[260] = L"";
        // The overload is chosen by the number of arguments when compiling, so a count from the
        // table needs a branch for each form.
        switch (c.flags) {
        case 7: GetACRReleases(r[0], r[1], r[2], r[3], r[4], r[5], r[6], found, key, profile, exe, nullptr); break;
        case 5: GetACRReleases(r[0], r[1], r[2], r[3], r[4], found, key, profile, exe, nullptr); break;
        case 4: GetACRReleases(r[0], r[1], r[2], r[3], found, key, profile, exe, nullptr); break;
        default: GetACRReleases(r[0], r[1], found, key, profile, exe, nullptr); break;
        }
        EXPECT_EQ(c.foundFlag == 0 ? nullptr : &r[c.foundFlag - 1], found);
        // A null found therefore does not mean that nothing was detected; the key is filled in
        // either way.
        EXPECT_STREQ((L"Software\\Autodesk\\" + std::wstring(c.product.family) + L"\\R18.0\\" + c.product.product).c_str(),
                     key)
            << "the details still come from the current product";
    }
}

// Release detection and the product list give what the code that opened each product key three
// times and looked up each folder's spelling per product gave, over random machines: both
// families, names of every kind, folders that exist in another spelling, newer years, missing and
// oddly typed values, a current product or none, every mode.
TEST_F(Releases, SameResultsAsTheFirstWrittenCodeOnRandomMachines)
{
    const std::vector<std::wstring> releases = {L"R16.2", L"R17.2", L"R18.0", L"R19.1", L"R22.0", L"R23.1", L"R24.0"};
    // Includes awkward forms: a trailing space, no year, a year that is no four-digit number, LT
    // after the year, and no name at all.
    const std::vector<std::wstring> names = {
        L"AutoCAD 2020 - English", L"AutoCAD 2010 - Deutsch", L"AutoCAD LT 2018 - English", L"AutoCAD Architecture 2012 ",
        L"AutoCAD Mechanical", L"Architectural Desktop 2.0i", L"AutoCAD 2000i", L"AutoCAD Electrical 2016",
        L"AutoCAD Civil 3D 2014", L"AutoCAD MEP 2020 - English", L"AutoCAD 2015", L"AutoCAD 2017 LT", L""};
    test::TempDir dir;
    const std::wstring upper = dir.File(L"FOLDER");
    ::CreateDirectoryW(upper.c_str(), nullptr);
    ::CreateDirectoryW((upper + L"\\Sub").c_str(), nullptr);
    // The same folder in another spelling. Windows finds it regardless of case, so code that looks
    // up the real spelling gives a different text from code that keeps the registry's.
    std::wstring lowered = upper;
    for (wchar_t& c : lowered)
        c = static_cast<wchar_t>(std::towlower(c));
    // The path with 270 letters is longer than the 260-character buffers, so both implementations
    // must also agree on what happens to text that does not fit.
    const std::vector<std::wstring> locations = {L"", lowered, lowered + L"\\sub\\", L"C:\\Program Files\\AutoCAD 2021",
                                                 L"C:\\A" + std::wstring(270, L'a'), L"C:\\Missing\\Folder", upper};
    int detected = 0;
    for (unsigned seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE(seed);
        // The standard fixes the output of mt19937 for a given seed, and the plain remainders
        // below avoid library-specific distributions, so the seed shown by a failure rebuilds the
        // same machine.
        std::mt19937 rng(seed);
        const auto pick = [&](const auto& from) { return from[rng() % from.size()]; };
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Autodesk");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Autodesk");
        std::vector<AcadProduct> products;
        std::vector<std::wstring> texts;
        // At most 14 products with five texts each make 70 strings, well under 200. Growing past
        // the reserve would move the strings and leave the products with stale pointers.
        texts.reserve(200);  // the products point into these
        // Counts down to 0 inclusive, so a machine has between 1 and 14 products.
        for (int n = static_cast<int>(rng() % 14); n >= 0; --n) {
            const bool lt = rng() % 4 == 0;
            // Only 40 numbers are in play, so two products may get the same one.
            texts.push_back((lt ? L"ACADLT-" : L"ACAD-") + std::to_wstring(1000 + rng() % 40) + L":409");
            const wchar_t* product = texts.back().c_str();
            texts.push_back(pick(releases));
            const wchar_t* release = texts.back().c_str();
            texts.push_back(pick(names));
            const wchar_t* name = texts.back().c_str();
            texts.push_back(pick(locations));
            const wchar_t* location = texts.back().c_str();
            texts.push_back(std::to_wstring(2004 + rng() % 20));
            // The text is stored even when the year is left out, which keeps the count at five per
            // product.
            const wchar_t* year = rng() % 4 == 0 ? nullptr : texts.back().c_str();
            products.push_back({lt ? L"AutoCAD LT" : L"AutoCAD", release, product, name, location, year, nullptr,
                                rng() % 9 == 0 ? L"" : L"409"});
        }
        Install(products);
        // These changes must come after Install, because they replace or add single values on keys
        // that have to exist in their ordinary form first.
        for (const AcadProduct& p : products) {
            if (rng() % 4 == 0)
                PutString(HKEY_LOCAL_MACHINE, Key(p), L"AcadLocation", pick(locations));
            // A number here and an expandable string below: both implementations must treat the
            // unusual value types alike.
            if (rng() % 8 == 0)
                PutDword(HKEY_LOCAL_MACHINE, Key(p), L"UPIRELEASE", 2016);
            if (rng() % 8 == 0)
                PutString(HKEY_LOCAL_MACHINE, Key(p), L"Location", L"%SystemRoot%", REG_EXPAND_SZ);
            if (rng() % 3 == 0)
                SetProfile(p, rng() % 2 ? L"Vek" : L"");
        }
        // About one machine in three gets no explicit current product, which leaves the choice to
        // the folders.
        if (!products.empty() && rng() % 3 != 0) {
            const AcadProduct& p = pick(products);
            SetCurrent(p.family, p.release, p.product);
        }
        // Runs 1 and 4 use filter mode and runs 3 to 5 ask for one flag, so run 4 combines the
        // two.
        for (int run = 0; run < 6; ++run) {
            SCOPED_TRACE(run);
            const wchar_t* release = run == 0 ? nullptr : pick(releases).c_str();
            CStringArray ours, reference;
            // Compared first and with ASSERT: once the product lists differ, comparing the
            // detection results would add nothing.
            ASSERT_EQ(test::legacy::ListAcadProductKeys(reference, release), ListAcadProductKeys(ours, release));
            ASSERT_EQ(reference.Items(), ours.Items());

            int a[kReleaseFlags] = {}, b[kReleaseFlags] = {};
            int *pa[kReleaseFlags], *pb[kReleaseFlags];
            for (int i = 0; i < kReleaseFlags; ++i) {
                pa[i] = &a[i];
                pb[i] = &b[i];
            }
            // Index 43 is flag 44. Both arrays need the same entry value, since it steers the
            // detection.
            if (run % 3 == 1)
                a[43] = b[43] = 2;  // filter mode
            // Counts from 0, unlike the interest argument of Detect, so -1 and not 0 means none.
            const int interest = run >= 3 ? static_cast<int>(rng() % kReleaseFlags) : -1;
            int *fa = nullptr, *fb = nullptr;
            wchar_t ka[260] = L"", kb[260] = L"", qa[260] = L"", qb[260] = L"", ea[260] = L"", eb[260] = L"";
            const int ra = DetectReleases(pa, fa, ka, qa, ea, interest >= 0 ? &a[interest] : nullptr);
            const int rb = test::legacy::DetectReleases(pb, fb, kb, qb, eb, interest >= 0 ? &b[interest] : nullptr);
            EXPECT_EQ(rb, ra);
            EXPECT_EQ(std::vector<int>(b, b + kReleaseFlags), std::vector<int>(a, a + kReleaseFlags));
            // The two pointers refer to different arrays and can never be equal, so their offsets
            // are compared, with -1 for null.
            EXPECT_EQ(fb ? fb - b : -1, fa ? fa - a : -1);
            EXPECT_STREQ(kb, ka);
            EXPECT_STREQ(qb, qa);
            EXPECT_STREQ(eb, ea);
            // Counts the runs that returned a flag. Without the minimum checked at the end,
            // machines on which nothing is ever found would let the comparison pass while proving
            // little.
            detected += fa != nullptr;
        }
    }
    EXPECT_GT(detected, 20) << "the machines give details to compare";
}

TEST_F(Releases, AProductInANewerFolderIsNotTheCurrentOne)
{
    // The first product has a folder (which makes it current) named after a newer year: it goes,
    // and the product after it, without a folder, does not become current.
    Install({{L"AutoCAD", L"R23.1", L"ACAD-3001:409", L"AutoCAD 2020 - English", L"C:\\AutoCAD 2023", L"2020"},
             {L"AutoCAD LT", L"R23.1", L"ACADLT-3001:409", L"AutoCAD LT 2020", L"", L"2020"}});
    // Naming it as current does not help either: the folder says 2023 and the product is 2020, so
    // it is dropped before it can supply details.
    SetCurrent(L"AutoCAD", L"R23.1", L"ACAD-3001:409");
    const Run r = Detect();
    // Flag 20 is LT 2020, with family offset 0; flag 44 of the dropped product must be absent.
    EXPECT_EQ((std::vector<int>{20}), r.set);
    EXPECT_EQ(0, r.found);
    EXPECT_EQ(L"", r.key);
}

}  // namespace
}  // namespace vek

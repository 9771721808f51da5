#include "acadkeys/AcadKeys.h"

#include "tests/acad/AcadFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace vek {
namespace {

using test::AcadProduct;

// The closing backslash is deliberate test data: the expected folder comes back without it, and
// the expected program path has a single one before acad.exe.
const AcadProduct kAcad2020{L"AutoCAD", L"R23.1", L"ACAD-3001:409", L"AutoCAD 2020 - English", L"C:\\Program Files\\AutoCAD 2020\\"};
const AcadProduct kAca2020{L"AutoCAD", L"R23.1", L"ACAD-3004:407", L"AutoCAD Architecture 2020 - Deutsch", L"C:\\ACA 2020"};
const AcadProduct kMep2020{L"AutoCAD", L"R23.1", L"ACAD-3006:409", L"AutoCAD MEP 2020 - English", L"C:\\MEP 2020"};
const AcadProduct kAcad2019{L"AutoCAD", L"R23.0", L"ACAD-2001:409", L"AutoCAD 2019 - English", L"C:\\AutoCAD 2019"};
const AcadProduct kAcad2012{L"AutoCAD", L"R18.2", L"ACAD-A001:409", L"AutoCAD 2012 - English", L"C:\\AutoCAD 2012"};
const AcadProduct kLt2020{L"AutoCAD LT", L"R23.1", L"ACADLT-3001:409", L"AutoCAD LT 2020 - English", L"C:\\LT 2020"};

TEST(ProductSortKey, FieldsAndOrder)
{
    struct Case {
        const wchar_t* release;
        const wchar_t* name;
        int lt;
        std::wstring prefix;
    };
    const Case cases[] = {
        {L"HKEY_LOCAL_MACHINE\\Software\\Autodesk\\AutoCAD\\R23.1", nullptr, 0, L"1000000023.100000000"},
        {L"\\R23", nullptr, 0, L"1000000023.000000000"},
        {L"\\R23.0", nullptr, 0, L"1000000023.000000000"},
        {L"\\R9.1", nullptr, 1, L"9000000009.100000000"},
        {L"\\R10.0.1", nullptr, 0, L"10000010.0.100000000"},
        {L"\\Rx", nullptr, 0, L""},
        {L"R23.1", nullptr, 0, L""},
        {L"\\R23.1", L"AutoCAD Architecture 2020", 0, L"1000000023.100000000000AutoCAD Architecture 2020"},
        {L"\\R23.1", L"AutoCAD Raster Design 2020", 0, L"1000000023.100000000555"},
        {L"\\R23.1", L"autocad 2020", 0, L"1000000023.100000000444"},
        {L"\\R23.1", L"Other", 0, L"1000000023.100000000999Other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        const std::wstring key = MakeProductSortKey(c.release, c.name, c.lt);
        EXPECT_EQ(0u, key.find(c.prefix)) << testing::PrintToString(key);
        if (!c.prefix.empty()) {
            EXPECT_EQ(c.name ? 23u + 128u : 20u + 128u, key.size());
        }
    }
    EXPECT_LT(MakeProductSortKey(L"\\R9.1", nullptr, 0), MakeProductSortKey(L"\\R10.0", nullptr, 0));
    EXPECT_EQ(151u, MakeProductSortKey(L"\\R1", std::wstring(128, L'x').c_str(), 0).size());
}

class AcadKeys : public test::AcadMachine {};

TEST_F(AcadKeys, NothingInstalled)
{
    // Starts with old text so that a lookup that finds nothing has to clear it, not just leave it
    // alone.
    std::wstring s = L"stale";
    EXPECT_STREQ(L"", GetAcadKey(s));
    EXPECT_STREQ(L"", GetAcadProfileKey(s));
    EXPECT_STREQ(L"", GetAcadExe(s));
    EXPECT_STREQ(L"", GetAcadDir(s));
    EXPECT_EQ(0, IsAutoCADLT());
    CStringArray keys{L"stale"};
    EXPECT_EQ(0, ListAcadProductKeys(keys, nullptr));
    EXPECT_TRUE(keys.IsEmpty());
}

TEST_F(AcadKeys, ProductOrderWithTheCurrentProductFirst)
{
    // Installed out of order on purpose, so the expected list cannot come from the order of
    // writing.
    Install({kAcad2012, kLt2020, kMep2020, kAcad2020, kAca2020, kAcad2019});
    // Not listed: no product name, no locale; the same product again under another key.
    Install({{L"AutoCAD", L"R23.1", L"ACAD-3099:409", L""}, {L"AutoCAD", L"R23.1", L"ACAD-3098:409", L"x", L"", nullptr, nullptr, L""},
             {L"AutoCAD", L"R23.1", L"ACAD-3001:40A", L"AutoCAD 2020 - English"}});
    SetCurrent(L"AutoCAD", L"R23.1", L"ACAD-3006:409");
    const std::wstring a = L"Software\\Autodesk\\AutoCAD\\";
    CStringArray keys;
    EXPECT_EQ(1, ListAcadProductKeys(keys, nullptr));
    // The current product leads, followed by the others of R23.1, Architecture before plain
    // AutoCAD. Then come the other releases in rising order, 18.2 before 23.0, and LT is last
    // although its release is R23.1.
    EXPECT_EQ((std::vector<std::wstring>{a + L"R23.1\\ACAD-3006:409", a + L"R23.1\\ACAD-3004:407",
                                         a + L"R23.1\\ACAD-3001:409", a + L"R18.2\\ACAD-A001:409",
                                         a + L"R23.0\\ACAD-2001:409", L"Software\\Autodesk\\AutoCAD LT\\R23.1\\ACADLT-3001:409"}),
              keys.Items());

    // Another release asked for: its products first; no current product named there.
    EXPECT_EQ(1, ListAcadProductKeys(keys, L"R23.0"));
    EXPECT_EQ(a + L"R18.2\\ACAD-A001:409", keys[0]);
    // The product named here is not installed, yet having the value is enough to move the products
    // of R23.0 to the front.
    PutString(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R23.0", L"CurVer", L"ACAD-9999:409");
    EXPECT_EQ(1, ListAcadProductKeys(keys, L"R23.0"));
    EXPECT_EQ(a + L"R23.0\\ACAD-2001:409", keys[0]);
}

TEST_F(AcadKeys, KeysProfileAndExecutableOfTheCurrentProduct)
{
    Install({kAcad2020, kLt2020, kAcad2019});
    SetCurrent(L"AutoCAD", L"R23.1", L"ACAD-3001:409");
    std::wstring s;
    EXPECT_STREQ(L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409", GetAcadKey(s));
    // No user profile yet: the machine's "default" value.
    PutString(HKEY_LOCAL_MACHINE, test::AcadMachine::Key(kAcad2020) + L"\\Profiles", L"default", L"<<Unnamed>>");
    EXPECT_STREQ(L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409\\Profiles\\<<Unnamed>>", GetAcadProfileKey(s));
    // Once the user has a profile of their own, it wins over the machine's "default" value, which
    // is still there.
    SetProfile(kAcad2020, L"Vek");
    EXPECT_STREQ(L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409\\Profiles\\Vek", GetAcadProfileKey(s));
    EXPECT_EQ(0, IsAutoCADLT());
    EXPECT_STREQ(L"C:\\Program Files\\AutoCAD 2020\\acad.exe", GetAcadExe(s));
    EXPECT_STREQ(L"C:\\Program Files\\AutoCAD 2020", GetAcadDir(s));

    struct Case {
        const wchar_t* key;
        const wchar_t* exe;
    };
    // A full product key overrides the user's current product. One that is not installed gives an
    // empty text and does not fall back to that product, unlike a short or null key.
    const Case cases[] = {
        {L"Software\\Autodesk\\AutoCAD LT\\R23.1\\ACADLT-3001:409", L"C:\\LT 2020\\aclt.exe"},
        {L"Software\\Autodesk\\AutoCAD\\R23.0\\ACAD-2001:409", L"C:\\AutoCAD 2019\\acad.exe"},
        {L"Software\\Autodesk\\AutoCAD\\R23.0\\ACAD-0000:409", L""},
        {L"Software\\Autodesk\\AutoCAD", L"C:\\Program Files\\AutoCAD 2020\\acad.exe"},  // too short: the user's choice
        {nullptr, L"C:\\Program Files\\AutoCAD 2020\\acad.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key ? c.key : L"(null)");
        // The same string serves each row, so the row for the missing product also shows that the
        // path from the row before is cleared.
        EXPECT_STREQ(c.exe, GetAcadExe(s, c.key));
    }
}

TEST_F(AcadKeys, OtherReleasesOnlyGiveNoKey)
{
    Install({kAcad2019});
    std::wstring s;
    CStringArray keys;
    // The list still reports the 2019 product, but the key lookups accept products of the working
    // release, here 2020, and stay empty until 2019 is selected.
    EXPECT_EQ(1, ListAcadProductKeys(keys, nullptr));
    EXPECT_STREQ(L"", GetAcadKey(s));
    EXPECT_STREQ(L"", GetAcadProfileKey(s));
    SelectReleaseByYear(2019);
    EXPECT_STREQ(L"Software\\Autodesk\\AutoCAD\\R23.0\\ACAD-2001:409", GetAcadKey(s));
}

TEST_F(AcadKeys, OnlyAutoCADLTInTheWorkingRelease)
{
    Install({kLt2020});
    std::wstring s;
    // No current product is set yet: the LT product is found because it is the one installed for
    // R23.1.
    EXPECT_STREQ(L"Software\\Autodesk\\AutoCAD LT\\R23.1\\ACADLT-3001:409", GetAcadKey(s));
    EXPECT_EQ(0, IsAutoCADLT());  // no profile name yet
    SetProfile(kLt2020, L"Default");
    EXPECT_EQ(1, IsAutoCADLT());
    SetCurrent(L"AutoCAD LT", L"R23.1", L"ACADLT-3001:409");
    EXPECT_STREQ(L"C:\\LT 2020\\aclt.exe", GetAcadExe(s));
}

TEST(NormalizePathSpelling, StoredSpellingAndBufferContract)
{
    test::TempDir dir;
    ::CreateDirectoryW(dir.File(L"MixedCase").c_str(), nullptr);
    test::WriteBytes(dir.File(L"MixedCase\\Acad.EXE"), "");
    std::wstring lower = dir.File(L"mixedcase\\acad.exe");
    const std::wstring expected = dir.File(L"MixedCase\\Acad.EXE");
    // Without a buffer the call returns the size to allocate, terminator included. With a buffer
    // that is large enough it returns the length without the terminator, hence needed - 1 below.
    const int needed = NormalizePathSpelling(lower.c_str(), nullptr, 0);
    EXPECT_EQ(static_cast<int>(expected.size()) + 1, needed);
    // The four extra characters hold a marker. The result and its terminator end at index needed -
    // 1, so index needed must be unchanged.
    std::vector<wchar_t> buf(static_cast<std::size_t>(needed) + 4, 0xBDBD);
    EXPECT_EQ(needed - 1, NormalizePathSpelling(lower.c_str(), buf.data(), needed));
    EXPECT_EQ(expected, std::wstring(buf.data()));
    EXPECT_EQ(wchar_t(0xBDBD), buf[static_cast<std::size_t>(needed)]);
    std::fill(buf.begin(), buf.end(), wchar_t(0xBDBD));
    // One character too few gives 0 and leaves the buffer as it was, with no shortened path in it.
    EXPECT_EQ(0, NormalizePathSpelling(lower.c_str(), buf.data(), needed - 1));
    for (wchar_t c : buf)
        ASSERT_EQ(wchar_t(0xBDBD), c) << "written although it did not fit";
    wchar_t out[260];
    // A path that does not exist has no stored spelling to take over, so it comes back as given
    // and still counts as a success.
    EXPECT_GT(NormalizePathSpelling(L"C:\\no\\SUCH\\path", out, 260), 0);
    EXPECT_STREQ(L"C:\\no\\SUCH\\path", out);
}

}  // namespace
}  // namespace vek

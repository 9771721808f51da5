/*
 * Fills the registry with made-up installations and enablement records, runs the calls that make a
 * release or product current, and reads back what they wrote. SetUp selects the release and
 * creates its per-user key, without which a product cannot be made current. Install adds a
 * machine-wide product record with a folder on disk, and User fetches a per-user value for
 * comparison. The calls hand on their results through the registry, so each test writes its
 * records before the call it checks.
 */
#include "acad/AcadVersion.h"

#include "acad/Releases.h"
#include "platform/Registry.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

// Ends in a backslash because Install appends the product key directly. kProduct has none, so its
// users add the separator with the subkey.
constexpr wchar_t kRelease[] = L"SOFTWARE\\Autodesk\\AutoCAD\\R23.1\\";
constexpr wchar_t kProduct[] = L"Software\\Vekto\\Vek Tessary 2020";

class AcadVersion : public test::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        SelectReleaseByYear(2020);
        PutKey(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R23.1");
    }
    // Characters 5 to 8 of the key name the folder: "ACAD-3001:409" gives "3001", which also
    // avoids the colon that a folder name cannot hold. A second call for the same key finds the
    // folder there and goes on to rewrite the values, which the product code test relies on.
    void Install(const wchar_t* key, const wchar_t* upiTail = L"\\enu\\x.msi")
    {
        const std::wstring folder = m_Dir.File(std::wstring(key).substr(5, 4));
        ::CreateDirectoryW(folder.c_str(), nullptr);
        test::WriteBytes(folder + L"\\Acad.exe", "");
        const std::wstring k = std::wstring(kRelease) + key;
        PutString(HKEY_LOCAL_MACHINE, k, L"ProductName", L"AutoCAD 2020");
        PutString(HKEY_LOCAL_MACHINE, k, L"AcadLocation", folder);
        PutString(HKEY_LOCAL_MACHINE, k, L"UPILocation", folder + upiTail);
    }
    // A key that cannot be opened gives an empty string, just as an absent value does, so a
    // comparison with L"" means "nothing there" without telling the two apart.
    static std::wstring User(const std::wstring& key, const wchar_t* name)
    {
        std::wstring out;
        HKEY raw = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &raw) == 0) {
            CRegKey k(raw);
            QueryRegString(out, k.Get(), name);
        }
        return out;
    }
    test::TempDir m_Dir;
};

TEST_F(AcadVersion, WithoutEnablementRecordsOnlyTheReleaseIsWritten)
{
    EXPECT_EQ(1, SetAcadVersion(L"R24.0"));
    EXPECT_EQ(L"R24.0", User(L"Software\\Autodesk\\AutoCAD", L"CurVer"));
    EXPECT_EQ(L"", User(L"Software\\Autodesk", L"CurProd"));
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Autodesk");
    EXPECT_EQ(0, SetAcadVersion(L"R24.0")) << "the key could not be opened";
}

TEST_F(AcadVersion, TheCurrentEnabledInstallationIsPreferred)
{
    Install(L"ACAD-3001:409");
    Install(L"ACAD-3002:407", L"\\deu\\setup.msi");
    PutString(HKEY_LOCAL_MACHINE, std::wstring(kProduct) + L"\\AutoCAD", L"EnableIn_1",
              L"\"ACAD-3001:409\";\"Vek Tessary|CreatedFrom:<<Unnamed>>\";\"Vek Zeichnen\"");
    PutString(HKEY_LOCAL_MACHINE, std::wstring(kProduct) + L"\\AutoCAD", L"enablein_2",
              L"\"ACAD-3002:407\";\"Vek Tessary\";\"Vek Zeichnen\"");
    // Without the underscore, and for a product that is not installed: it must not add a third
    // entry to the two counted at the end.
    PutString(HKEY_LOCAL_MACHINE, std::wstring(kProduct) + L"\\AutoCAD", L"EnableIn3", L"\"ACAD-0000:409\";\"x\";\"y\"");
    // Not among the records: the first by key name.
    EXPECT_EQ(1, SetAcadVersion(L"R23.1"));
    const std::wstring release = L"Software\\Autodesk\\AutoCAD\\R23.1";
    EXPECT_EQ(L"ACAD-3001:409", User(release, L"CurVer"));
    EXPECT_EQ(L"ENU", User(release, L"LastLaunchedProduct"));
    EXPECT_EQ(L"AutoCAD", User(L"Software\\Autodesk", L"CurProd"));
    EXPECT_EQ(L"R23.1", User(L"Software\\Autodesk\\AutoCAD", L"CurVer"));
    // "PartialMenu" was missing: now "True".
    std::wstring partial;
    EXPECT_EQ(ERROR_SUCCESS, ReadRegString(partial, (L"HKEY_LOCAL_MACHINE\\" + std::wstring(kProduct) + L"\\AutoCAD").c_str(),
                               L"PartialMenu", RegView::Bits64));
    EXPECT_EQ(L"True", partial);
    // The user's current product is enabled: it stays.
    PutString(HKEY_CURRENT_USER, release, L"CurVer", L"ACAD-3002:407");
    EXPECT_EQ(1, SetAcadVersion(L"R23.1"));
    EXPECT_EQ(L"ACAD-3002:407", User(release, L"CurVer"));
    EXPECT_EQ(L"DEU", User(release, L"LastLaunchedProduct"));

    // The second quoted field splits at "|CreatedFrom:" into the profile's name and its origin,
    // and the third becomes a workspace of that profile.
    CAutoCADInfos enabled;
    EXPECT_EQ(1, AddEnabledInstallations(enabled, nullptr));
    ASSERT_EQ(2, enabled.GetSize());
    ASSERT_EQ(1, enabled[0].m_Profiles.GetSize());
    EXPECT_EQ(L"Vek Tessary", enabled[0].m_Profiles[0].m_Name);
    EXPECT_EQ(L"<<Unnamed>>", enabled[0].m_Profiles[0].m_CreatedFrom);
    EXPECT_EQ(L"Vek Zeichnen", enabled[0].m_Profiles[0].m_WorkSpaces[0].m_Name);
}

TEST_F(AcadVersion, ProductCodesWrittenAsLastLaunchedProduct)
{
    struct Case {
        const wchar_t* tail;
        const wchar_t* code;  // null: nothing written
    };
    for (const Case& c : {Case{L"\\enu\\x.msi", L"ENU"}, Case{L"\\a\\b\\x.msi", nullptr}, Case{L"\\x.msi", L"ACAD"}}) {
        SCOPED_TRACE(c.tail);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R23.1");
        // Created anew for each case, so that a code written by the case before cannot pass for
        // this one's result.
        PutKey(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R23.1");
        Install(L"ACAD-3001:409", c.tail);
        EXPECT_EQ(1, MakeAcadCurrent(L"ACAD-3001:409"));
        EXPECT_EQ(c.code ? c.code : L"", User(L"Software\\Autodesk\\AutoCAD\\R23.1", L"LastLaunchedProduct"));
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R23.1");
    EXPECT_EQ(0, MakeAcadCurrent(L"ACAD-3001:409"));
}

// A recognised value keeps its spelling, so "TRUE" is not rewritten as "True". An unknown or empty
// one counts as on and is replaced by "True" during the query, which is why the value is read
// again afterwards.
TEST_F(AcadVersion, PartialMenuSwitch)
{
    const std::wstring key = std::wstring(kProduct) + L"\\AutoCAD";
    struct Case {
        const wchar_t* value;
        int on;
        const wchar_t* after;
    };
    for (const Case& c : {Case{L"TRUE", 1, L"TRUE"}, Case{L"0", 0, L"0"}, Case{L"false", 0, L"false"},
                          Case{L"maybe", 1, L"True"}, Case{L"", 1, L"True"}}) {
        SCOPED_TRACE(c.value);
        PutString(HKEY_LOCAL_MACHINE, key, L"PartialMenu", c.value);
        EXPECT_EQ(c.on, IsPartialMenuEnabled());
        std::wstring after;
        ReadRegString(after, (L"HKEY_LOCAL_MACHINE\\" + key).c_str(), L"PartialMenu", RegView::Bits64);
        EXPECT_EQ(c.after, after);
    }
}

}  // namespace
}  // namespace vek

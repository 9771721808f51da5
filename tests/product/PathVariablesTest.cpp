// The path variable tables are built once per process; every test here is a process of its own
// and sets up the environment and registry before the first use.
#include "product/PathVariables.h"

#include "config/CfgReader.h"
#include "platform/SortedArray.h"
#include "tests/config/CfgTestSupport.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

class PathVariables : public test::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        ::SetEnvironmentVariableW(L"APPDATA", L"C:\\Users\\u\\AppData\\Roaming");
        ::SetEnvironmentVariableW(L"VEKROOT", L"C:\\Users\\u\\AppData\\Roaming\\Vekto\\");
        ::SetEnvironmentVariableW(L"DRIVEONLY", L"C:\\");
        ::SetEnvironmentVariableW(L"A", L"C:\\Short");
        ::SetEnvironmentVariableW(L"HOMEPATH", L"\\Users\\u");
        ::SetEnvironmentVariableW(L"NOSLASH", L"plainvalue");
        ::SetEnvironmentVariableW(L"ProgramFiles", L"C:\\Program Files");
    }
};

TEST_F(PathVariables, ExpansionAndPortableForm)
{
    PutString(HKEY_LOCAL_MACHINE, L"Software\\Vekto\\Vek Tessary 2020", L"InstallDir", L"C:\\VT\\", REG_SZ, false);
    struct Case {
        const wchar_t* text;
        const wchar_t* expanded;
        const wchar_t* portable;
    };
    const Case cases[] = {
        {L"%APPDATA%\\x.cfg", L"C:\\Users\\u\\AppData\\Roaming\\x.cfg", L"%APPDATA%\\x.cfg"},
        {L"%appdata%\\x", L"C:\\Users\\u\\AppData\\Roaming\\x", L"%APPDATA%\\x"},
        // The longest folder wins.
        {L"C:\\Users\\u\\AppData\\Roaming\\Vekto\\a.ini", L"C:\\Users\\u\\AppData\\Roaming\\Vekto\\a.ini", L"%VEKROOT%\\a.ini"},
        {L"%NOSUCHVAR%\\x", L"\\x", L"\\x"},
        {L"100%", L"100%", L"100%"},
        {L"a%b%c", L"ac", L"ac"},
        {L"\"C:\\Users\\u\\AppData\\Roaming\\y\"", L"\"C:\\Users\\u\\AppData\\Roaming\\y\"", L"\"%APPDATA%\\y\""},
        // Filtered away: a drive root, a name of three characters, HOMEPATH, a path without backslash.
        {L"%DRIVEONLY%x", L"x", L"x"},
        {L"%A%\\x", L"\\x", L"\\x"},
        {L"%HOMEPATH%\\x", L"\\x", L"\\x"},
        {L"%NOSLASH%", L"", L""},
        {L"%VekTessary_2020%\\Help", L"C:\\VT\\Help", L"%VekTessary_HELP%"},
        {L"%PROG%\\x", L"\\x", L"\\x"},  // aliases only for table choice 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::wstring portable, expanded;
        EXPECT_EQ(1, ResolvePathVariables(portable, expanded, c.text, 0));
        EXPECT_EQ(c.expanded, expanded);
        EXPECT_EQ(c.portable, portable);
        std::wstring out = L"stale";
        EXPECT_EQ(1, ExpandPathVariables(c.text, out));
        EXPECT_EQ(c.expanded, out);
    }
    std::wstring portable = L"p", expanded = L"e";
    EXPECT_EQ(0, ResolvePathVariables(portable, expanded, L"", 0));
    EXPECT_EQ(L"", portable);
    EXPECT_EQ(L"", expanded);
    std::wstring out = L"kept";
    EXPECT_EQ(0, ExpandPathVariables(nullptr, out));
    EXPECT_EQ(L"kept", out);
    // The output may be the input's own text.
    out = L"%APPDATA%\\self";
    EXPECT_EQ(1, ExpandPathVariables(out.c_str(), out));
    EXPECT_EQ(L"C:\\Users\\u\\AppData\\Roaming\\self", out);
}

TEST_F(PathVariables, AliasesForTableChoiceOne)
{
    std::wstring portable, expanded;
    EXPECT_EQ(1, ResolvePathVariables(portable, expanded, L"%PROG%\\x", 1));
    EXPECT_EQ(L"C:\\Program Files\\x", expanded);
}

TEST_F(PathVariables, PirkFolderFromItsInstallationOrTheUserData)
{
    CStringArray names, paths;
    BuildPathVariableTable(names, paths, 0);
    int pos = 0;
    ASSERT_EQ(1, FindSortedString(L"%VekPirk_2020_U%", names, pos));
    EXPECT_EQ(L"C:\\Users\\u\\AppData\\Roaming\\Vekto\\Vek Pirk 2020", paths[pos]);
    PutString(HKEY_LOCAL_MACHINE, L"Software\\Vekto\\Vek Pirk 2020", L"InstallDir", L"D:\\Pirk\\", REG_SZ, false);
    BuildPathVariableTable(names, paths, 0);
    ASSERT_EQ(1, FindSortedString(L"%VekPirk_2020_U%", names, pos));
    EXPECT_EQ(L"D:\\Pirk", paths[pos]);
}

TEST_F(PathVariables, AnExpansionLargerThanTheWorkingBufferIsCut)
{
    const std::wstring many = [] {
        std::wstring s;
        for (int i = 0; i < 5000; ++i)
            s += L"%APPDATA%";
        return s;
    }();
    std::wstring out;
    EXPECT_EQ(1, ExpandPathVariables(many.c_str(), out));
    EXPECT_EQ(kExpansionChars - 1, out.size());
}

TEST_F(PathVariables, FolderListStoreKeepsThePortableForm)
{
    test::TempDir dir;
    const std::wstring file = dir.File(L"Ordner.ini");
    {
        CCfgReader store(file.c_str(), 0);
        EXPECT_EQ(1, store.SetValue(L"Ordner", L"Daten", L"C:\\Users\\u\\AppData\\Roaming\\Daten"));
        EXPECT_EQ(L"%APPDATA%\\Daten", std::wstring(store.Get_m_Data()[1]).substr(6));
        std::wstring v;
        store.GetValue(v, L"Ordner", L"Daten");
        EXPECT_EQ(L"C:\\Users\\u\\AppData\\Roaming\\Daten", v);
    }
    const std::wstring other = dir.File(L"other.ini");
    CCfgReader store(other.c_str(), 0);
    store.SetValue(L"Ordner", L"Daten", L"C:\\Users\\u\\AppData\\Roaming\\Daten");
    EXPECT_EQ(L"Daten=C:\\Users\\u\\AppData\\Roaming\\Daten", store.Get_m_Data()[1]);
    store.Get_m_HasChanged() = 0;

    std::wstring portable = L"untouched", expanded;
    EXPECT_EQ(1, CCfgReader::GetPathWithoutVars(portable, expanded, L"C:\\plain", 0));
    EXPECT_EQ(L"untouched", portable);
    EXPECT_EQ(L"C:\\plain", expanded);
    EXPECT_EQ(0, CCfgReader::GetPathWithoutVars(portable, expanded, L"", 0));
    EXPECT_EQ(L"", expanded);
    EXPECT_EQ(1, CCfgReader::GetPathWithoutVars(portable, expanded, L"%APPDATA%\\z", 0));
    EXPECT_EQ(L"C:\\Users\\u\\AppData\\Roaming\\z", expanded);
}

}  // namespace
}  // namespace vek

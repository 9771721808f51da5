/*
 * Builds AutoCAD profile keys under HKEY_CURRENT_USER together with small menu packages in a
 * temporary folder, then reads them back through CAutoCADProfile. The second constructor argument
 * picks the path: 0 also opens the package for state and workspaces, 1 stays with the registry.
 * The fixture has COM and the menpack library ready before a profile is read. The collection test
 * needs neither and fills CAutoCADProfiles by hand to check order, duplicates and lookup.
 */
#include "acad/Profiles.h"

#include "platform/Handle.h"
#include "tests/support/Process.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

constexpr wchar_t kProfiles[] = L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409\\Profiles";

class Profiles : public test::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no profile is read
        // without COM and the library.
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        m_Menpack.Reset(::LoadLibraryW(test::BuildFile(L"companions\\menpack\\menpack.dll").c_str()));
        ASSERT_TRUE(m_Menpack);
    }
    void TearDown() override
    {
        ::CoUninitialize();
        RegistryTest::TearDown();
    }
    // A profile whose "MenuFile" names a package (without ".cuix") made of these parts.
    std::wstring Profile(const wchar_t* name, const std::wstring& menuBase, const std::string& header, const wchar_t* pure)
    {
        // One workspace only: the tests that open the package expect a workspace count of exactly
        // 1.
        const std::string workspaces = "<WorkspaceRoot><Workspace><Name>Vek Zeichnen</Name></Workspace></WorkspaceRoot>";
        // The file gets the ".cuix" ending but the registry value does not, so the reader has to
        // append it; m_MenuFile is expected with the ending.
        test::WriteBytes(menuBase + L".cuix",
                         test::MakeZip({{"WorkspaceRoot.cui", workspaces}, {"Header.cui", header}}));
        const std::wstring key = std::wstring(kProfiles) + L"\\" + name;
        PutString(HKEY_CURRENT_USER, key + L"\\General Configuration", L"MenuFile", menuBase);
        // Null leaves the value out altogether, which must read as flag 0. It belongs to the
        // profile key itself, while MenuFile sits one level below.
        if (pure != nullptr)
            PutString(HKEY_CURRENT_USER, key, L"IsPureAcadProfile", pure);
        return L"HKEY_CURRENT_USER\\" + key;
    }
    // The partial name is pasted in unescaped, so it must not hold XML markup characters.
    static std::string Header(const std::string& partial)
    {
        return "<CustSection><Header><CommonConfiguration><CommonItems><PartialMenuFile>" + partial +
               "</PartialMenuFile></CommonItems></CommonConfiguration></Header></CustSection>";
    }
    test::TempDir m_Dir;
    CModule m_Menpack;
};

// State 1 comes either from a bare "_VekTessary.cuix" in the header or from the menu file's own
// name. For the latter the first seven characters, "_VekTes", are enough, so "_VekTesXYZ" counts
// as well. A partial menu listed with its full path gives 0.
TEST_F(Profiles, StatesByTheProfilesMenu)
{
    struct Case {
        const wchar_t* profile;
        std::wstring menu;
        std::string partial;
        const wchar_t* pure;
        int state;
        int pureFlag;
    };
    const Case cases[] = {
        {L"Lists the bare name", m_Dir.File(L"acad"), "_VekTessary.cuix", L"TRUE", 1, 1},
        {L"Lists a full path", m_Dir.File(L"acad2"), "C:\\Vekto\\_VekTessary.cuix", L"0", 0, 0},
        {L"Is the product's own", m_Dir.File(L"_VekTessary_"), "other.cuix", nullptr, 1, 0},
        {L"Shares seven characters", m_Dir.File(L"_VekTesXYZ"), "other.cuix", nullptr, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        const std::wstring path = Profile(c.profile, c.menu, Header(c.partial), c.pure);
        CAutoCADProfile full(path.c_str(), 0);
        EXPECT_EQ(c.profile, full.m_Name);
        EXPECT_EQ(c.state, full.m_State);
        EXPECT_EQ(c.menu + L".cuix", full.m_MenuFile);
        EXPECT_EQ(c.pureFlag, full.m_IsPureAcadProfile);
        EXPECT_EQ(1, full.m_WorkSpaces.GetSize());
        // Without the CUIx file: the registry only.
        CAutoCADProfile quick;
        // The result is 0 even though the name is filled in, so it cannot serve as a sign of
        // failure; the name is what tells.
        EXPECT_EQ(0, quick.InitFromRegistry(path.c_str(), 1));
        EXPECT_EQ(c.profile, quick.m_Name);
        // -1 means not determined, as opposed to the 0 that a package without a match gives.
        EXPECT_EQ(-1, quick.m_State);
        EXPECT_EQ(0, quick.m_WorkSpaces.GetSize());
    }
}

TEST_F(Profiles, UnreadableProfilesHaveNoName)
{
    const std::wstring key = std::wstring(kProfiles) + L"\\NoMenu";
    // Writing another value creates the subkey, so the missing MenuFile is the only reason for the
    // empty name.
    PutString(HKEY_CURRENT_USER, key + L"\\General Configuration", L"Other", L"x");
    for (int without : {0, 1}) {
        CAutoCADProfile p((L"HKEY_CURRENT_USER\\" + key).c_str(), without);
        EXPECT_EQ(L"", p.m_Name);
    }
    // A menu file that is no package: read in registry-only mode, nameless with the CUIx file.
    PutString(HKEY_CURRENT_USER, std::wstring(kProfiles) + L"\\Broken\\General Configuration", L"MenuFile",
              m_Dir.File(L"missing"));
    const std::wstring broken = L"HKEY_CURRENT_USER\\" + std::wstring(kProfiles) + L"\\Broken";
    EXPECT_EQ(L"Broken", CAutoCADProfile(broken.c_str(), 1).m_Name);
    EXPECT_EQ(L"", CAutoCADProfile(broken.c_str(), 0).m_Name);
    // Empty, without a separator, and ending in one: in the last case nothing is left after the
    // final backslash to be the name.
    for (const wchar_t* bad : {L"", L"NoBackslash", L"HKEY_CURRENT_USER\\x\\"})
        EXPECT_EQ(0, CAutoCADProfile().InitFromRegistry(bad, 0));
}

TEST_F(Profiles, MenuFileWithAPathVariableIsExpanded)
{
    ::SetEnvironmentVariableW(L"VEKPROFILEDIR", m_Dir.Path().c_str());
    const std::wstring path = Profile(L"Vars", m_Dir.File(L"vars"), Header("x.cuix"), nullptr);
    // Replaces the literal path that Profile() just wrote; the package already lies where the
    // expanded text points.
    PutString(HKEY_CURRENT_USER, std::wstring(kProfiles) + L"\\Vars\\General Configuration", L"MenuFile",
              L"%VEKPROFILEDIR%\\vars");
    CAutoCADProfile p(path.c_str(), 0);
    EXPECT_EQ(m_Dir.File(L"vars.cuix"), p.m_MenuFile);
    EXPECT_EQ(L"Vars", p.m_Name);
}

TEST(ProfileCollection, SortedByNameAndFound)
{
    CAutoCADProfiles profiles;
    for (const wchar_t* n : {L"Zeta", L"alpha", L"Beta", L"ALPHA"}) {
        CAutoCADProfile p;
        p.m_Name = n;
        p.m_CreatedFrom = L"from";
        profiles.Add(p);
    }
    // Four were added, but "ALPHA" equals "alpha" when case is ignored, so one of the two is
    // dropped.
    ASSERT_EQ(3, profiles.GetSize());
    EXPECT_EQ(L"alpha", profiles[0].m_Name);
    int index = 0;
    CAutoCADProfile* found = nullptr;
    EXPECT_EQ(1, profiles.Find(L"beta", index, found));
    EXPECT_EQ(1, index);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(L"from", found->m_CreatedFrom);
    // On a miss the index is the place where the name would go: "Gamma" falls after Beta (1) and
    // before Zeta, hence 2. A null name gives -1 instead.
    EXPECT_EQ(0, profiles.Find(L"Gamma", index, found));
    EXPECT_EQ(2, index);
    EXPECT_EQ(nullptr, found);
    EXPECT_EQ(0, profiles.Find(nullptr, index, found));
    EXPECT_EQ(-1, index);
    EXPECT_STREQ("CAutoCADInfoBase", profiles[0].GetRuntimeClass()->m_BaseClass->m_ClassName);
}

}  // namespace
}  // namespace vek

#include "acad/Installations.h"

#include "platform/Handle.h"
#include "tests/acad/AcadFixture.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

constexpr wchar_t kRelease[] = L"SOFTWARE\\Autodesk\\AutoCAD\\R23.1\\";

class Installations : public test::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        SelectReleaseByYear(2020);
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        m_Menpack.Reset(::LoadLibraryW(test::BuildFile(L"companions\\menpack\\menpack.dll").c_str()));
    }
    void TearDown() override
    {
        ::CoUninitialize();
        RegistryTest::TearDown();
    }
    // An installation with its folder (and Acad.exe when withExe).
    std::wstring Product(const wchar_t* key, const wchar_t* name, bool withExe, const wchar_t* upiTail = L"\\VEK\\x")
    {
        const std::wstring folder = m_Dir.File(key[0] == L'A' ? std::wstring(key).substr(5, 4) : std::wstring(L"f"));
        ::CreateDirectoryW(folder.c_str(), nullptr);
        if (withExe)
            test::WriteBytes(folder + L"\\Acad.exe", "");
        const std::wstring k = std::wstring(kRelease) + key;
        PutString(HKEY_LOCAL_MACHINE, k, L"ProductName", name);
        PutString(HKEY_LOCAL_MACHINE, k, L"AcadLocation", folder);
        PutString(HKEY_LOCAL_MACHINE, k, L"UPILocation", folder + upiTail);
        PutString(HKEY_LOCAL_MACHINE, k, L"SerialNumber", L"123-45678901");
        return folder;
    }
    void UserProfile(const wchar_t* key, const wchar_t* profile)
    {
        PutString(HKEY_CURRENT_USER, std::wstring(kRelease) + key + L"\\Profiles\\" + profile + L"\\General Configuration",
                  L"MenuFile", m_Dir.File(L"none"));
    }
    test::TempDir m_Dir;
    CModule m_Menpack;
};

TEST_F(Installations, FillKeepsInstallationsWithAnExecutable)
{
    Product(L"ACAD-3001:409", L"AutoCAD 2020 - English", true);
    Product(L"ACAD-3004:407", L"AutoCAD Architecture 2020 - Deutsch", false);
    Product(L"ACAD-3005:409", L"AutoCAD LT 2020", true);
    PutString(HKEY_LOCAL_MACHINE, std::wstring(kRelease) + L"ACAD-3009:409", L"ProductName", L"");
    UserProfile(L"ACAD-3001:409", L"Zweites");
    UserProfile(L"ACAD-3001:409", L"Erstes");
    PutString(HKEY_LOCAL_MACHINE, std::wstring(kRelease) + L"ACAD-3001:409\\Applications\\Vek Tessary 2020", L"Loader",
              L"C:\\Vek\\loader.arx");

    CAutoCADInfos infos;
    EXPECT_EQ(1, infos.Fill(0, 1));
    ASSERT_EQ(1, infos.GetSize());
    const CAutoCADInfo& info = infos[0];
    EXPECT_EQ(L"ACAD-3001:409", info.m_KeyName);
    EXPECT_EQ(L"AutoCAD 2020 - English", info.m_Name);
    EXPECT_EQ(m_Dir.File(L"3001") + L"\\Acad.exe", info.m_AcadExe);
    EXPECT_EQ(L"SOFTWARE\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409", info.m_ProductKey);
    EXPECT_EQ(L"VEK", info.m_ProductCode);
    EXPECT_EQ(L"123-45678901", info.m_SerialNumber);
    EXPECT_EQ(1, info.m_State);
    ASSERT_EQ(2, info.m_Profiles.GetSize());
    EXPECT_EQ(L"Erstes", info.m_Profiles[0].m_Name);
    // A second Fill adds nothing.
    EXPECT_EQ(1, infos.Fill(0, 1));
    EXPECT_EQ(1, infos.GetSize());
    int index = 0;
    CAutoCADInfo* found = nullptr;
    EXPECT_EQ(1, infos.Find(L"acad-3001:409", index, found));
    EXPECT_EQ(0, infos.Find(L"", index, found));
    EXPECT_EQ(-1, index);
}

TEST_F(Installations, ProductCodesFromTheSetupFolder)
{
    struct Case {
        const wchar_t* tail;
        const wchar_t* code;
    };
    for (const Case& c : {Case{L"\\enu\\", L"ENU"}, Case{L"\\enu", L"ACAD"}, Case{L"\\", L"ACAD"},
                          Case{L"\\deu\\sub\\", L"DEU"}, Case{L"", L"ACAD"}}) {
        SCOPED_TRACE(c.tail);
        Product(L"ACAD-3001:409", L"AutoCAD 2020", true, c.tail);
        CAutoCADInfo info((L"HKEY_LOCAL_MACHINE\\" + std::wstring(kRelease) + L"ACAD-3001:409").c_str(), 1);
        EXPECT_EQ(c.code, info.m_ProductCode);
    }
}

TEST_F(Installations, MachineAndUserPathsGiveTheSameRecord)
{
    Product(L"ACAD-3001:409", L"AutoCAD 2020", true);
    CAutoCADInfo machine((L"HKEY_LOCAL_MACHINE\\" + std::wstring(kRelease) + L"ACAD-3001:409").c_str(), 1);
    CAutoCADInfo user((L"HKEY_CURRENT_USER\\" + std::wstring(kRelease) + L"ACAD-3001:409").c_str(), 1);
    CAutoCADInfo bare((std::wstring(kRelease) + L"ACAD-3001:409").c_str(), 1);
    for (const CAutoCADInfo* i : {&user, &bare}) {
        EXPECT_EQ(machine.m_ProductKey, i->m_ProductKey);
        EXPECT_EQ(machine.m_AcadExe, i->m_AcadExe);
        EXPECT_EQ(machine.m_Name, i->m_Name);
    }
    EXPECT_EQ(0, machine.m_State);
}

TEST_F(Installations, InitWithCreatedFromAndWorkspaces)
{
    Product(L"ACAD-3001:409", L"AutoCAD 2020", false);
    CAutoCADInfo info(L"ACAD-3001:409", L"Vek Tessary|CreatedFrom:<<Unnamed Profile>>", L"Vek Zeichnen");
    EXPECT_EQ(m_Dir.File(L"3001") + L"\\Acad.exe", info.m_AcadExe) << "Init does not check the file";
    EXPECT_EQ(-1, info.m_State);
    ASSERT_EQ(1, info.m_Profiles.GetSize());
    EXPECT_EQ(L"Vek Tessary", info.m_Profiles[0].m_Name);
    EXPECT_EQ(L"<<Unnamed Profile>>", info.m_Profiles[0].m_CreatedFrom);
    ASSERT_EQ(1, info.m_Profiles[0].m_WorkSpaces.GetSize());
    EXPECT_EQ(1, info.Init(L"ACAD-3001:409", L"Vek Tessary", L"Zweiter"));
    EXPECT_EQ(2, info.m_Profiles[0].m_WorkSpaces.GetSize());
    EXPECT_EQ(1, info.Init(L"ACAD-3001:409", L"a|b", nullptr));
    int index = 0;
    CAutoCADProfile* p = nullptr;
    EXPECT_EQ(1, info.m_Profiles.Find(L"a|b", index, p));
    EXPECT_EQ(0, info.Init(L"", L"x", L"y"));
}

TEST_F(Installations, ProductOptionGivesTheEditionsProfile)
{
    Product(L"ACAD-3001:409", L"AutoCAD 2020", true);
    UserProfile(L"ACAD-3001:409", L"Vek Alt");
    UserProfile(L"ACAD-3001:409", L"Andere");
    CAutoCADInfos none;
    EXPECT_EQ(0, none.Fill(1, 1)) << "without the product's CUIx file nothing is added";
    EXPECT_EQ(0, none.GetSize());

    ::CopyFileW(test::BuildFile(L"companions\\setrix\\setrix.dll").c_str(), m_Dir.File(L"own.dll").c_str(), FALSE);
    CModule own(::LoadLibraryW(m_Dir.File(L"own.dll").c_str()));
    ASSERT_TRUE(own);
    SetOwnModule(own.Get());
    test::WriteBytes(m_Dir.File(L"_VekTessary_.cuix"),
                     test::MakeZip({{"WorkspaceRoot.cui", "<WorkspaceRoot><Workspace><Name>Vek Zwei</Name></Workspace>"
                                                          "<Workspace><Name>Vek Eins</Name></Workspace></WorkspaceRoot>"}}));
    CAutoCADInfos infos;
    EXPECT_EQ(1, infos.Fill(1, 1));
    ASSERT_EQ(1, infos.GetSize());
    const CAutoCADProfiles& profiles = infos[0].m_Profiles;
    ASSERT_EQ(2, profiles.GetSize());
    EXPECT_EQ(L"Andere", profiles[0].m_Name);
    EXPECT_EQ(L"Vek Tessary", profiles[1].m_Name);
    ASSERT_EQ(2, profiles[1].m_WorkSpaces.GetSize());
    EXPECT_EQ(L"Vek Eins", profiles[1].m_WorkSpaces[0].m_Name);
    SetOwnModule(nullptr);
}

}  // namespace
}  // namespace vek

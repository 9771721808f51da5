// vekinfo's AutoCAD commands on the machine's own registry: AutoCAD's keys in the 64-bit view, and
// a product that exists only in the 32-bit view, which must not be seen.
#include "platform/Handle.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

void Put(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value, REGSAM view)
{
    CRegKey k;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, k.Put(), nullptr));
    ::RegSetValueExW(k.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * 2));
}

class VekinfoAcad : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::wstring p = L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409";
        Put(HKEY_LOCAL_MACHINE, p, L"ProductName", L"AutoCAD 2020 - English", KEY_WOW64_64KEY);
        Put(HKEY_LOCAL_MACHINE, p, L"LocaleID", L"409", KEY_WOW64_64KEY);
        Put(HKEY_LOCAL_MACHINE, p, L"Location", L"C:\\Program Files\\Autodesk\\AutoCAD 2020\\", KEY_WOW64_64KEY);
        Put(HKEY_LOCAL_MACHINE, p, L"UPIRELEASE", L"2020", KEY_WOW64_64KEY);
        // Only a 64-bit Windows has a 32-bit view of its own.
        BOOL wow64 = FALSE;
        ::IsWow64Process(::GetCurrentProcess(), &wow64);
        if (wow64) {
            const std::wstring q = L"Software\\Autodesk\\AutoCAD\\R23.0\\ACAD-2004:407";
            Put(HKEY_LOCAL_MACHINE, q, L"ProductName", L"AutoCAD Architecture 2019 - Deutsch", KEY_WOW64_32KEY);
            Put(HKEY_LOCAL_MACHINE, q, L"LocaleID", L"407", KEY_WOW64_32KEY);
        }
        Put(HKEY_CURRENT_USER, L"Software\\Autodesk", L"CurProd", L"AutoCAD", 0);
        Put(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD", L"CurVer", L"R23.1", 0);
        Put(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R23.1", L"CurVer", L"ACAD-3001:409", 0);
        Put(HKEY_CURRENT_USER, p + L"\\Profiles", nullptr, L"Vek", 0);
    }
    void TearDown() override
    {
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            CRegKey k;
            if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS | view, k.Put()) == ERROR_SUCCESS)
                ::RegDeleteTreeW(k.Get(), L"Autodesk");
        }
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Autodesk");
    }
    static std::vector<std::wstring> Run(const std::vector<std::wstring>& args)
    {
        const auto r = test::RunProcess(test::BuildFile(L"tools\\vekinfo.exe"), args);
        EXPECT_EQ(0u, r.exitCode) << r.err;
        return test::Lines(r.out);
    }
};

TEST_F(VekinfoAcad, KeysFoldersAndReleases)
{
    const std::wstring key = L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409";
    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"key[0]=" + key}), Run({L"acad-products"}));
    EXPECT_EQ((std::vector<std::wstring>{L"value=R23.1"}), Run({L"working-release"}));
    EXPECT_EQ((std::vector<std::wstring>{L"value=R24.1"}), Run({L"working-release", L"2022"}));
    EXPECT_EQ((std::vector<std::wstring>{L"value=" + key}), Run({L"acad-key"}));
    EXPECT_EQ((std::vector<std::wstring>{L"value=" + key + L"\\Profiles\\Vek"}), Run({L"acad-profile-key"}));
    EXPECT_EQ((std::vector<std::wstring>{L"value="}), Run({L"acad-key", L"--year", L"2019"}));
    EXPECT_EQ((std::vector<std::wstring>{L"value=C:\\Program Files\\Autodesk\\AutoCAD 2020\\acad.exe"}), Run({L"acad-exe"}));
    EXPECT_EQ((std::vector<std::wstring>{L"value=C:\\Program Files\\Autodesk\\AutoCAD 2020"}), Run({L"acad-dir", key}));
    EXPECT_EQ((std::vector<std::wstring>{L"result=0"}), Run({L"is-lt"}));
    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"found=44", L"key=" + key, L"profile=" + key + L"\\Profiles\\Vek",
                                         L"exe=C:\\Program Files\\Autodesk\\AutoCAD 2020\\aCaD.eXe", L"flag[44]=1"}),
              Run({L"releases", L"72", L"44"}));
    // The 60-flag form numbers AutoCAD 2020 as 20 + 20.
    EXPECT_EQ(L"found=40", Run({L"releases", L"60", L"40"}).at(1));
    // The 48-flag form has no 2020 slot: the details still come, but no found flag.
    const auto narrow = Run({L"releases", L"48"});
    ASSERT_EQ(5u, narrow.size());
    EXPECT_EQ(L"found=0", narrow[1]);
    EXPECT_EQ(L"key=" + key, narrow[2]);
    EXPECT_EQ((std::vector<std::wstring>{L"value=2"}), Run({L"flavour", L"AutoCAD Architecture 2020"}));
    EXPECT_EQ((std::vector<std::wstring>{L"result=0", L"hint=1"}), Run({L"plain-name", L"AutoCAD LT 2020 - English"}));
    const auto acr = Run({L"acr-releases", L"7"});
    ASSERT_EQ(12u, acr.size());
    EXPECT_EQ(L"result=0", acr[0]);
    EXPECT_EQ(L"flag[7]=0", acr[11]);
}

}  // namespace
}  // namespace vek

#include "tests/support/TempDir.h"

namespace vek {
namespace {

TEST_F(VekinfoAcad, InstallationsDirectoriesAndTheCurrentVersion)
{
    test::TempDir dir;
    const std::wstring folder = dir.File(L"AutoCAD 2020");
    ::CreateDirectoryW(folder.c_str(), nullptr);
    test::WriteBytes(folder + L"\\Acad.exe", "");
    const std::wstring p = L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409";
    Put(HKEY_LOCAL_MACHINE, p, L"AcadLocation", folder, KEY_WOW64_64KEY);
    Put(HKEY_LOCAL_MACHINE, p, L"Location", folder, KEY_WOW64_64KEY);
    Put(HKEY_LOCAL_MACHINE, p, L"UPILocation", folder + L"\\enu\\setup.msi", KEY_WOW64_64KEY);
    Put(HKEY_CURRENT_USER, p, L"RoamableRootFolder", L"C:\\Roaming\\R23.1\\enu\\", KEY_WOW64_64KEY);
    Put(HKEY_CURRENT_USER, p + L"\\Profiles\\Vek\\General Configuration", L"MenuFile", dir.File(L"acad"), 0);

    const auto inst = Run({L"installations", L"2020", L"0", L"1"});
    ASSERT_GE(inst.size(), 9u);
    EXPECT_EQ(L"result=1", inst[0]);
    EXPECT_EQ(L"info[0].m_KeyName=ACAD-3001:409", inst[1]);
    EXPECT_EQ(L"info[0].m_AcadExe=" + folder + L"\\Acad.exe", inst[4]);
    EXPECT_EQ(L"info[0].m_ProductCode=ENU", inst[6]);
    EXPECT_EQ(L"info[0].profile[0].m_Name=Vek", inst[8]);

    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"lt=(untouched)", L"acad=" + folder, L"architecture=(untouched)",
                                         L"electrical=(untouched)", L"civil=(untouched)"}),
              Run({L"acad-dirs", L"2020"}));
    EXPECT_EQ(L"acad=C:\\Roaming\\R23.1\\enu", Run({L"roamable-dirs", L"2011"}).at(2));
    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"lt=", L"acad=" + folder, L"architecture="}),
              Run({L"acad-dirs-2020", L"--non-pure"}));
    EXPECT_EQ(L"result=0", Run({L"acad-dirs-2019"}).at(0));
    EXPECT_EQ(L"acad=C:\\Roaming\\R23.1\\enu", Run({L"roamable-dirs-2020"}).at(2));
    const auto set = Run({L"set-acad-version", L"R23.1"});
    EXPECT_EQ(L"result=1", set.at(0));
    EXPECT_EQ(L"CurVer=R23.1", set.at(2));
}

}  // namespace
}  // namespace vek

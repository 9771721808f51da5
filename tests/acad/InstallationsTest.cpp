/*
 * Writes AutoCAD installations into the registry and a temporary folder, then checks the records
 * read back from them. The fixed cases go through Product and UserProfile and look at single
 * fields, return values and orderings. The last test builds machines from random numbers and
 * compares three readings of the same registry state: Fill, FillExecutables and the store-based
 * reference. SetUp has to select the 2020 release before a test runs, because the keys written
 * here all lie below that release's key.
 */
#include "acad/Installations.h"

#include "platform/Handle.h"
#include "tests/acad/AcadFixture.h"
#include "tests/acad/LegacyAcad.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <random>

namespace vek {
namespace {

// Relative to the registry root and closed by a backslash, so a product key name can be appended
// directly and the same text serves under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER. It has to
// agree with the year selected in SetUp.
constexpr wchar_t kRelease[] = L"SOFTWARE\\Autodesk\\AutoCAD\\R23.1\\";

// A static route to the fixture's PutValue for PutRandomValue, which is a free function and not a
// member of a fixture.
struct RegistryFixtureAccess : test::RegistryTest {
    static void Put(HKEY root, const std::wstring& key, const wchar_t* name, DWORD type, const void* data, DWORD bytes)
    {
        PutValue(root, key, name, type, data, bytes);
    }
};

class Installations : public test::RegistryTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so it brackets everything the tests
        // here do with the registry.
        RegistryTest::SetUp();
        SelectReleaseByYear(2020);
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // Held in a member, so the handle outlives TearDown and goes only with the fixture object.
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
        // For a key such as ACAD-3001:409 the folder is named by the four characters from position
        // 5, here 3001. This keeps the colon out of the folder name and gives products with
        // different numbers different folders.
        const std::wstring folder = m_Dir.File(key[0] == L'A' ? std::wstring(key).substr(5, 4) : std::wstring(L"f"));
        ::CreateDirectoryW(folder.c_str(), nullptr);
        // The file is empty: its presence is what the tests need, not its content.
        if (withExe)
            test::WriteBytes(folder + L"\\Acad.exe", "");
        // A second call with the same key overwrites these values, which
        // ProductCodesFromTheSetupFolder uses to vary one product.
        const std::wstring k = std::wstring(kRelease) + key;
        PutString(HKEY_LOCAL_MACHINE, k, L"ProductName", name);
        PutString(HKEY_LOCAL_MACHINE, k, L"AcadLocation", folder);
        // Begins with the install folder, as the product code is taken from what follows it. The
        // default tail \VEK\x gives the code VEK.
        PutString(HKEY_LOCAL_MACHINE, k, L"UPILocation", folder + upiTail);
        PutString(HKEY_LOCAL_MACHINE, k, L"SerialNumber", L"123-45678901");
        return folder;
    }
    // The MenuFile value creates the profile's key and also makes the profile count: the reference
    // reader skips a profile whose MenuFile is empty. The path it names need not exist.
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
    // Refused for its missing Acad.exe.
    Product(L"ACAD-3004:407", L"AutoCAD Architecture 2020 - Deutsch", false);
    // Has its executable and is refused for its name, which contains AutoCAD LT.
    Product(L"ACAD-3005:409", L"AutoCAD LT 2020", true);
    // An empty product name is refused as well, which leaves one installation of the four.
    PutString(HKEY_LOCAL_MACHINE, std::wstring(kRelease) + L"ACAD-3009:409", L"ProductName", L"");
    // Written in the opposite order to the one expected below, where Erstes has index 0.
    UserProfile(L"ACAD-3001:409", L"Zweites");
    UserProfile(L"ACAD-3001:409", L"Erstes");
    // A Loader value that is not empty is what turns m_State to 1.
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
    // The lookup ignores case. An empty key name finds nothing and sets the index to -1.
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

// A record can be asked for by its machine path, its user path or the path without a root. The
// product's values are written only below HKEY_LOCAL_MACHINE, so the user path has to be carried
// over to that root.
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
    // No Loader value was written for this product.
    EXPECT_EQ(0, machine.m_State);
}

TEST_F(Installations, InitWithCreatedFromAndWorkspaces)
{
    Product(L"ACAD-3001:409", L"AutoCAD 2020", false);
    // The text after |CreatedFrom: becomes the profile's source and the text before it the name.
    CAutoCADInfo info(L"ACAD-3001:409", L"Vek Tessary|CreatedFrom:<<Unnamed Profile>>", L"Vek Zeichnen");
    EXPECT_EQ(m_Dir.File(L"3001") + L"\\Acad.exe", info.m_AcadExe) << "Init does not check the file";
    EXPECT_EQ(-1, info.m_State);
    ASSERT_EQ(1, info.m_Profiles.GetSize());
    EXPECT_EQ(L"Vek Tessary", info.m_Profiles[0].m_Name);
    EXPECT_EQ(L"<<Unnamed Profile>>", info.m_Profiles[0].m_CreatedFrom);
    ASSERT_EQ(1, info.m_Profiles[0].m_WorkSpaces.GetSize());
    // The same profile name again adds to the existing profile: its one workspace becomes two and
    // no second profile is needed.
    EXPECT_EQ(1, info.Init(L"ACAD-3001:409", L"Vek Tessary", L"Zweiter"));
    EXPECT_EQ(2, info.m_Profiles[0].m_WorkSpaces.GetSize());
    // A bar without CreatedFrom: stays part of the name, so the profile is found below as a|b. A
    // null workspace is accepted.
    EXPECT_EQ(1, info.Init(L"ACAD-3001:409", L"a|b", nullptr));
    int index = 0;
    CAutoCADProfile* p = nullptr;
    EXPECT_EQ(1, info.m_Profiles.Find(L"a|b", index, p));
    // Without a product key name Init gives 0, even with a profile and a workspace.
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
    // The module is loaded from a copy in the temporary folder, so that the CUIx file written next
    // lies beside it.
    CModule own(::LoadLibraryW(m_Dir.File(L"own.dll").c_str()));
    ASSERT_TRUE(own);
    SetOwnModule(own.Get());
    // A CUIx file is a ZIP archive with XML parts. The workspaces are stored with Vek Zwei first,
    // the reverse of the order expected below.
    test::WriteBytes(m_Dir.File(L"_VekTessary_.cuix"),
                     test::MakeZip({{"WorkspaceRoot.cui", "<WorkspaceRoot><Workspace><Name>Vek Zwei</Name></Workspace>"
                                                          "<Workspace><Name>Vek Eins</Name></Workspace></WorkspaceRoot>"}}));
    CAutoCADInfos infos;
    EXPECT_EQ(1, infos.Fill(1, 1));
    ASSERT_EQ(1, infos.GetSize());
    const CAutoCADProfiles& profiles = infos[0].m_Profiles;
    // Three names are involved and two remain: Andere is kept, Vek Alt is gone and Vek Tessary is
    // added.
    ASSERT_EQ(2, profiles.GetSize());
    EXPECT_EQ(L"Andere", profiles[0].m_Name);
    EXPECT_EQ(L"Vek Tessary", profiles[1].m_Name);
    ASSERT_EQ(2, profiles[1].m_WorkSpaces.GetSize());
    EXPECT_EQ(L"Vek Eins", profiles[1].m_WorkSpaces[0].m_Name);
    // Reset while own still holds the library; own is a local and is destroyed right after this
    // line.
    SetOwnModule(nullptr);
}

// Writes one value of a random shape: text with blanks around it, expandable text, numbers,
// binary data, several strings, a value larger than a path, text without its terminator, or none.
void PutRandomValue(std::mt19937& rng, HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& text)
{
    // Takes the length in bytes from the caller, so a case can store a length that does not fit
    // the type or the text.
    const auto put = [&](DWORD type, const void* data, std::size_t bytes) {
        RegistryFixtureAccess::Put(root, key, name, type, data, static_cast<DWORD>(bytes));
    };
    // Draws 0 to 9 each have a shape of their own, and 10 to 23 reach the default.
    switch (rng() % 24) {  // half of them plain text
    case 0: return;  // missing
    case 1: {
        const std::wstring padded = L" \t" + text + L"  \n";
        put(REG_SZ, padded.c_str(), (padded.size() + 1) * 2);
        return;
    }
    case 2: put(REG_EXPAND_SZ, text.c_str(), (text.size() + 1) * 2); return;
    case 3: {
        const std::uint32_t v = rng() % 3 == 0 ? 0u : rng();
        // One in four is stored with two bytes, too few for a REG_DWORD.
        put(REG_DWORD, &v, rng() % 4 == 0 ? 2 : sizeof v);
        return;
    }
    case 4: {
        const std::uint64_t v = (static_cast<std::uint64_t>(rng()) << 32) | rng();
        put(REG_QWORD, &v, sizeof v);
        return;
    }
    case 5: {
        const unsigned char bytes[] = {0x5a, 0x00, 0x31, 0x00, 0xff};
        // Five bytes are not a whole number of wide characters; the other half of the draws store
        // no bytes at all.
        put(REG_BINARY, bytes, rng() % 2 ? sizeof bytes : 0);
        return;
    }
    case 6: {
        // Both closing nulls are part of the string, so size() already counts them and nothing is
        // added below.
        const std::wstring multi = text + L'\0' + L"second" + L'\0' + L'\0';
        put(REG_MULTI_SZ, multi.data(), multi.size() * 2);
        return;
    }
    case 7: {
        const std::wstring large = text + std::wstring(700, L'y') + L"  ";
        put(REG_SZ, large.c_str(), (large.size() + 1) * 2);
        return;
    }
    case 8: put(REG_SZ, text.data(), text.size() * 2); return;  // no terminator
    // Two bytes are just the terminator: the value exists but is empty, unlike case 0, where there
    // is none.
    case 9: put(REG_SZ, L"", 2); return;
    default: put(REG_SZ, text.c_str(), (text.size() + 1) * 2); return;
    }
}

// Fill without CUIx files gives the same installations, profiles and fields as the store-based
// code it replaced, over machines of random products, values and types.
TEST_F(Installations, FillGivesWhatTheStoreBasedCodeGaveOnRandomMachines)
{
    // The list mixes names that pass with one that is refused, and includes one with blanks around
    // it and one without the word AutoCAD.
    const std::vector<std::wstring> names = {L"AutoCAD 2020 - English", L"AutoCAD LT 2020", L"AutoCAD Architecture 2020",
                                             L"  AutoCAD Electrical 2020 ", L"Civil 3D"};
    int installations = 0, profiles = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // The seed is in the trace, so a failing machine can be built again.
        std::mt19937 rng(seed);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Autodesk");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Autodesk");
        test::TempDir dir;
        for (int n = 0; n < 8; ++n) {
            // The letters a to h keep the eight keys apart: ACAD-30a:409 to ACAD-30h:409.
            std::wstring keyName = L"ACAD-30" + std::wstring(1, static_cast<wchar_t>(L'a' + n)) + L":409";
            if (rng() % 8 == 0)
                keyName += L"]x";  // a store names this section by the text before "]"
            const std::wstring key = std::wstring(kRelease) + keyName;
            const std::wstring folder = dir.File(L"p" + std::wstring(1, static_cast<wchar_t>(L'a' + n)));
            // A quarter of the products have no folder, and a quarter of the folders made have no
            // Acad.exe, so both reasons for leaving a product out occur.
            if (rng() % 4 != 0) {
                ::CreateDirectoryW(folder.c_str(), nullptr);
                if (rng() % 4 != 0)
                    test::WriteBytes(folder + L"\\Acad.exe", "");
            }
            // Eight bytes are three characters and the terminator.
            RegistryFixtureAccess::Put(HKEY_LOCAL_MACHINE, key, L"LocaleID", REG_SZ, L"409", 8);
            PutRandomValue(rng, HKEY_LOCAL_MACHINE, key, L"ProductName", names[rng() % names.size()]);
            PutRandomValue(rng, HKEY_LOCAL_MACHINE, key, L"AcadLocation", folder);
            PutRandomValue(rng, HKEY_LOCAL_MACHINE, key, L"UPILocation", folder + L"\\vek\\setup.msi");
            PutRandomValue(rng, HKEY_LOCAL_MACHINE, key, L"SerialNumber", L"123-45678901");
            PutRandomValue(rng, HKEY_LOCAL_MACHINE, key + L"\\Applications\\Vek Tessary 2020", L"Loader", L"loader.arx");
            // From none to five profiles, numbered downwards to P1; about one in six has a bracket
            // at the end of its name.
            for (int q = static_cast<int>(rng() % 6); q > 0; --q) {
                const std::wstring profile = key + L"\\Profiles\\P" + std::to_wstring(q) + (rng() % 6 == 0 ? L"]" : L"");
                PutRandomValue(rng, HKEY_CURRENT_USER, profile + L"\\General Configuration", L"MenuFile",
                               dir.File(L"menu"));
                PutRandomValue(rng, HKEY_CURRENT_USER, profile, L"IsPureAcadProfile",
                               std::vector<std::wstring>{L"True", L"false", L" 7", L"_Null", L"0"}[rng() % 5]);
            }
        }
        // Nothing is written between the three readings, so a difference comes from the readers
        // and not from the data.
        CAutoCADInfos ours, reference, executables;
        const int filled = ours.Fill(0, 1);
        ASSERT_EQ(test::legacy::FillWithoutCuix(reference), filled);
        // Fatal on a difference, because the loops below index both lists with the same position.
        ASSERT_EQ(reference.GetSize(), ours.GetSize());
        // The directory queries' reading gives the same installations, names and executables.
        ASSERT_EQ(filled, executables.FillExecutables());
        ASSERT_EQ(reference.GetSize(), executables.GetSize());
        for (int i = 0; i < executables.GetSize(); ++i) {
            EXPECT_EQ(reference[i].m_ProductKey, executables[i].m_ProductKey);
            EXPECT_EQ(reference[i].m_Name, executables[i].m_Name);
            EXPECT_EQ(reference[i].m_AcadExe, executables[i].m_AcadExe);
        }
        installations += ours.GetSize();
        for (int i = 0; i < ours.GetSize(); ++i) {
            profiles += ours[i].m_Profiles.GetSize();
            const CAutoCADInfo& a = ours[i];
            const CAutoCADInfo& b = reference[i];
            SCOPED_TRACE(testing::PrintToString(b.m_KeyName));
            EXPECT_EQ(b.m_KeyName, a.m_KeyName);
            EXPECT_EQ(b.m_ProductKey, a.m_ProductKey);
            EXPECT_EQ(b.m_AcadExe, a.m_AcadExe);
            EXPECT_EQ(b.m_Name, a.m_Name);
            EXPECT_EQ(b.m_ProductCode, a.m_ProductCode);
            EXPECT_EQ(b.m_SerialNumber, a.m_SerialNumber);
            EXPECT_EQ(b.m_State, a.m_State);
            ASSERT_EQ(b.m_Profiles.GetSize(), a.m_Profiles.GetSize());
            for (int k = 0; k < a.m_Profiles.GetSize(); ++k) {
                EXPECT_EQ(b.m_Profiles[k].m_Name, a.m_Profiles[k].m_Name);
                EXPECT_EQ(b.m_Profiles[k].m_MenuFile, a.m_Profiles[k].m_MenuFile);
                EXPECT_EQ(b.m_Profiles[k].m_IsPureAcadProfile, a.m_Profiles[k].m_IsPureAcadProfile);
                EXPECT_EQ(b.m_Profiles[k].m_State, a.m_Profiles[k].m_State);
            }
        }
    }
    // The machines are not all empty: there was something to compare.
    EXPECT_GT(installations, 20);
    // The twelve seeds write 96 products with at most five profiles each, so the limit of 20
    // leaves room for those that are refused.
    EXPECT_GT(profiles, 20);
}

}  // namespace
}  // namespace vek

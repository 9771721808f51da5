/*
 * Checks how AutoCAD folders are looked up for a release and handed back through caller buffers of
 * 260 characters. Each test writes products under the R23.1 key, with Acad.exe in a temporary
 * folder, calls a lookup and compares the return value and the buffers. The forms that take a year
 * leave a buffer without a result as it was. The forms with the year in their name empty it or,
 * for roamable folders, can leave the installation folder in it.
 */
#include "acad/AcadDirs.h"

#include "acadkeys/AcadKeys.h"
#include "acad/Releases.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

namespace vek {
namespace {

constexpr wchar_t kRelease[] = L"SOFTWARE\\Autodesk\\AutoCAD\\R23.1\\";

class AcadDirs : public test::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // The selected release outlasts a call, and a test may end on another one (the first test
        // ends on 2016), so each test starts from 2020 again.
        SelectReleaseByYear(2020);
    }
    // An installation with a folder holding Acad.exe, as both release detection and the
    // installation model read it.
    std::wstring Install(const wchar_t* key, const wchar_t* name)
    {
        // Takes the four characters after "ACAD-", so ACAD-3001:409 gives the folder 3001; the
        // colon of the full key is not allowed in a Windows file name. Keys with the same four
        // characters would share a folder.
        const std::wstring folder = m_Dir.File(std::wstring(key).substr(5, 4));
        ::CreateDirectoryW(folder.c_str(), nullptr);
        test::WriteBytes(folder + L"\\Acad.exe", "");
        const std::wstring k = std::wstring(kRelease) + key;
        PutString(HKEY_LOCAL_MACHINE, k, L"ProductName", name);
        PutString(HKEY_LOCAL_MACHINE, k, L"LocaleID", L"409");
        PutString(HKEY_LOCAL_MACHINE, k, L"AcadLocation", folder);
        PutString(HKEY_LOCAL_MACHINE, k, L"Location", folder);
        PutString(HKEY_LOCAL_MACHINE, k, L"UPIRELEASE", L"2020");
        return folder;
    }
    // Holds 300 characters where the calls may use 260, so an overrun of up to 40 characters lands
    // in the marked tail and shows in Sentinels().
    struct Buffers {
        wchar_t b[5][300];
        Buffers()
        {
            for (auto& x : b) {
                // The fill has to come first: the text then replaces 12 characters, its terminator
                // included, and the marker stays in the rest.
                std::wmemset(x, 0xBDBD, 300);
                std::wcscpy(x, L"(untouched)");
            }
        }
        bool Sentinels() const
        {
            for (const auto& x : b)
                for (int i = 260; i < 300; ++i)
                    if (x[i] != wchar_t(0xBDBD))
                        return false;
            return true;
        }
    };
    test::TempDir m_Dir;
};

// Two plain AutoCAD products compete for b[1], and the one under the later key, 3002, is expected
// there. The LT product shows up in no buffer.
TEST_F(AcadDirs, FoldersByFlavourTheLastOfEachWinning)
{
    Install(L"ACAD-3001:409", L"AutoCAD 2020 - English");
    const std::wstring second = Install(L"ACAD-3002:409", L"AutoCAD 2020 - Deutsch");
    const std::wstring aca = Install(L"ACAD-3004:407", L"AutoCAD Architecture 2020");
    const std::wstring elec = Install(L"ACAD-3007:409", L"AutoCAD Electrical 2020");
    Install(L"ACAD-3008:409", L"AutoCAD LT 2020");
    // Selects a release other than the one asked for: with 2020 still selected, a lookup that did
    // not restore the working release would go unnoticed.
    SelectReleaseByYear(2016);
    Buffers out;
    EXPECT_EQ(1, GetAcadDirs(2023, out.b[0], out.b[1], out.b[2], out.b[3], out.b[4]));  // 2023 counts as 2020
    EXPECT_EQ(L"R20.1", GetWorkingRelease()) << "the working release is restored";
    EXPECT_STREQ(L"(untouched)", out.b[0]);
    EXPECT_EQ(second, std::wstring(out.b[1]));
    EXPECT_EQ(aca, std::wstring(out.b[2]));
    EXPECT_EQ(elec, std::wstring(out.b[3]));
    EXPECT_STREQ(L"(untouched)", out.b[4]);
    EXPECT_TRUE(out.Sentinels());
    // With no buffer to fill the answer is 0, although five products are installed.
    EXPECT_EQ(0, GetAcadDirs(2020, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(AcadDirs, RoamableFoldersUpToTheBufferAndNoFurther)
{
    Install(L"ACAD-3001:409", L"AutoCAD 2020 - English");
    Install(L"ACAD-3004:407", L"AutoCAD Architecture 2020");
    Install(L"ACAD-3007:409", L"AutoCAD Electrical 2020");
    const std::wstring long200 = L"C:\\" + std::wstring(197, L'r');  // beyond 129 characters, still readable
    // Stored with 201 characters and expected back with 200: the closing backslash is dropped.
    PutString(HKEY_CURRENT_USER, std::wstring(kRelease) + L"ACAD-3001:409", L"RoamableRootFolder", long200 + L"\\");
    PutString(HKEY_CURRENT_USER, std::wstring(kRelease) + L"ACAD-3004:407", L"RoamableRootFolder",
              L"C:\\" + std::wstring(257, L'x'));  // 260 characters: does not fit with its terminator
    Buffers out;
    // One folder delivered is enough for 1, although the Architecture folder is too long and
    // Electrical has no value.
    EXPECT_EQ(1, GetAcadRoamableDirs(2020, out.b[0], out.b[1], out.b[2], out.b[3], out.b[4]));
    EXPECT_EQ(long200, std::wstring(out.b[1]));
    EXPECT_STREQ(L"(untouched)", out.b[2]);
    EXPECT_STREQ(L"(untouched)", out.b[3]) << "no value, buffer untouched";
    EXPECT_TRUE(out.Sentinels());
}

TEST_F(AcadDirs, YearInNameFormsAskReleaseDetection)
{
    const std::wstring folder = Install(L"ACAD-3001:409", L"AutoCAD 2020 - English");
    PutString(HKEY_CURRENT_USER, std::wstring(kRelease) + L"ACAD-3001:409", L"RoamableRootFolder", L"C:\\Roaming\\");
    Buffers out;
    EXPECT_EQ(1, GetAcadDirs2020(out.b[0], out.b[1], out.b[2]));
    // Unlike GetAcadDirs, this form empties a buffer it has no folder for, so even the
    // "(untouched)" text is gone.
    EXPECT_STREQ(L"", out.b[0]);
    EXPECT_EQ(folder, std::wstring(out.b[1]));
    EXPECT_STREQ(L"", out.b[2]);
    EXPECT_EQ(0, GetAcadDirs2019(out.b[0], out.b[1], out.b[2]));
    EXPECT_EQ(0, GetAcadDirs2020(nullptr, nullptr, nullptr));

    Buffers roam;
    // The buffer is input as well: the request is in it before the call, and the folder then
    // overwrites it.
    std::wcscpy(roam.b[1], L"nonpureacads=false");
    EXPECT_EQ(1, GetAcadRoamableDirs2020(roam.b[0], roam.b[1], nullptr));
    EXPECT_STREQ(L"C:\\Roaming", roam.b[1]);
    EXPECT_TRUE(roam.Sentinels());
    // Without the value the installation folder stays and does not count.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Autodesk");
    Buffers none;
    // A caller has to go by the return value here: b[1] holds a folder, but it is the
    // installation's, so the result is 0.
    EXPECT_EQ(0, GetAcadRoamableDirs2020(nullptr, none.b[1], nullptr));
    EXPECT_EQ(folder, std::wstring(none.b[1]));
}

// An installation folder of a given length: nested folders below the temporary one, Acad.exe in
// the last.
std::wstring DeepFolder(const std::wstring& base, std::size_t length)
{
    std::wstring folder = base;
    while (folder.size() < length) {
        // The backslash takes one character of what is left, hence the 1. From a base of 50 to 259
        // the lengths run 111, 172, 233, and the last step is 259 - 233 - 1 = 25. A step of 0
        // becomes 1 because a folder name cannot be empty; the caller checks the length reached.
        const std::size_t step = std::min<std::size_t>(60, length - folder.size() - 1);
        folder += L'\\' + std::wstring(step == 0 ? 1 : step, L'd');
        ::CreateDirectoryW(folder.c_str(), nullptr);
    }
    test::WriteBytes(folder + L"\\Acad.exe", "");
    return folder;
}

TEST_F(AcadDirs, AFolderThatDoesNotFitTheBufferCountsAsMissing)
{
    struct Case {
        std::size_t length;
        bool fits;
    };
    // With its terminator a folder of 259 characters fills the 260 exactly, and one of 260 would
    // need 261. The 312 is longer than even the 300 characters of Buffers.
    for (const Case c : {Case{259, true}, Case{260, false}, Case{312, false}}) {
        SCOPED_TRACE(c.length);
        test::TempDir dir;
        const std::wstring folder = DeepFolder(dir.Path(), c.length);
        ASSERT_EQ(c.length, folder.size());
        const std::wstring k = std::wstring(kRelease) + L"ACAD-3001:409";
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Autodesk");
        PutString(HKEY_LOCAL_MACHINE, k, L"ProductName", L"AutoCAD 2020 - English");
        PutString(HKEY_LOCAL_MACHINE, k, L"LocaleID", L"409");
        // Neither Location nor UPIRELEASE is written here, so the case that fits also shows that
        // AcadLocation is enough to find the folder.
        PutString(HKEY_LOCAL_MACHINE, k, L"AcadLocation", folder);
        Buffers out;
        EXPECT_EQ(c.fits ? 1 : 0, GetAcadDirs(2020, out.b[0], out.b[1], out.b[2], out.b[3], out.b[4]));
        EXPECT_EQ(c.fits ? folder : std::wstring(L"(untouched)"), std::wstring(out.b[1]));
        EXPECT_TRUE(out.Sentinels());
    }
}

// The filter request is looked for in the caller's 260 characters and no further: a buffer
// without a terminator that ends where readable memory ends is no fault.
TEST_F(AcadDirs, TheFilterRequestIsReadWithinTheBuffer)
{
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    const std::size_t page = info.dwPageSize;
    auto* block = static_cast<char*>(::VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(nullptr, block);
    DWORD old = 0;
    ASSERT_TRUE(::VirtualProtect(block + page, page, PAGE_NOACCESS, &old));
    // Puts the 260 characters (520 bytes) right before the page boundary: reading index 260 would
    // touch the protected page and fault.
    auto* buffer = reinterpret_cast<wchar_t*>(block + page) - 260;
    std::wmemset(buffer, L'x', 260);
    Install(L"ACAD-3001:409", L"AutoCAD 2020 - English");
    EXPECT_EQ(1, GetAcadDirs2020(nullptr, buffer, nullptr));
    // Filled again because the call before wrote a folder with its terminator, which would give
    // the next search an early end.
    std::wmemset(buffer, L'x', 260);
    // The answer is 0 because the product has no RoamableRootFolder value, not because of the
    // missing terminator.
    EXPECT_EQ(0, GetAcadRoamableDirs2020(nullptr, buffer, nullptr));
    ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace
}  // namespace vek

#include "acad/Cuix.h"

#include "platform/Handle.h"
#include "tests/support/FileHolder.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwctype>
#include <thread>

namespace vek {
namespace {

using test::MakeZip;
using test::ZipPart;

// Two names come out of this. The WorkspaceConfig name is not a workspace, the workspace without a
// Name is left out, and "vek zeichnen" equals the first name but for case. The first workspace
// gives T1 and T2: its menu group matches in either case, and Show="false" does not exclude a tab.
const std::string kWorkspaces =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<WorkspaceRoot>"
    "<WorkspaceConfig><Name>Config Name</Name></WorkspaceConfig>"
    "<Workspace><Name>Vek Zeichnen</Name><WSRibbonRoot>"
    "<WSRibbonTabSourceReference MenuGroup=\"_VekTessary\" TabId=\"T1\"/>"
    "<WSRibbonTabSourceReference MenuGroup=\"ACAD\" TabId=\"Home\"/>"
    "<WSRibbonTabSourceReference MenuGroup=\"_vektessary\" TabId=\"T2\" Show=\"false\"/>"
    "</WSRibbonRoot></Workspace>"
    "<Workspace><Name>Zeichnen und Beschriftung</Name><WSRibbonRoot>"
    "<WSRibbonTabSourceReference MenuGroup=\"_VekTessary\"/>"
    "</WSRibbonRoot></Workspace>"
    "<Workspace><WSRibbonRoot/></Workspace>"
    "<Workspace><Name>vek zeichnen</Name></Workspace>"
    "</WorkspaceRoot>";

// Korean and Chinese names, no declaration.
const std::string kAsian =
    "<WorkspaceRoot><Workspace><Name>\xED\x95\x9C\xEA\xB5\xAD</Name></Workspace>"
    "<Workspace><Name>\xE4\xB8\xAD\xE6\x96\x87</Name></Workspace></WorkspaceRoot>";

// Yields two files: the upper-case ACETMAIN.CUIX is a duplicate of the line before it, and Other
// is no partial menu. The results are sorted, so acetmain.cuix comes before the path that starts
// with C.
const std::string kHeader =
    "<CustSection><Header><CommonConfiguration><CommonItems>"
    "<PartialMenuFile>C:\\Program Files (x86)\\Vekto\\b menu.cuix</PartialMenuFile>"
    "<PartialMenuFile>acetmain.cuix</PartialMenuFile>"
    "<PartialMenuFile>ACETMAIN.CUIX</PartialMenuFile>"
    "<Other>x</Other>"
    "</CommonItems></CommonConfiguration></Header></CustSection>";

using ExtractFn = int (*)(std::intptr_t, const wchar_t*, wchar_t*);
using OpenFn = std::intptr_t (*)(const wchar_t*);

// Extracts a part through the module's table; the path it wrote, or empty on failure.
std::wstring ExtractPart(ExportsTable table, std::intptr_t handle, const wchar_t* part)
{
    // The function takes no buffer length, so these 260 characters have to hold whatever path it
    // writes. The buffer starts out non-empty, and the return value alone decides whether its
    // content counts.
    wchar_t path[260] = L"x";
    const int ok = reinterpret_cast<ExtractFn>(table[6])(handle, part, path);
    return ok ? std::wstring(path) : std::wstring();
}

// Cuts at the last backslash, so C:\t\part0.xml gives C:\t. A path without one comes back whole.
std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

bool FolderExists(const std::wstring& path)
{
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it must be ruled out
    // before that bit is tested. A plain file of this name gives false.
    const DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Loads the module by its full path before a test body runs. The first lookup of its table is
// final for the process, so a test that asked for the table earlier would leave all later ones
// without it.
class Cuix : public ::testing::Test {
protected:
    void SetUp() override
    {
        // S_FALSE, for a thread that is initialised already, passes as success too, and it needs
        // its own CoUninitialize just the same.
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        m_Menpack.Reset(::LoadLibraryW(test::BuildFile(L"companions\\menpack\\menpack.dll").c_str()));
        ASSERT_TRUE(m_Menpack);
    }
    void TearDown() override { ::CoUninitialize(); }

    // The cache remembers packages by path, so a test that writes several gives each its own name.
    // Otherwise a later file would be answered with the handle of an earlier one.
    std::wstring Package(const std::wstring& name, const std::vector<ZipPart>& parts)
    {
        const std::wstring path = m_Dir.File(name);
        test::WriteBytes(path, MakeZip(parts));
        return path;
    }
    // Counts attempts, failed ones included, and is not reset between tests.
    static int Opens() { return reinterpret_cast<int (*)()>(GetMenpackExports()[19])(); }
    // A package opened through the module, owned by the file (closed with it), outside the cache.
    static void OpenOwned(_CCuixFile& file, const std::wstring& path)
    {
        // Clearing m_IsBorrowed is what makes the file close the handle when it is destroyed. The
        // handle may be 0 here, so callers check it before use.
        file.m_Path = path;
        file.m_Handle = reinterpret_cast<OpenFn>(GetMenpackExports()[1])(path.c_str());
        file.m_IsBorrowed = 0;
    }

    test::TempDir m_Dir;
    CModule m_Menpack;
};

TEST_F(Cuix, WorkspaceNamesTabsAndPartialMenus)
{
    // The third field of a part chooses between deflated and stored. Header.cui is stored and
    // WorkspaceRoot.cui is deflated by default, so both ways of unpacking are used.
    const std::wstring path = Package(L"ACAD.CUIX", {{"Header.cui", kHeader, false}, {"WorkspaceRoot.cui", kWorkspaces}});
    _CReadOnlyCuixFile file(path.c_str());
    ASSERT_NE(0, file.m_Handle);
    CStringArray names;
    EXPECT_EQ(1, GetWorkspaceNames(file, names));
    EXPECT_EQ((std::vector<std::wstring>{L"Vek Zeichnen", L"Zeichnen und Beschriftung"}), names.Items());

    CStringArray tabs;
    // A null name leaves the choice to the function, which takes "Vek Zeichnen" here.
    EXPECT_EQ(1, GetWorkspaceTabIds(file, tabs, nullptr));
    EXPECT_EQ((std::vector<std::wstring>{L"T1", L"T2"}), tabs.Items());
    // The one reference in this workspace has no TabId. It still counts as a tab with an empty id,
    // so the result is 1 with one empty string, unlike the 0 for a name that does not exist.
    EXPECT_EQ(1, GetWorkspaceTabIds(file, tabs, L"zeichnen und beschriftung"));
    EXPECT_EQ((std::vector<std::wstring>{L""}), tabs.Items());
    EXPECT_EQ(0, GetWorkspaceTabIds(file, tabs, L"No such"));

    CStringArray partials;
    EXPECT_EQ(1, GetPartialMenuFiles(file, partials));
    EXPECT_EQ((std::vector<std::wstring>{L"acetmain.cuix", L"C:\\Program Files (x86)\\Vekto\\b menu.cuix"}),
              partials.Items());

    const std::wstring asian = Package(L"asian.cuix", {{"WorkspaceRoot.cui", kAsian}});
    _CReadOnlyCuixFile other(asian.c_str());
    // The array still holds the two German names from above; the exact comparison shows that a
    // call replaces the contents and does not append.
    EXPECT_EQ(1, GetWorkspaceNames(other, names));
    // In the system's order Hangul comes before the ideographs.
    EXPECT_EQ((std::vector<std::wstring>{L"\ud55c\uad6d", L"\u4e2d\u6587"}), names.Items());
    EXPECT_EQ(0, GetPartialMenuFiles(other, partials)) << "no Header.cui in this package";
}

// The first root is empty and the second would give "a". With two of them the answer is 0, and
// neither is picked.
TEST_F(Cuix, TwoWorkspaceRootsYieldNothing)
{
    const std::wstring path =
        Package(L"two.cuix", {{"WorkspaceRoot.cui", "<X><WorkspaceRoot/><WorkspaceRoot><Workspace><Name>a</Name></Workspace>"
                                                   "</WorkspaceRoot></X>"}});
    _CReadOnlyCuixFile file(path.c_str());
    CStringArray names;
    EXPECT_EQ(0, GetWorkspaceNames(file, names));
}

TEST_F(Cuix, TheCacheOpensEachPathOnceAndKeepsFailures)
{
    const std::wstring path = Package(L"menu.cuix", {{"WorkspaceRoot.cui", kWorkspaces}});
    const int before = Opens();
    std::intptr_t handle = 0;
    {
        // Two borrowers of one entry. Their destruction at the end of this block must leave the
        // package open, because the cache owns the handle.
        _CReadOnlyCuixFile a(path.c_str());
        _CReadOnlyCuixFile b(path.c_str());
        EXPECT_EQ(a.m_Handle, b.m_Handle);
        EXPECT_EQ(1, a.m_IsBorrowed);
        handle = a.m_Handle;
    }
    _CReadOnlyCuixFile c(path.c_str());
    EXPECT_EQ(handle, c.m_Handle) << "destroying borrowers closed the package";
    CStringArray names;
    // An equal handle value would not prove that the package is still open; a successful read
    // does.
    EXPECT_EQ(1, GetWorkspaceNames(c, names));
    EXPECT_EQ(before + 1, Opens());

    const std::wstring missing = m_Dir.File(L"missing.cuix");
    _CReadOnlyCuixFile m1(missing.c_str());
    _CReadOnlyCuixFile m2(missing.c_str());
    EXPECT_EQ(0, m1.m_Handle);
    // Two file objects for the missing path add one to the count: the cache keeps the 0 as it
    // keeps a good handle.
    EXPECT_EQ(before + 2, Opens()) << "a failed open is not retried";
    // Another spelling of the path is another entry.
    std::wstring upper = path;
    // Windows opens the same file under the upper-case path, but the cache compares paths with
    // their case. That makes the third open since the start of the test.
    for (wchar_t& ch : upper)
        ch = static_cast<wchar_t>(std::towupper(ch));
    _CReadOnlyCuixFile u(upper.c_str());
    EXPECT_EQ(before + 3, Opens());
    _CReadOnlyCuixFile none(nullptr);
    EXPECT_EQ(0, none.m_Handle);
}

TEST_F(Cuix, TwoThreadsOpeningOneNewPath)
{
    const std::wstring path = Package(L"shared.cuix", {{"WorkspaceRoot.cui", kWorkspaces}});
    const int before = Opens();
    std::intptr_t h1 = 0, h2 = 0;
    // The threads only open the package and parse nothing, so they need no COM. Each file object
    // is gone when its thread ends, yet the handles can be compared afterwards because the cache
    // keeps the package.
    std::thread t1([&] { _CReadOnlyCuixFile f(path.c_str()); h1 = f.m_Handle; });
    std::thread t2([&] { _CReadOnlyCuixFile f(path.c_str()); h2 = f.m_Handle; });
    t1.join();
    t2.join();
    EXPECT_NE(0, h1);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(before + 1, Opens());
}

// Separates two stages at which a package can fail: in some cases the archive itself does not
// open, in others it opens and only its part is turned down. The workspace read must give 0 either
// way.
TEST_F(Cuix, DamagedAndHostilePackages)
{
    std::string good = MakeZip({{"WorkspaceRoot.cui", kWorkspaces}});
    // Stored and not deflated, so that the byte changed below is a character of the document and
    // not of a compressed stream.
    std::string badCrc = MakeZip({{"WorkspaceRoot.cui", kWorkspaces, false}});
    // Index 67: 30 bytes of local header, 17 for "WorkspaceRoot.cui", then 20 into the text, which
    // is the first letter of "encoding". The check sum recorded in the archive stays that of the
    // unchanged text.
    badCrc[30 + 17 + 20] ^= 0x55;  // a byte of the stored data, after the header and the name
    // A zip has its directory at the end, so the first half alone cannot be opened.
    std::string truncated = good.substr(0, good.size() / 2);
    std::string deep;  // one deeper than the bound, under the root
    // With WorkspaceRoot around them, these 256 elements make 257 levels. The case puts a good
    // workspace "a" ahead of them, so a reader that ignored the depth would return a name.
    for (int i = 0; i < 256; ++i)
        deep = "<a>" + deep + "</a>";
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;
    };
    const Case cases[] = {
        {"not a zip", "<WorkspaceRoot/>", false},
        {"truncated", truncated, false},
        {"empty", "", false},
        {"data that disagrees with its check sum", badCrc, true},
        {"a part named with ..", MakeZip({{"../WorkspaceRoot.cui", kWorkspaces}}), true},
        {"an absolute part name", MakeZip({{"/WorkspaceRoot.cui", kWorkspaces}}), true},
        {"a declaration whose version the DOM overruns on",
         MakeZip({{"WorkspaceRoot.cui", "<?xml version=\"1." + std::string(42, '0') +
                                            "\"?><WorkspaceRoot><Workspace><Name>a</Name></Workspace></WorkspaceRoot>"}}),
         true},
        {"elements nested past the bound",
         MakeZip({{"WorkspaceRoot.cui", "<WorkspaceRoot><Workspace><Name>a</Name></Workspace>" + deep + "</WorkspaceRoot>"}}),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The loop variable has to stay a reference: its address less the start of the array is
        // the case number, and that number gives each case its own path and so its own cache
        // entry.
        const std::wstring path = m_Dir.File(L"bad" + std::to_wstring(&c - cases) + L".cuix");
        test::WriteBytes(path, c.bytes);
        _CReadOnlyCuixFile file(path.c_str());
        EXPECT_EQ(c.opens, file.m_Handle != 0);
        CStringArray names;
        EXPECT_EQ(0, GetWorkspaceNames(file, names));
    }
}

// Both the unpacked size and how far a part was compressed matter. 17 MiB are refused even when
// stored. 3 MiB are refused when they are blanks that deflate to almost nothing, but accepted when
// they barely shrink, and a million deflated blanks are still accepted.
TEST_F(Cuix, WhatOnePartMayCostIsBounded)
{
    const std::string names = "<WorkspaceRoot><Workspace><Name>a</Name></Workspace></WorkspaceRoot>";
    // A fixed seed makes the bytes the same on each run. The unsigned multiplication wraps, and
    // the top eight bits are taken because the low bits of such a generator repeat after short
    // periods. The result need not be valid XML, since only extraction is checked here.
    std::string random;
    unsigned x = 7;
    while (random.size() < 3 * 1024 * 1024) {
        x = x * 1103515245u + 12345u;
        random += static_cast<char>(x >> 24);
    }
    struct Case {
        const char* what;
        std::vector<ZipPart> parts;
        bool extracts;
    };
    const Case cases[] = {
        // A 61 KB package whose part inflates to 60 MB.
        {"60 MB of zeros", {{"WorkspaceRoot.cui", std::string(60'000'000, '\0')}}, false},
        {"a root and 64 MiB of blanks", {{"WorkspaceRoot.cui", "<WorkspaceRoot/>" + std::string(64u << 20, ' ')}}, false},
        {"a workspace and 60 MB of blanks", {{"WorkspaceRoot.cui", names + std::string(60'000'000, ' ')}}, false},
        {"a workspace and 17 MiB stored", {{"WorkspaceRoot.cui", names + std::string(17u << 20, ' '), false}}, false},
        {"a workspace and 3 MiB of blanks deflated", {{"WorkspaceRoot.cui", names + std::string(3u << 20, ' ')}}, false},
        {"a workspace and 3 MiB that do not compress", {{"WorkspaceRoot.cui", names + "<!--" + random + "-->"}}, true},
        {"a workspace and 1,000,000 blanks deflated", {{"WorkspaceRoot.cui", names + std::string(1000000, ' ')}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = Package(L"big" + std::to_wstring(&c - cases) + L".cuix", c.parts);
        _CCuixFile file;
        // Opened outside the cache, so each package is closed at the end of its round and does not
        // stay open for the rest of the process.
        OpenOwned(file, path);
        // The open has to succeed even for the refused cases: the limits apply when a part is
        // extracted.
        ASSERT_NE(0, file.m_Handle);
        EXPECT_EQ(c.extracts, !ExtractPart(GetMenpackExports(), file.m_Handle, L"WorkspaceRoot.cui").empty());
    }
}

TEST_F(Cuix, ArchivesLargerThanTheLimitAreNotRead)
{
    const std::wstring path = m_Dir.File(L"huge.cuix");
    {
        // Opened without sharing, so this block must end and close the handle before the module
        // tries the path. Otherwise a sharing violation would give the 0 expected below.
        CKernelHandle f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(f);
        LARGE_INTEGER end;
        // 600 MiB, or 629,145,600 bytes, reached by moving the end of the file without writing any
        // content.
        end.QuadPart = 600ll << 20;
        ASSERT_TRUE(::SetFilePointerEx(f.Get(), end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(f.Get()));
    }
    _CCuixFile file;
    OpenOwned(file, path);
    EXPECT_EQ(0, file.m_Handle);
}

TEST_F(Cuix, EmptyPartsAndDuplicateNames)
{
    struct Case {
        const char* what;
        std::vector<ZipPart> parts;
        bool extracts;
    };
    const Case cases[] = {
        {"an empty stored part", {{"WorkspaceRoot.cui", "", false}}, true},
        {"an empty deflated part", {{"WorkspaceRoot.cui", "", true}}, true},
        // Which of two parts of one name a reader means is not known: neither is given.
        {"two parts of one name", {{"WorkspaceRoot.cui", kWorkspaces}, {"WorkspaceRoot.cui", kAsian}}, false},
        {"two parts whose names differ in case", {{"WorkspaceRoot.cui", kWorkspaces}, {"WORKSPACEROOT.CUI", kAsian}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = Package(L"parts" + std::to_wstring(&c - cases) + L".cuix", c.parts);
        _CCuixFile file;
        OpenOwned(file, path);
        ASSERT_NE(0, file.m_Handle);
        const std::wstring part = ExtractPart(GetMenpackExports(), file.m_Handle, L"WorkspaceRoot.cui");
        EXPECT_EQ(c.extracts, !part.empty());
        if (!part.empty()) {
            EXPECT_EQ("", test::ReadBytes(part));
        }
        CStringArray names;
        EXPECT_EQ(0, GetWorkspaceNames(file, names)) << "an empty part is no document";
    }
}

TEST_F(Cuix, APartIsWrittenOnceAndItsFolderGoesWithThePackage)
{
    const std::wstring path = Package(L"once.cuix", {{"WorkspaceRoot.cui", kWorkspaces}, {"Header.cui", kHeader}});
    // Declared outside the block because it is needed after the file object, and the package with
    // it, is gone.
    std::wstring folder;
    {
        _CCuixFile file;
        OpenOwned(file, path);
        ASSERT_NE(0, file.m_Handle);
        const std::wstring first = ExtractPart(GetMenpackExports(), file.m_Handle, L"WorkspaceRoot.cui");
        ASSERT_FALSE(first.empty());
        folder = FolderOf(first);
        for (int i = 0; i < 20; ++i) {
            // Another spelling of the part's name must lead to the file that is there already, and
            // the workspace read in the same round must not add a file either. After 20 rounds the
            // folder holds two files, one for each part.
            EXPECT_EQ(first, ExtractPart(GetMenpackExports(), file.m_Handle, L"workspaceroot.cui"));
            EXPECT_NE(first, ExtractPart(GetMenpackExports(), file.m_Handle, L"Header.cui"));
            CStringArray names;
            EXPECT_EQ(1, GetWorkspaceNames(file, names));
        }
        EXPECT_EQ(2u, test::FilesIn(folder).size());
        // A file that was removed meanwhile is written again.
        ASSERT_TRUE(::DeleteFileW(first.c_str()));
        // The part returns under the same path, so a path handed out earlier becomes valid again.
        EXPECT_EQ(first, ExtractPart(GetMenpackExports(), file.m_Handle, L"WorkspaceRoot.cui"));
        EXPECT_EQ(kWorkspaces, test::ReadBytes(first));
    }
    EXPECT_FALSE(FolderExists(folder)) << "closing the package removes its folder";
}

TEST_F(Cuix, WorkFoldersOfProcessesThatNoLongerRunAreRemoved)
{
    // A temporary folder of the test's own: test programs that run meanwhile start the module
    // too, and each start clears the stale folders of the shared one.
    const std::wstring base = m_Dir.File(L"temp") + L"\\";
    ASSERT_TRUE(::CreateDirectoryW(m_Dir.File(L"temp").c_str(), nullptr));
    // Points both variables at the test's folder, because Windows looks at TMP before TEMP when
    // asked for the temporary path. The members are initialised before the constructor's body
    // runs, so they hold the old values, and the destructor restores them even when an ASSERT
    // leaves the test early.
    struct TempVariables {
        std::wstring tmp, temp;
        static std::wstring Get(const wchar_t* name)
        {
            wchar_t value[MAX_PATH + 1];
            const DWORD n = ::GetEnvironmentVariableW(name, value, MAX_PATH + 1);
            // An unset variable gives 0 and so an empty string, which the destructor turns back
            // into an unset variable by passing null.
            return n > 0 && n <= MAX_PATH ? std::wstring(value, n) : std::wstring();
        }
        explicit TempVariables(const std::wstring& folder) : tmp(Get(L"TMP")), temp(Get(L"TEMP"))
        {
            ::SetEnvironmentVariableW(L"TMP", folder.c_str());
            ::SetEnvironmentVariableW(L"TEMP", folder.c_str());
        }
        ~TempVariables()
        {
            ::SetEnvironmentVariableW(L"TMP", tmp.empty() ? nullptr : tmp.c_str());
            ::SetEnvironmentVariableW(L"TEMP", temp.empty() ? nullptr : temp.c_str());
        }
    } variables(base);
    const std::wstring self = std::to_wstring(::GetCurrentProcessId());
    // 4000004 is no process here: Wine's ids are small and grow slowly.
    struct Folder {
        std::wstring name;
        std::vector<std::wstring> files;
        bool stays;
    };
    // A folder goes only when three things hold: its name is menpack_, a process id, an underscore
    // and a number; that process no longer runs; and it holds nothing but files named part, a
    // number and .xml. An empty folder meets the last condition as well. Each folder that stays
    // breaks one of them.
    const Folder folders[] = {
        {L"menpack_4000004_1", {L"part0.xml", L"part12.xml"}, false},
        {L"menpack_4000004_2", {}, false},
        {L"menpack_4000004_3", {L"part0.xml", L"notes.txt"}, true},  // not only ours: kept
        {L"menpack_" + self + L"_99999", {L"part0.xml"}, true},       // this process runs
        {L"menpack_4000004_x", {L"part0.xml"}, true},                 // not our naming
        {L"menpack_4000004", {L"part0.xml"}, true},
        {L"menpackx_4000004_1", {L"part0.xml"}, true},
    };
    for (const Folder& f : folders) {
        // Cleared first, since CreateDirectoryW fails for a folder that exists and the ASSERT
        // would end the test.
        test::RemoveTree(base + f.name);
        ASSERT_TRUE(::CreateDirectoryW((base + f.name).c_str(), nullptr));
        for (const std::wstring& file : f.files)
            test::WriteBytes(base + f.name + L"\\" + file, "<x/>");
    }
    // A fresh copy of the module starts as the module does in a new process.
    const std::wstring copy = m_Dir.File(L"menpack_fresh.dll");
    // Loading the same path again would only add a reference to the module that the fixture holds.
    // A file with another name is mapped separately, with static data of its own, so its first use
    // happens here.
    ASSERT_TRUE(::CopyFileW(test::BuildFile(L"companions\\menpack\\menpack.dll").c_str(), copy.c_str(), FALSE));
    {
        CModule fresh(::LoadLibraryW(copy.c_str()));
        ASSERT_TRUE(fresh);
        // Asked of the copy itself, because GetMenpackExports would answer with the table of the
        // module loaded first.
        ExportsTable table = CallExportsFunction(::GetProcAddress(fresh.Get(), "?GetExportsObject@@YA_JXZ"));
        ASSERT_NE(nullptr, table);
        // The part's content "b" is no XML, which does not matter: opening a package does not
        // parse its parts.
        std::intptr_t handle = reinterpret_cast<OpenFn>(table[1])(Package(L"any.cuix", {{"a", "b"}}).c_str());
        EXPECT_NE(0, handle);
        reinterpret_cast<void (*)(std::intptr_t*)>(table[2])(&handle);
    }
    for (const Folder& f : folders) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.stays, FolderExists(base + f.name));
        test::RemoveTree(base + f.name);
    }
}

TEST_F(Cuix, PartsWithDocumentTypesAreRefused)
{
    // Packages of a few hundred bytes whose part declares an entity that thousands of references
    // repeat, or one that names a local file.
    std::string blowUp = "<!DOCTYPE WorkspaceRoot [<!ENTITY a \"" + std::string(100, 'x') +
                         "\">]><WorkspaceRoot><Workspace><Name>";
    // 20,000 references to a 100-character entity would expand to 2,000,000 characters, from
    // 60,000 bytes that deflate to very little.
    for (int i = 0; i < 20000; ++i)
        blowUp += "&a;";
    blowUp += "</Name></Workspace></WorkspaceRoot>";
    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE WorkspaceRoot [<!ENTITY e SYSTEM \"file:///C:/windows/win.ini\">]>"
        "<WorkspaceRoot><Workspace><Name>W&e;</Name></Workspace></WorkspaceRoot>";
    // This entity is harmless, as it stands for "a.cuix" and nothing else. The part is refused all
    // the same, so the document type itself is the ground and not what it expands to.
    const std::string header = "<!DOCTYPE CustSection [<!ENTITY p \"a.cuix\">]><CustSection><Header><CommonConfiguration>"
                               "<CommonItems><PartialMenuFile>&p;</PartialMenuFile></CommonItems>"
                               "</CommonConfiguration></Header></CustSection>";
    struct Case {
        const char* what;
        std::string part;
    };
    const Case cases[] = {{"an entity blow-up", blowUp}, {"an external entity", external}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built here only to measure it: the assertion shows that the package is small, so a limit
        // on the archive's size would not catch it.
        const std::string zip = MakeZip({{"WorkspaceRoot.cui", c.part}, {"Header.cui", header}});
        EXPECT_LT(zip.size(), 1000u);
        const std::wstring path = Package(L"dtd" + std::to_wstring(&c - cases) + L".cuix",
                                          {{"WorkspaceRoot.cui", c.part}, {"Header.cui", header}});
        _CReadOnlyCuixFile file(path.c_str());
        ASSERT_NE(0, file.m_Handle);
        CStringArray names, tabs, partials;
        EXPECT_EQ(0, GetWorkspaceNames(file, names));
        EXPECT_EQ(0, GetWorkspaceTabIds(file, tabs, nullptr));
        EXPECT_EQ(0, GetPartialMenuFiles(file, partials));
        CWorkSpaces ws;
        EXPECT_EQ(0, ws.FillFromCuix(file));
        CXmlDocument doc;
        // The refusal happens when the part is loaded, and the document stays empty, so no caller
        // gets a half-read tree.
        EXPECT_EQ(0, LoadCuixPart(file, L"WorkspaceRoot.cui", doc));
        EXPECT_FALSE(doc);
    }
}

TEST_F(Cuix, EachPartOfAnOpenPackageIsReadOnce)
{
    // Through the cache, whose entry keeps what was read from the package. Both parts are read
    // once before their files are changed.
    const std::wstring path = Package(L"read-once.cuix", {{"WorkspaceRoot.cui", kWorkspaces}, {"Header.cui", kHeader}});
    _CReadOnlyCuixFile file(path.c_str());
    CStringArray names, partials;
    ASSERT_EQ(1, GetWorkspaceNames(file, names));
    ASSERT_EQ(1, GetPartialMenuFiles(file, partials));
    // The extracted files now say something else: the answers still come from the first reading.
    for (const wchar_t* part : {L"WorkspaceRoot.cui", L"Header.cui"})
        test::WriteBytes(ExtractPart(GetMenpackExports(), file.m_Handle, part), "<WorkspaceRoot/>");
    // Had any of these calls gone back to the file, it would have found an empty root and returned
    // 0.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(1, GetWorkspaceNames(file, names));
        EXPECT_EQ((std::vector<std::wstring>{L"Vek Zeichnen", L"Zeichnen und Beschriftung"}), names.Items());
        CStringArray tabs;
        EXPECT_EQ(1, GetWorkspaceTabIds(file, tabs, L"VEK ZEICHNEN"));
        EXPECT_EQ((std::vector<std::wstring>{L"T1", L"T2"}), tabs.Items());
        EXPECT_EQ(1, GetPartialMenuFiles(file, partials));
        EXPECT_EQ(2, partials.GetSize());
    }
    // LoadCuixPart itself still loads what the module extracted.
    CXmlDocument doc;
    // Succeeds with the replaced file, a bare root without workspaces, and so GetWorkspaceList
    // gives 0 below.
    EXPECT_EQ(1, LoadCuixPart(file, L"WorkspaceRoot.cui", doc));
    CArray<CXmlNode> nodes;
    EXPECT_EQ(0, GetWorkspaceList(doc, names, nodes));
}

TEST_F(Cuix, TabsComeFromTheFirstWorkspaceOfThatNameThatShowsAny)
{
    // Three workspaces share one name but for case. "Vek A" refers to a foreign menu group only
    // and is passed over, "VEK a" gives a2 and a3, and the search ends there, so a4 is not
    // reached. "Vek B" has a reference without a TabId, which counts as a tab with an empty id.
    const std::string root =
        "<WorkspaceRoot>"
        "<Workspace><Name>Vek A</Name><WSRibbonRoot><R MenuGroup=\"ACAD\" TabId=\"x\"/></WSRibbonRoot></Workspace>"
        "<Workspace><Name>b</Name><WSRibbonRoot><R MenuGroup=\"_VekTessary\" TabId=\"b1\"/></WSRibbonRoot></Workspace>"
        "<Workspace><Name>VEK a</Name><WSRibbonRoot><R MenuGroup=\"_VekTessary\" TabId=\"a2\"/>"
        "<R MenuGroup=\"_VekTessary\" TabId=\"a3\"/></WSRibbonRoot></Workspace>"
        "<Workspace><Name>vek a</Name><WSRibbonRoot><R MenuGroup=\"_VekTessary\" TabId=\"a4\"/></WSRibbonRoot></Workspace>"
        "<Other><Name>\xC3\x84rger</Name><WSRibbonRoot><R MenuGroup=\"_VekTessary\" TabId=\"o\"/></WSRibbonRoot></Other>"
        "<Workspace><Name>\xC3\xA4rger</Name></Workspace>"
        "<Workspace><Name>c</Name></Workspace>"
        "<Workspace><Name>Vek B</Name><WSRibbonRoot><R MenuGroup=\"_VekTessary\"/></WSRibbonRoot></Workspace>"
        "</WorkspaceRoot>";
    const std::wstring path = Package(L"first.cuix", {{"WorkspaceRoot.cui", root}});
    struct Case {
        const wchar_t* workspace;
        int result;
        std::vector<std::wstring> tabs;
    };
    // A given name must match in full: "B" finds "b" and not "Vek B", and "Vek" finds nothing. "c"
    // exists but shows no tab, which gives the same 0 as an unknown name.
    const Case cases[] = {
        {nullptr, 1, {L"a2", L"a3"}},   // the first "Vek " one that shows a tab
        {L"", 1, {L"a2", L"a3"}},
        {L"vek a", 1, {L"a2", L"a3"}},
        {L"B", 1, {L"b1"}},
        {L"\u00e4RGER", 1, {L"o"}},    // any child element, its name compared ordinally
        {L"vek b", 1, {L""}},
        {L"Vek", 0, {}},
        {L"c", 0, {}},
    };
    _CReadOnlyCuixFile cached(path.c_str());
    _CCuixFile own;
    OpenOwned(own, path);
    // The cast gives both list elements one pointer type, without which the list's type could not
    // be deduced. A cached and an owned package must answer alike.
    for (_CCuixFile* file : {static_cast<_CCuixFile*>(&cached), &own}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (file == &own ? "own " : "cached ")
                                              << (c.workspace ? test::WideToUtf8(c.workspace) : "(null)"));
            CStringArray tabs;
            EXPECT_EQ(c.result, GetWorkspaceTabIds(*file, tabs, c.workspace));
            EXPECT_EQ(c.tabs, tabs.Items());
        }
        CWorkSpaces ws;
        EXPECT_EQ(1, ws.FillFromCuix(*file));
        std::wstring listed;
        for (const CWorkSpace& w : ws)
            listed += w.m_Name + L"=" + std::to_wstring(w.m_State) + L";";
        // No product menu next to the own module: every workspace that shows a tab has state 1.
        EXPECT_EQ(L"b=1;c=0;Vek A=1;Vek B=1;\u00e4rger=1;", listed);
    }
}

TEST_F(Cuix, SixteenFirstUsersOfOnePackage)
{
    const std::wstring path = Package(L"sixteen.cuix", {{"WorkspaceRoot.cui", kWorkspaces}, {"Header.cui", kHeader}});
    const int before = Opens();
    // Manual reset and initially unset: one SetEvent then releases all 16 threads together, where
    // an automatic one would let a single thread through.
    CKernelHandle go(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(go);
    struct Seen {
        std::intptr_t handle = 0;
        // -1 marks a call that was not made, as distinct from the 0 of a call that failed.
        int names = -1, tabs = -1, partials = -1, filled = -1;
        std::vector<std::wstring> nameList, tabList;
    };
    // Sized before the threads start and not changed afterwards, as each thread writes through a
    // reference to its element.
    std::vector<Seen> seen(16);
    std::vector<std::thread> threads;
    for (Seen& s : seen) {
        threads.emplace_back([&] {
            ::WaitForSingleObject(go.Get(), INFINITE);
            // COM is initialised per thread. The block that follows makes the file, the arrays and
            // the workspaces go before CoUninitialize is called.
            const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            {
                _CReadOnlyCuixFile file(path.c_str());
                s.handle = file.m_Handle;
                CStringArray names, tabs, partials;
                s.names = GetWorkspaceNames(file, names);
                s.tabs = GetWorkspaceTabIds(file, tabs, nullptr);
                s.partials = GetPartialMenuFiles(file, partials);
                CWorkSpaces ws;
                s.filled = ws.FillFromCuix(file);
                s.nameList = names.Items();
                s.tabList = tabs.Items();
            }
            if (SUCCEEDED(com))
                ::CoUninitialize();
        });
    }
    ::SetEvent(go.Get());
    // All threads must have ended before the results are read, since nothing else guards them.
    for (std::thread& t : threads)
        t.join();
    for (const Seen& s : seen) {
        SCOPED_TRACE(&s - seen.data());
        EXPECT_NE(0, s.handle);
        EXPECT_EQ(seen[0].handle, s.handle);
        EXPECT_EQ(1, s.names);
        EXPECT_EQ(1, s.tabs);
        EXPECT_EQ(1, s.partials);
        EXPECT_EQ(1, s.filled);
        EXPECT_EQ((std::vector<std::wstring>{L"Vek Zeichnen", L"Zeichnen und Beschriftung"}), s.nameList);
        EXPECT_EQ((std::vector<std::wstring>{L"T1", L"T2"}), s.tabList);
    }
    EXPECT_EQ(before + 1, Opens());
    // The handle can still be used although the file objects that borrowed it are gone. The count
    // below shows that no thread extracted a second copy of a part.
    const std::wstring part = ExtractPart(GetMenpackExports(), seen[0].handle, L"WorkspaceRoot.cui");
    EXPECT_EQ(2u, test::FilesIn(FolderOf(part)).size()) << "one file for each part";
}

// Runs in a process of its own (started by the test below), which then ends normally.
TEST_F(Cuix, DISABLED_OpensAPackageAndEnds)
{
    // Left open on purpose: the package stays in the cache when the test ends, so only the end of
    // the process can close it.
    const std::wstring path = Package(L"left-open.cuix", {{"WorkspaceRoot.cui", kWorkspaces}});
    _CReadOnlyCuixFile file(path.c_str());
    CStringArray names;
    ASSERT_EQ(1, GetWorkspaceNames(file, names));
    const std::wstring part = ExtractPart(GetMenpackExports(), file.m_Handle, L"WorkspaceRoot.cui");
    // The parent test looks for this prefix among the test framework's own output. The folder is
    // printed while it still exists.
    std::printf("folder=%s\n", test::WideToUtf8(FolderOf(part)).c_str());
}

TEST_F(Cuix, TheCacheClosesItsPackagesWhenItGoes)
{
    // The cache goes at process end, as it goes when a module that carries it is unloaded.
    wchar_t self[MAX_PATH];
    const std::wstring program(self, ::GetModuleFileNameW(nullptr, self, MAX_PATH));
    // Disabled tests are skipped even when the filter names them, so the first option is needed as
    // well.
    const test::ProcessResult r =
        test::RunProcess(program, {L"--gtest_also_run_disabled_tests", L"--gtest_filter=Cuix.DISABLED_OpensAPackageAndEnds"});
    ASSERT_EQ(0u, r.exitCode) << test::WideToUtf8(r.out);
    std::wstring folder;
    // rfind with position 0 tests whether the line starts with the prefix, and 7 is the length of
    // "folder=".
    for (const std::wstring& line : test::Lines(r.out))
        if (line.rfind(L"folder=", 0) == 0)
            folder = line.substr(7);
    // FolderExists is false for an empty path too, so a child that printed nothing would otherwise
    // pass the last check.
    ASSERT_FALSE(folder.empty()) << test::WideToUtf8(r.out);
    EXPECT_FALSE(FolderExists(folder)) << "the module's work folder was left behind";
}

// Runs in a process of its own (started by the test below): the module lookup is made once.
TEST(CuixModule, DISABLED_AFailedFirstLookupIsFinal)
{
    ASSERT_EQ(nullptr, ::GetModuleHandleW(L"menpack.dll")) << "the module is loaded already";
    // A failed lookup still returns a table that can be indexed; its entries are null.
    EXPECT_EQ(nullptr, GetMenpackExports()[1]);
    // The module turns up next to the own module, and someone loads it: it stays unused, and no
    // call loads it again.
    test::TempDir dir;
    ASSERT_TRUE(::CopyFileW(test::BuildFile(L"companions\\menpack\\menpack.dll").c_str(), dir.File(L"menpack.dll").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(test::BuildFile(L"companions\\setrix\\setrix.dll").c_str(), dir.File(L"own.dll").c_str(), FALSE));
    // A copy of another module plays the own module, so that its folder is one where menpack.dll
    // does exist.
    CModule own(::LoadLibraryW(dir.File(L"own.dll").c_str()));
    ASSERT_TRUE(own);
    SetOwnModule(own.Get());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nullptr, GetMenpackExports()[1]);
    // Asked by full path: null shows that none of the calls loaded the copy.
    EXPECT_EQ(nullptr, ::GetModuleHandleW(dir.File(L"menpack.dll").c_str()));
    _CReadOnlyCuixFile file(dir.File(L"any.cuix").c_str());
    EXPECT_EQ(0, file.m_Handle);
    // Taken back before own goes out of scope, so that no released module stays registered.
    SetOwnModule(nullptr);
}

TEST(CuixModule, AFailedFirstLookupIsFinalInAFreshProcess)
{
    wchar_t self[MAX_PATH];
    const std::wstring program(self, ::GetModuleFileNameW(nullptr, self, MAX_PATH));
    const test::ProcessResult r = test::RunProcess(
        program, {L"--gtest_also_run_disabled_tests", L"--gtest_filter=CuixModule.DISABLED_AFailedFirstLookupIsFinal"});
    EXPECT_EQ(0u, r.exitCode) << test::WideToUtf8(r.out);
    // A filter that matches no test also ends with exit code 0, so the output must show that one
    // test really ran.
    EXPECT_NE(std::wstring::npos, r.out.find(L"[  PASSED  ] 1 test")) << test::WideToUtf8(r.out);
}

// What inserting each name at its sorted place gave (the first of equal names stays), and for each
// kept name the position of the last name equal to it: the reads' answers before they sorted once.
struct Inserted {
    std::vector<std::wstring> names;
    std::vector<std::size_t> last;
};

// The second pass overwrites the position each time an equal name turns up, so the last one
// remains. For Vek, vek, a, VEK, A, b the kept names are a, b, Vek, with the positions 4, 5 and 3.
Inserted InsertOneByOne(const std::vector<std::wstring>& names)
{
    CStringArray sorted;
    for (const std::wstring& name : names)
        InsertSortedString(name, sorted);
    Inserted out{sorted.Items(), std::vector<std::size_t>(sorted.Items().size())};
    for (std::size_t i = 0; i < names.size(); ++i) {
        int pos = 0;
        if (FindSortedString(names[i], sorted, pos))
            out.last[static_cast<std::size_t>(pos)] = i;
    }
    return out;
}

TEST_F(Cuix, NamesComeSortedWithTheFirstOfEqualNamesAsInsertingThemOneByOne)
{
    std::vector<std::wstring> descending;
    // i / 2 gives each number twice, so 3,000 entries hold 1,500 different names. Every seventh is
    // in capitals: 2997 gives "Vek Workspace 1498" and 2996 "VEK WORKSPACE 1498", and the spelling
    // that survives shows which came first.
    for (int i = 2999; i >= 0; --i) {
        wchar_t name[40];
        std::swprintf(name, 40, i % 7 == 0 ? L"VEK WORKSPACE %04d" : L"Vek Workspace %04d", i / 2);
        descending.push_back(name);
    }
    struct Case {
        const char* what;
        std::vector<std::wstring> names;
    };
    const Case cases[] = {
        {"three", {L"b", L"a", L"c"}},
        {"case differences", {L"Vek", L"vek", L"a", L"VEK", L"A", L"b"}},
        {"linguistic equals", {L"Strasse", L"Stra\u00dfe", L"STRASSE"}},
        {"the system's order", {L"z", L"\u00e9", L"ss", L"f", L"e", L"b", L"af", L"ae", L"\u00e4b", L"ab", L"\u00e4", L"a",
                                L"9", L"10", L"_x"}},
        {"an empty name among others", {L"", L"a", L""}},
        {"3,000 names in descending order, half of them twice", descending},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Inserted expected = InsertOneByOne(c.names);
        std::string root = "<WorkspaceRoot>", header = "<CustSection><Header><CommonConfiguration><CommonItems>";
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            // Put into the XML without escaping, so a name in the cases must not contain & or <.
            const std::string name = test::WideToUtf8(c.names[i]);
            // The id is the position in the input, which lets the check below tell which of
            // several equal workspaces a node came from.
            root += "<Workspace id=\"" + std::to_string(i) + "\"><Name>" + name + "</Name></Workspace>";
            header += "<PartialMenuFile>" + name + "</PartialMenuFile>";
        }
        root += "</WorkspaceRoot>";
        header += "</CommonItems></CommonConfiguration></Header></CustSection>";
        const std::wstring path = Package(L"sorted" + std::to_wstring(&c - cases) + L".cuix",
                                          {{"WorkspaceRoot.cui", root}, {"Header.cui", header}});
        _CReadOnlyCuixFile file(path.c_str());
        CStringArray names, partials;
        EXPECT_EQ(1, GetWorkspaceNames(file, names));
        EXPECT_EQ(expected.names, names.Items());
        EXPECT_EQ(1, GetPartialMenuFiles(file, partials));
        EXPECT_EQ(expected.names, partials.Items());

        // The list's node of each name is that of its last workspace.
        CXmlDocument doc;
        ASSERT_EQ(1, LoadCuixPart(file, L"WorkspaceRoot.cui", doc));
        CArray<CXmlNode> nodes;
        // Name and node can come from different workspaces: among the case differences the list
        // says "Vek", from workspace 0, while its node is that of "VEK", workspace 3.
        EXPECT_EQ(1, GetWorkspaceList(doc, names, nodes));
        EXPECT_EQ(expected.names, names.Items());
        ASSERT_EQ(expected.last.size(), static_cast<std::size_t>(nodes.GetSize()));
        for (std::size_t i = 0; i < expected.last.size(); ++i) {
            std::wstring id;
            CXMLHelpers::GetAttributeValue(L"id", nodes[static_cast<int>(i)], id);
            EXPECT_EQ(std::to_wstring(expected.last[i]), id) << "name " << i;
        }
    }
}

TEST_F(Cuix, WorkspaceStatesAgainstTheProductsPartialMenu)
{
    // The own module's folder holds the product's partial menu with three tabs.
    ::CopyFileW(test::BuildFile(L"companions\\setrix\\setrix.dll").c_str(), m_Dir.File(L"own.dll").c_str(), FALSE);
    CModule own(::LoadLibraryW(m_Dir.File(L"own.dll").c_str()));
    ASSERT_TRUE(own);
    // The product's menu is looked for beside the own module, so this has to be set before the
    // first call that needs the product's tabs.
    SetOwnModule(own.Get());
    const std::string product =
        "<WorkspaceRoot><Workspace><Name>Vek Produkt</Name><WSRibbonRoot>"
        "<R MenuGroup=\"_VekTessary\" TabId=\"A\"/><R MenuGroup=\"_VekTessary\" TabId=\"B\"/>"
        "<R MenuGroup=\"_VekTessary\" TabId=\"C\"/></WSRibbonRoot></Workspace></WorkspaceRoot>";
    Package(L"_VekTessary.cuix", {{"WorkspaceRoot.cui", product}});
    CStringArray tabs;
    EXPECT_EQ(1, GetProductTabIds(tabs));
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"B", L"C"}), tabs.Items());

    // "All" shows the product's three tabs and gets state 1. "Two" lacks C and gets 0, like
    // "None". Without a product menu a single tab would be enough for state 1.
    const std::string user =
        "<WorkspaceRoot>"
        "<Workspace><Name>Two</Name><WSRibbonRoot><R MenuGroup=\"_VekTessary\" TabId=\"A\"/>"
        "<R MenuGroup=\"_VekTessary\" TabId=\"B\"/></WSRibbonRoot></Workspace>"
        "<Workspace><Name>All</Name><WSRibbonRoot><R MenuGroup=\"_VekTessary\" TabId=\"A\"/>"
        "<R MenuGroup=\"_VekTessary\" TabId=\"B\"/><R MenuGroup=\"_VekTessary\" TabId=\"C\"/></WSRibbonRoot></Workspace>"
        "<Workspace><Name>None</Name><WSRibbonRoot/></Workspace>"
        "</WorkspaceRoot>";
    const std::wstring path = Package(L"user.cuix", {{"WorkspaceRoot.cui", user}});
    _CReadOnlyCuixFile file(path.c_str());
    CWorkSpaces ws;
    EXPECT_EQ(1, ws.FillFromCuix(file));
    ASSERT_EQ(3, ws.GetSize());
    // A value that none of the lookups below returns, so an index left untouched would be noticed.
    int index = -2;
    CWorkSpace* w = nullptr;
    EXPECT_EQ(1, ws.Find(L"ALL", index, w));
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(1, w->m_State);
    EXPECT_EQ(1, ws.Find(L"two", index, w));
    EXPECT_EQ(0, w->m_State);
    EXPECT_EQ(1, ws.Find(L"None", index, w));
    EXPECT_EQ(0, w->m_State);
    // An empty name is answered with -1 and a null pointer, not with a place in the list.
    EXPECT_EQ(0, ws.Find(L"", index, w));
    EXPECT_EQ(-1, index);
    EXPECT_EQ(nullptr, w);
    // For a name that is missing, the index is the place where it would go: after All, None and
    // Two, so 3.
    EXPECT_EQ(0, ws.Find(L"Zzz", index, w));
    EXPECT_EQ(3, index);
    EXPECT_STREQ("CAutoCADInfoBase", ws[0].GetRuntimeClass()->m_BaseClass->m_ClassName);
    // The registration is shared by the whole process and must end before own releases the module,
    // or later tests would look in this test's folder.
    SetOwnModule(nullptr);
}

TEST_F(Cuix, OwnershipMovesOnAssignment)
{
    _CCuixFile owner(L"x.cuix");
    owner.m_Handle = 0;  // nothing to close here
    _CCuixFile target;
    owner.m_IsBorrowed = 0;
    // The assignment changes its source too: the target takes over the duty to close and the
    // source becomes a borrower, so one handle is not closed twice.
    target = owner;
    EXPECT_EQ(1, owner.m_IsBorrowed);
    EXPECT_EQ(0, target.m_IsBorrowed);
    EXPECT_EQ(L"x.cuix", target.m_Path);
}

}  // namespace
}  // namespace vek

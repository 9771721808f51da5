// The edition a copy of vekinfo reports from where it lies: each run is a fresh process, as the
// detection is made once per process.
#include "platform/Handle.h"
#include "tests/support/FileHolder.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

// One arrangement of files around a copied vekinfo, with the edition it should report. Paths are
// relative to the temporary folder, and code 0 with an empty name stands for no edition.
struct Layout {
    const char* what;
    std::wstring exe;                  // the copy's path below the temporary folder
    std::vector<std::wstring> files;   // created empty
    std::vector<std::wstring> folders;
    // Path and text of files that need content. RunEdition makes no folders for these, so another
    // entry must create the parent: m\Setup.cfg relies on a folder listed below m.
    std::vector<std::pair<std::wstring, std::string>> contents;
    int code;
    std::wstring name;
};

// Creates a folder together with its missing parents. The search starts at index 3 to skip the
// root of a path such as C:\a\b, so C:\a is created first and the full path last. Results are
// ignored because a folder that already exists is fine.
void MakeFolders(const std::wstring& path)
{
    for (std::size_t i = path.find(L'\\', 3); i != std::wstring::npos; i = path.find(L'\\', i + 1))
        ::CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    ::CreateDirectoryW(path.c_str(), nullptr);
}

// Builds the layout, copies vekinfo into it, and returns the lines printed by its edition command.
// The surroundings are complete before the program starts, since it looks at them only during its
// run. A bad exit code is recorded but does not stop the test, so callers check the number of
// lines before indexing.
std::vector<std::wstring> RunEdition(const test::TempDir& dir, const Layout& l)
{
    for (const auto& f : l.folders)
        MakeFolders(dir.File(f));
    for (const auto& f : l.files) {
        const std::wstring p = dir.File(f);
        MakeFolders(p.substr(0, p.rfind(L'\\')));
        test::WriteBytes(p, "");
    }
    for (const auto& [f, text] : l.contents)
        test::WriteBytes(dir.File(f), text);
    const std::wstring exe = dir.File(l.exe);
    MakeFolders(exe.substr(0, exe.rfind(L'\\')));
    ::CopyFileW(test::BuildFile(L"tools\\vekinfo.exe").c_str(), exe.c_str(), FALSE);
    const auto r = test::RunProcess(exe, {L"edition"});
    EXPECT_EQ(0u, r.exitCode) << r.err;
    return test::Lines(r.out);
}

TEST(Edition, FromTheFilesBesideTheModule)
{
    const std::wstring data = L"bin\\UserDataCache\\AppData\\Vekto\\";
    // Several cases place two signs against each other to fix the order of tests: the Tessary
    // marker beats the Quillfern marker, and a Quillfern data folder beats a program name
    // containing Tessary. A marker must be a file, as the folder of that name gives code 0, while
    // the data path also counts when it is a file.
    const Layout cases[] = {
        {"nothing", L"bin\\vekinfo.exe", {}, {}, {}, 0, L""},
        {"both markers", L"bin\\vekinfo.exe", {L"bin\\Vek Tessary 2020.txt", L"bin\\Vek Quillfern 2020.txt"}, {}, {}, 4,
         L"Vek Tessary"},
        {"quillfern marker", L"bin\\vekinfo.exe", {L"bin\\Vek Quillfern 2020.txt"}, {}, {}, 3, L"Vek Quillfern"},
        {"marker folder is no marker", L"bin\\vekinfo.exe", {}, {L"bin\\Vek Tessary 2020.txt"}, {}, 0, L""},
        {"ExtACA marker", L"bin\\vekinfo.exe", {L"bin\\Vek Tessary_ExtACA 2020.txt"}, {}, {}, 2, L"Vek Olm+"},
        {"quillfern data before the name", L"bin\\VekTessaryTool.exe", {}, {data + L"Vek Quillfern 2020"}, {}, 3,
         L"Vek Quillfern"},
        {"module name", L"bin\\VekTessarySerienummer.exe", {}, {}, {}, 4, L"Vek Tessary"},
        {"module name, any case", L"bin\\myTESSARYtool.exe", {}, {}, {}, 4, L"Vek Tessary"},
        {"tessary data as a file", L"bin\\vekinfo.exe", {data + L"Vek Tessary 2020"}, {}, {}, 4, L"Vek Tessary"},
        // The tools folders lie inside the Tessary data folder, whose test comes first.
        {"olm tools", L"bin\\vekinfo.exe", {}, {data + L"Vek Tessary 2020\\Werkzeuge\\Vek Olm Werkzeuge"}, {}, 4,
         L"Vek Tessary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const auto lines = RunEdition(dir, c);
        // Stops before the indexed accesses below, which would read past the end if the program
        // printed less.
        ASSERT_EQ(5u, lines.size());
        // The result only says whether an edition was found, while the code says which one.
        EXPECT_EQ(L"result=" + std::to_wstring(c.code != 0 ? 1 : 0), lines[0]);
        EXPECT_EQ(L"code=" + std::to_wstring(c.code), lines[1]);
        EXPECT_EQ(L"name=" + c.name, lines[2]);
        // The last two lines are flags for exactly one edition each: code 3 sets the first, code 4
        // the second, and code 2 leaves both at 0.
        EXPECT_EQ(std::wstring(L"quillfern=") + (c.code == 3 ? L"1" : L"0"), lines[3]);
        EXPECT_EQ(std::wstring(L"tessary=") + (c.code == 4 ? L"1" : L"0"), lines[4]);
    }
}

TEST(Edition, FromSetupMedia)
{
    const Layout cases[] = {
        // E:\\Setup\\Prg_X64\\ looks two levels up, in E:\\; here that is the folder m.
        {"Prg_X64: two levels up", L"m\\Setup\\Prg_X64\\vekinfo.exe", {}, {L"m\\Vek Quillfern"}, {}, 3, L"Vek Quillfern"},
        {"prg_w32, any case", L"m\\Setup\\prg_w32\\vekinfo.exe", {}, {L"m\\Vek Olm"}, {}, 1, L"Vek Olm"},
        {"first entry wins", L"m\\Setup\\Prg_W32\\vekinfo.exe", {}, {L"m\\Vek Tessary", L"m\\Vek Olm+"}, {}, 2,
         L"Vek Olm+"},
        // The entries in their order, each pair of neighbours on one medium: Olm+, Olm, Quillfern, Tessary.
        {"both Olm editions: Olm+", L"m\\Setup\\Prg_W32\\vekinfo.exe", {}, {L"m\\Vek Olm", L"m\\Vek Olm+"}, {}, 2,
         L"Vek Olm+"},
        {"Olm+ as a file, Olm as a folder", L"m\\Setup\\Prg_W32\\vekinfo.exe", {L"m\\Vek Olm+"}, {L"m\\Vek Olm"}, {}, 2,
         L"Vek Olm+"},
        {"Olm before Quillfern", L"m\\Setup\\Prg_W32\\vekinfo.exe", {}, {L"m\\Vek Quillfern", L"m\\Vek Olm"}, {}, 1,
         L"Vek Olm"},
        {"Quillfern before Tessary", L"m\\Setup\\Prg_X64\\vekinfo.exe", {}, {L"m\\Vek Tessary", L"m\\Vek Quillfern"}, {},
         3, L"Vek Quillfern"},
        {"Autorun.inf: the module folder", L"m\\Setup\\Prg_W32\\vekinfo.exe", {L"m\\Setup\\Prg_W32\\Autorun.inf"},
         {L"m\\Setup\\Prg_W32\\Vek Tessary", L"m\\Vek Olm"}, {}, 4, L"Vek Tessary"},
        {"three levels up", L"a\\b\\c\\vekinfo.exe", {}, {L"Vek Tessary"}, {}, 4, L"Vek Tessary"},
        {"SourcePath to an existing folder", L"m\\Setup\\Prg_W32\\vekinfo.exe", {},
         {L"m\\Vek Olm", L"src\\Vek Quillfern"}, {{L"m\\Setup.cfg", ""}}, 3, L"Vek Quillfern"},
        {"SourcePath to a missing folder", L"m\\Setup\\Prg_W32\\vekinfo.exe", {}, {L"m\\Vek Olm"},
         {{L"m\\Setup.cfg", "[Settings]\r\nSourcePath=C:\\no\\such\\folder\r\n"}}, 1, L"Vek Olm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        Layout l = c;
        for (auto& [file, text] : l.contents)
            if (text.empty())
                text = "[Settings]\r\nSourcePath=" + test::WideToUtf8(dir.File(L"src")) + "\r\n";
        const auto lines = RunEdition(dir, l);
        ASSERT_EQ(5u, lines.size());
        EXPECT_EQ(L"code=" + std::to_wstring(c.code), lines[1]);
        EXPECT_EQ(L"name=" + c.name, lines[2]);
    }
}

// A setup folder right below the drive has no level two above it: no setup source folder.
TEST(Edition, ShortSetupFolderLooksNowhere)
{
    const std::wstring folder = L"C:\\Prg_W32";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring exe = folder + L"\\vekinfo.exe";
    ASSERT_TRUE(::CopyFileW(test::BuildFile(L"tools\\vekinfo.exe").c_str(), exe.c_str(), FALSE));
    const auto r = test::RunProcess(exe, {L"edition"});
    EXPECT_EQ(0u, r.exitCode) << r.err;
    const auto lines = test::Lines(r.out);
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ(L"result=0", lines[0]);
    test::RemoveTree(folder);
}

TEST(Edition, TheSharedBlockWinsAndIsLeftAsItWas)
{
    test::TempDir dir;
    const std::wstring marker = dir.File(L"block.held");
    CKernelHandle holder(test::StartProcess(test::BuildFile(L"tests\\support\\hold_block.exe"),
                                            {L"5", L"Vek CAD", L"3000", marker}));
    ASSERT_TRUE(holder);
    for (int i = 0; i < 500 && ::GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        ::Sleep(10);
    const auto lines = RunEdition(dir, {"block", L"bin\\vekinfo.exe", {L"bin\\Vek Tessary 2020.txt"}, {}, {}, 5, L""});
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ(L"code=5", lines[1]);
    EXPECT_EQ(L"name=Vek CAD", lines[2]);
    // The holder lets go once the library has read the block, and then checks what it holds.
    const std::wstring release = L"hold_block_release_" + std::to_wstring(::GetProcessId(holder.Get()));
    CKernelHandle released(::OpenEventW(EVENT_MODIFY_STATE, FALSE, release.c_str()));
    ASSERT_TRUE(released) << ::GetLastError();
    ::SetEvent(released.Get());
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(holder.Get(), 20000));
    DWORD code = 1;
    ::GetExitCodeProcess(holder.Get(), &code);
    EXPECT_EQ(0u, code) << "the block was overwritten by the library";
}

TEST(Edition, UsesTheShellSetupFlagsOnlyForSetupPrograms)
{
    // A main executable named Setup*.exe with "FileInfo.txt" beside it: flag 2 sends it to the
    // machine's IsQuillFern value; reached here through the Pirk installation folder. The product's
    // machine keys are in the 32-bit view, where its installer writes them.
    const std::wstring key = L"Software\\Vekto\\Vek Pirk 2030";
    const std::wstring main = L"SOFTWARE\\Vekto\\Vek Tessary 2020";
    // The sizes passed with the values below are in bytes and include the terminating null:
    // C:\Pirk has 7 characters, and 8 times 2 gives 16.
    CRegKey k;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr,
                                               k.Put(), nullptr));
    ::RegSetValueExW(k.Get(), L"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"C:\\Pirk"), 16);
    ::RegSetValueExW(k.Get(), L"InstallDir_QF", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"C:\\PirkQF"), 20);
    CRegKey m;
    // Records whether the main product's key was created by this test or was there before; the
    // cleanup at the end depends on it.
    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, main.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr,
                                               m.Put(), &disposition));
    ::RegSetValueExW(m.Get(), L"IsQuillFern", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"True"), 10);
    struct Case {
        const wchar_t* exe;
        const char* fileInfo;  // null: none
        const wchar_t* value;
    };
    // The _QF folder is expected only when the program's name starts with Setup, in any case, and
    // FileInfo.txt gives Product 2 or 3. Product 1, a missing file or the name Install.exe all
    // lead to the plain folder, although IsQuillFern is True throughout.
    const Case cases[] = {
        {L"Setup.exe", "[Setup Information]\r\nProduct=2\r\n", L"value=C:\\PirkQF"},
        {L"setupx.exe", "[Setup Information]\r\nProduct=3\r\n", L"value=C:\\PirkQF"},
        {L"Setup.exe", "[Setup Information]\r\nProduct=1\r\n", L"value=C:\\Pirk"},
        {L"Setup.exe", nullptr, L"value=C:\\Pirk"},
        {L"Install.exe", "[Setup Information]\r\nProduct=2\r\n", L"value=C:\\Pirk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.exe << " " << (c.fileInfo ? c.fileInfo : "(no FileInfo.txt)"));
        test::TempDir dir;
        if (c.fileInfo != nullptr)
            test::WriteBytes(dir.File(L"FileInfo.txt"), c.fileInfo);
        const std::wstring exe = dir.File(c.exe);
        ASSERT_TRUE(::CopyFileW(test::BuildFile(L"tools\\vekinfo.exe").c_str(), exe.c_str(), FALSE))
            << "copy failed: " << ::GetLastError();
        const auto r = test::RunProcess(exe, {L"central-r-app-dir", L"2030"});
        EXPECT_EQ(0u, r.exitCode) << testing::PrintToString(r.err);
        EXPECT_EQ((std::vector<std::wstring>{c.value}), test::Lines(r.out));
    }
    ::RegDeleteValueW(m.Get(), L"IsQuillFern");
    // Both handles are closed before the keys are deleted, because a deleted registry key remains
    // until its last handle is closed.
    k.Reset();
    m.Reset();
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_32KEY, 0);
    // A key that existed before the test is kept and loses only the value written above.
    if (disposition == REG_CREATED_NEW_KEY)
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, main.c_str(), KEY_WOW64_32KEY, 0);
}

}  // namespace
}  // namespace vek

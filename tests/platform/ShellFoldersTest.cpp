#include "platform/ShellFolders.h"

#include "tests/support/FirstUse.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/TestMain.h"

#include <knownfolders.h>
#include <objbase.h>

#include <gtest/gtest.h>

namespace vek {
namespace {

constexpr wchar_t kKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Without "Shell32.dll" in the process every path comes from the registry data.
class ShellFolders : public test::RegistryTest {};

TEST_F(ShellFolders, RegistryDataSortedAndFiltered)
{
    ASSERT_EQ(nullptr, ::GetModuleHandleW(L"Shell32.dll"));
    PutString(HKEY_CURRENT_USER, kKey, L"AppData", L"C:\\Users\\u\\AppData\\Roaming", REG_SZ, RegView::Bits32);
    PutString(HKEY_CURRENT_USER, kKey, L"Personal", L"C:\\Users\\u\\Documents", REG_SZ, RegView::Bits32);
    PutString(HKEY_CURRENT_USER, kKey, L"{374DE290-123F-4565-9164-39C4925E467B}", L"C:\\Downloads", REG_SZ, RegView::Bits32);
    PutString(HKEY_CURRENT_USER, kKey, L"!Do not use", L"C:\\x", REG_SZ, RegView::Bits32);
    PutString(HKEY_CURRENT_USER, kKey, L"Empty", L"", REG_SZ, RegView::Bits32);
    PutString(HKEY_CURRENT_USER, kKey, L"X", L"C:\\short name", REG_SZ, RegView::Bits32);
    PutString(HKEY_CURRENT_USER, kKey, L"Long", std::wstring(600, L'l'), REG_SZ, RegView::Bits32);
    PutString(HKEY_LOCAL_MACHINE, kKey, L"Common AppData", L"C:\\ProgramData", REG_SZ, RegView::Bits32);
    PutString(HKEY_LOCAL_MACHINE, kKey, L"appdata", L"C:\\Machine", REG_SZ, RegView::Bits32);

    CStringArray names, paths;
    EXPECT_EQ(1, ListShellFolders(names, paths));
    EXPECT_EQ((std::vector<std::wstring>{L"AppData", L"Common AppData", L"Personal"}), names.Items());
    // A name of the machine part that the user part had too takes the machine's data.
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Machine", L"C:\\ProgramData", L"C:\\Users\\u\\Documents"}),
              paths.Items());

    std::wstring out = L"stale";
    EXPECT_EQ(1, GetShellFolder(L"personal", out));
    EXPECT_EQ(L"C:\\Users\\u\\Documents", out);
    EXPECT_EQ(0, GetShellFolder(L"Desktop", out));
    EXPECT_EQ(L"", out);
    EXPECT_EQ(0, GetShellFolder(L"", out));
    EXPECT_EQ(0, GetKnownFolderByName(L"AppData", out));
}

TEST_F(ShellFolders, AppDataFallsBackToTheEnvironmentThenTheTemporaryFolder)
{
    ::SetEnvironmentVariableW(L"AppData", L"C:\\FromEnvironment");
    std::wstring out;
    EXPECT_EQ(1, GetShellFolder(L"APPDATA", out));
    EXPECT_EQ(L"C:\\FromEnvironment", out);

    ::SetEnvironmentVariableW(L"AppData", nullptr);
    wchar_t temp[MAX_PATH + 1];
    const std::wstring folder(temp, ::GetTempPathW(MAX_PATH + 1, temp));
    EXPECT_EQ(1, GetShellFolder(L"AppData", out));
    EXPECT_EQ(folder, out);
    EXPECT_EQ(L'\\', out.back());
    EXPECT_EQ(0, GetShellFolder(L"Local AppData", out));
}

// Only text data is a path: the machine part's data of another type neither replaces the user's
// path nor stands in for one, and "AppData" then still falls back to the environment.
TEST_F(ShellFolders, OnlyTextDataIsAPath)
{
    ASSERT_EQ(nullptr, ::GetModuleHandleW(L"Shell32.dll"));
    ::SetEnvironmentVariableW(L"AppData", L"C:\\FromEnvironment");
    struct Case {
        const char* what;
        bool user;  // the user part holds "AppData" as text
        DWORD type;
        std::string bytes;
        const wchar_t* path;
    };
    const std::string zz("Z\0Z\0", 4), zero(4, '\0');
    const std::string text(reinterpret_cast<const char*>(L"C:\\Machine"), 22);
    const Case cases[] = {
        {"number over text", true, REG_DWORD, zz, L"C:\\Users\\u\\Roaming"},
        {"zero over text", true, REG_DWORD, zero, L"C:\\Users\\u\\Roaming"},
        {"binary over text", true, REG_BINARY, zz, L"C:\\Users\\u\\Roaming"},
        {"text over text", true, REG_SZ, text, L"C:\\Machine"},
        {"number alone", false, REG_DWORD, zz, L"C:\\FromEnvironment"},
        {"binary alone", false, REG_BINARY, zz, L"C:\\FromEnvironment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey);
        if (c.user)
            PutString(HKEY_CURRENT_USER, kKey, L"AppData", L"C:\\Users\\u\\Roaming", REG_SZ, RegView::Bits32);
        PutValue(HKEY_LOCAL_MACHINE, kKey, L"AppData", c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()), RegView::Bits32);
        std::wstring out;
        EXPECT_EQ(1, GetShellFolder(L"AppData", out));
        EXPECT_EQ(c.path, out);
    }

}

// The shell's own answer for a known folder, asked directly; empty when it has none.
std::wstring ShellAnswer(HMODULE shell, const GUID& id)
{
    using Fn = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, PWSTR*);
    auto direct = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(shell, "SHGetKnownFolderPath")));
    if (direct == nullptr)
        return {};
    PWSTR p = nullptr;
    std::wstring s;
    if (SUCCEEDED(direct(id, 0, nullptr, &p)) && p != nullptr)
        s = p;
    ::CoTaskMemFree(p);
    return s;
}

// With the shell's query the user's name has its path already; a machine number does not replace
// it with an empty one. Whether the shell is in the process is looked at once per process, so the
// shell is loaded before the library's first look.
TEST_F(ShellFolders, OnlyTextDataReplacesTheShellsPath)
{
    VEK_FIRST_HERE_OR_ALONE_IN_CHILD();
    wchar_t system[MAX_PATH];
    const std::wstring shellPath = std::wstring(system, ::GetSystemDirectoryW(system, MAX_PATH)) + L"\\shell32.dll";
    HMODULE shell = ::LoadLibraryW(shellPath.c_str());
    ASSERT_NE(nullptr, shell);
    const std::wstring roaming = ShellAnswer(shell, FOLDERID_RoamingAppData);
    if (roaming.empty())
        GTEST_SKIP() << "the shell of this machine knows no roaming data folder";
    std::wstring known;
    EXPECT_EQ(1, GetKnownFolderByName(L"AppData", known));
    EXPECT_EQ(roaming, known);
    PutString(HKEY_CURRENT_USER, kKey, L"AppData", L"C:\\Users\\u\\Roaming", REG_SZ, RegView::Bits32);
    PutDword(HKEY_LOCAL_MACHINE, kKey, L"AppData", 0, RegView::Bits32);
    std::wstring out;
    EXPECT_EQ(1, GetShellFolder(L"AppData", out));
    EXPECT_EQ(roaming, out);
}

// With the shell loaded, names of the table go through its known-folder query.
TEST(KnownFolders, TableNamesThroughTheShell)
{
    // Whether the shell is loaded is looked at once per process.
    VEK_FIRST_HERE_OR_ALONE_IN_CHILD();
    wchar_t system[MAX_PATH];
    const std::wstring shellPath = std::wstring(system, ::GetSystemDirectoryW(system, MAX_PATH)) + L"\\shell32.dll";
    HMODULE shell = ::LoadLibraryW(shellPath.c_str());
    ASSERT_NE(nullptr, shell);
    using Fn = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, PWSTR*);
    auto direct = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(shell, "SHGetKnownFolderPath")));
    ASSERT_NE(nullptr, direct);
    const auto expected = [&](const GUID& id) {
        PWSTR p = nullptr;
        std::wstring s;
        if (SUCCEEDED(direct(id, 0, nullptr, &p)) && p != nullptr)
            s = p;
        ::CoTaskMemFree(p);
        return s;
    };
    struct Case {
        const wchar_t* name;
        const GUID& id;
    };
    const Case cases[] = {
        {L"appdata", FOLDERID_RoamingAppData},   {L"Common AppData", FOLDERID_ProgramData},
        {L"PERSONAL", FOLDERID_Documents},       {L"Local AppData", FOLDERID_LocalAppData},
        {L"OEM Links", FOLDERID_CommonOEMLinks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring out = L"stale";
        const std::wstring want = expected(c.id);
        EXPECT_EQ(want.empty() ? 0 : 1, GetKnownFolderByName(c.name, out));
        EXPECT_EQ(want, out);
    }
    std::wstring out = L"stale";
    EXPECT_EQ(0, GetKnownFolderByName(L"Not A Folder", out));
    EXPECT_EQ(L"", out);
    EXPECT_EQ(0, GetKnownFolderByName(nullptr, out));
    // The user's data folder is the shell's, whatever the registry data says.
    const std::wstring roaming = expected(FOLDERID_RoamingAppData);
    EXPECT_EQ(1, GetShellFolder(L"AppData", out));
    EXPECT_EQ(roaming, out);

    // The remembered query stays callable when the one who loaded the shell frees it.
    ::FreeLibrary(shell);
    ASSERT_NE(nullptr, ::GetModuleHandleW(L"Shell32.dll")) << "the remembered function's module was unloaded";
    EXPECT_EQ(1, GetKnownFolderByName(L"AppData", out));
    EXPECT_EQ(roaming, out);
}

}  // namespace
}  // namespace vek

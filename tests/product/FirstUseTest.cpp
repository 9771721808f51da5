// Sixteen threads released together at the first use of each value the library makes once per
// process: every one of them gets the whole answer. Each test needs a process of its own.
#include "acadkeys/AcadKeys.h"
#include "platform/Handle.h"
#include "platform/Modules.h"
#include "platform/ShellFolders.h"
#include "product/Edition.h"
#include "product/Legacy.h"
#include "product/Locations.h"
#include "product/PathVariables.h"
#include "tests/support/FileHolder.h"
#include "tests/support/FirstUse.h"
#include "tests/support/Process.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/TempDir.h"

#include <knownfolders.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace vek {
namespace {

// Also the size of the result arrays: each thread writes only the element with its own index, so
// the results need no lock.
constexpr int kThreads = 16;

// The library as if it lived in a module of its own beside a light-edition marker: the edition
// is code 3 for this process.
class QuillfernModule : public test::RegistryTest {
protected:
    // The marker and the module are put in place before a test body makes its first library call.
    // A detection made earlier would be kept for the rest of the process.
    void SetUp() override
    {
        VEK_NEEDS_FRESH_PROCESS();
        test::RegistryTest::SetUp();
        // Any loadable module would serve, as only the folder it was loaded from matters to the
        // detection.
        const std::wstring copy = m_Dir.File(L"edition.dll");
        ASSERT_TRUE(::CopyFileW(test::BuildFile(L"companions\\setrix\\setrix.dll").c_str(), copy.c_str(), FALSE));
        test::WriteBytes(m_Dir.File(L"Vek Quillfern 2020.txt"), "");
        m_Module.Reset(::LoadLibraryW(copy.c_str()));
        ASSERT_TRUE(m_Module);
        SetOwnModule(m_Module.Get());
    }
    void TearDown() override
    {
        // The library must stop using the handle before the fixture's members are destroyed, which
        // unloads the module.
        SetOwnModule(nullptr);
        test::RegistryTest::TearDown();
    }
    test::TempDir m_Dir;
    // Declared after the folder and so destroyed before it: Windows does not delete the file of a
    // module that is still loaded.
    CModule m_Module;
};

TEST_F(QuillfernModule, EditionAtFirstUse)
{
    struct Seen {
        // The start values differ from the expected ones, so a thread that got no answer shows up
        // in the checks.
        int result = -2;
        int code = -2;
        std::wstring name;
    };
    std::array<Seen, kThreads> seen;
    test::RunReleasedTogether(kThreads, [&](int i) {
        seen[i].result = DetectProductEdition(&seen[i].code, seen[i].name);
    });
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(1, seen[i].result);
        EXPECT_EQ(kEditionQuillfern, seen[i].code);
        EXPECT_EQ(L"Vek Quillfern", seen[i].name);
    }
}

TEST_F(QuillfernModule, EditionSuffixAtFirstUse)
{
    std::array<std::wstring, kThreads> seen;
    test::RunReleasedTogether(kThreads, [&](int i) { seen[i] = EditionSuffix(); });
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(L"QF", seen[i]);
    }
}

// The installation folder's value name is decided once, from the edition that other threads
// are detecting at the same moment.
TEST_F(QuillfernModule, InstallationFolderAtFirstUse)
{
    const wchar_t* key = L"Software\\Vekto\\Vek Tessary 2020";
    PutString(HKEY_LOCAL_MACHINE, key, L"InstallDir", L"C:\\Plain", REG_SZ, RegView::Bits32);
    PutString(HKEY_LOCAL_MACHINE, key, L"InstallDir_QF", L"C:\\Quill", REG_SZ, RegView::Bits32);
    std::array<std::wstring, kThreads> seen;
    test::RunReleasedTogether(kThreads, [&](int i) {
        if (i % 2 == 0) {
            seen[i] = EditionSuffix();
        } else {
            wchar_t buf[260];
            seen[i] = GetCentralAppDir(buf);
        }
    });
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(i % 2 == 0 ? L"QF" : L"C:\\Quill", seen[i]);
    }
    EXPECT_EQ(1, UsesQuillfernInstallDir());
}

class FirstUse : public test::RegistryTest {
protected:
    void SetUp() override
    {
        VEK_NEEDS_FRESH_PROCESS();
        test::RegistryTest::SetUp();
    }
};

TEST_F(FirstUse, PathVariableTables)
{
    ::SetEnvironmentVariableW(L"VEK_FIRST_USE", L"C:\\First\\Use");
    struct Seen {
        int result = -1;
        std::wstring portable, expanded;
    };
    std::array<Seen, kThreads> seen;
    test::RunReleasedTogether(kThreads, [&](int i) {
        if (i % 3 == 0)
            seen[i].result = ExpandPathVariables(L"%VEK_FIRST_USE%\\a", seen[i].expanded);
        else
            seen[i].result = ResolvePathVariables(seen[i].portable, seen[i].expanded, L"%vek_first_use%\\a", i % 3 - 1);
    });
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(1, seen[i].result);
        EXPECT_EQ(L"C:\\First\\Use\\a", seen[i].expanded);
        if (i % 3 != 0) {
            EXPECT_EQ(L"%VEK_FIRST_USE%\\a", seen[i].portable);
        }
    }
}

TEST_F(FirstUse, KnownFolders)
{
    wchar_t system[MAX_PATH];
    // The full path makes sure that the system's own shell32.dll is loaded.
    const std::wstring shellPath = std::wstring(system, ::GetSystemDirectoryW(system, MAX_PATH)) + L"\\shell32.dll";
    CModule shell(::LoadLibraryW(shellPath.c_str()));
    ASSERT_TRUE(shell);
    using Fn = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, PWSTR*);
    // Asking Windows directly gives an expected folder that does not depend on the library
    // function under test.
    auto direct = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(shell.Get(), "SHGetKnownFolderPath")));
    ASSERT_NE(nullptr, direct);
    // The API allocates this text, and the caller has to release it with CoTaskMemFree, so it is
    // copied into expected first.
    PWSTR p = nullptr;
    ASSERT_TRUE(SUCCEEDED(direct(FOLDERID_RoamingAppData, 0, nullptr, &p)) && p != nullptr);
    const std::wstring expected = p;
    ::CoTaskMemFree(p);

    std::array<std::wstring, kThreads> seen;
    std::array<int, kThreads> results{};
    test::RunReleasedTogether(kThreads, [&](int i) {
        // Two spellings of one name run side by side, as the lookup must not depend on case.
        results[i] = GetKnownFolderByName(i % 2 == 0 ? L"AppData" : L"appdata", seen[i]);
    });
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(1, results[i]);
        EXPECT_EQ(expected, seen[i]);
    }
}

TEST_F(FirstUse, CompanionTables)
{
    test::TempDir dir;
    test::WriteBytes(dir.File(L"vars.txt"), "%Vek First%=D:\\First\n");
    ::SetEnvironmentVariableW(L"VEK_HOSTPLUGIN_VARS", dir.File(L"vars.txt").c_str());
    // Both modules are loaded before the threads start, so the race is only about building the
    // tables.
    CModule host(::LoadLibraryW(test::BuildFile(L"companions\\hostplugin\\HostPluginSetup.dll").c_str()));
    CModule setrix(::LoadLibraryW(test::BuildFile(L"companions\\setrix\\setrixx86.dll").c_str()));
    ASSERT_TRUE(host);
    ASSERT_TRUE(setrix);
    std::array<ExportsTable, kThreads> installers{}, setrixTables{};
    test::RunReleasedTogether(kThreads, [&](int i) {
        installers[i] = GetHostPluginInstaller();
        setrixTables[i] = GetSetrixExports(0);
    });
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(nullptr, installers[i]);
        // Equal addresses show that the threads share one table and that none was handed a second
        // one built in parallel.
        EXPECT_EQ(installers[0], installers[i]);
        // Only the 32-bit name is loaded: every first caller gets the fallback's table.
        EXPECT_NE(NullExportsTable(), setrixTables[i]);
        EXPECT_EQ(setrixTables[0], setrixTables[i]);
    }
}

TEST_F(FirstUse, WorkingReleaseAndTheResultRing)
{
    std::array<std::wstring, kThreads> releases;
    std::array<const wchar_t*, kThreads> adapted{};
    test::RunReleasedTogether(kThreads, [&](int i) {
        releases[i] = GetWorkingRelease();
        adapted[i] = AdaptToEdition(L"Plain text");
    });
    // Collects addresses, not texts: all texts are equal, so only the number of distinct pointers
    // shows that each of the 16 calls got its own slot.
    std::set<const wchar_t*> slots;
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(L"R23.1", releases[i]);
        ASSERT_NE(nullptr, adapted[i]);
        EXPECT_STREQ(L"Plain text", adapted[i]);
        slots.insert(adapted[i]);
    }
    EXPECT_EQ(static_cast<std::size_t>(kThreads), slots.size()) << "two callers were handed one slot";
}

}  // namespace
}  // namespace vek

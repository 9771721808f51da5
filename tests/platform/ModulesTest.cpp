#include "platform/Environment.h"
#include "platform/Modules.h"

#include "tests/support/FileHolder.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

// The call fills the array before the string constructor copies from it, and its return value is
// the length without the terminator.
std::wstring MainPath()
{
    wchar_t path[MAX_PATH];
    return std::wstring(path, ::GetModuleFileNameW(nullptr, path, MAX_PATH));
}

// The log lives in the temporary folder of the process: here one of the test's own, so that
// tests running beside it neither see nor remove it.
class FailureLog : public ::testing::Test {
protected:
    // GetTempPathW looks at TMP before TEMP; setting both leaves no other folder to fall back on.
    void SetUp() override
    {
        ::SetEnvironmentVariableW(L"TMP", m_Dir.Path().c_str());
        ::SetEnvironmentVariableW(L"TEMP", m_Dir.Path().c_str());
    }
    test::TempDir m_Dir;
};

TEST_F(FailureLog, WrittenOnlyWhenTheFileExists)
{
    const std::wstring log = ExportFailureLogPath();
    ::DeleteFileW(log.c_str());
    // A null module gives null, and without an existing log file the failure leaves no trace.
    EXPECT_EQ(nullptr, ResolveExport(nullptr, "SHGetKnownFolderPath"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(log.c_str())) << "the log was created";

    // An empty file at the log path is what switches logging on.
    test::WriteBytes(log, "");
    EXPECT_EQ(nullptr, ResolveExport(nullptr, "SHGetKnownFolderPath"));
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    EXPECT_EQ(nullptr, ResolveExport(kernel, L"NoSuchExport\u00e4"));
    // A successful lookup adds no line, so the log must hold exactly the two failures before it.
    EXPECT_NE(nullptr, ResolveExport(kernel, L"GetTickCount"));

    wchar_t kernelPath[MAX_PATH];
    const std::wstring k(kernelPath, ::GetModuleFileNameW(kernel, kernelPath, MAX_PATH));
    // Each line is the module path, a semicolon, the export name and CR LF. The null module is
    // logged under the path of the main executable.
    const std::wstring expected = MainPath() + L";SHGetKnownFolderPath\r\n" + k + L";NoSuchExport\u00e4\r\n";
    // The log is in the ANSI code page, so the expected text is converted the same way. The string
    // starts with two bytes per character and is then cut to the number written.
    std::string ansi(expected.size() * 2, '\0');
    ansi.resize(static_cast<std::size_t>(::WideCharToMultiByte(CP_ACP, 0, expected.c_str(), static_cast<int>(expected.size()),
                                                                ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr)));
    EXPECT_EQ(ansi, test::ReadBytes(log));
}

TEST_F(FailureLog, SystemExportsAreLookedUpWithoutLoadingOrLogging)
{
    const std::wstring log = ExportFailureLogPath();
    test::WriteBytes(log, "");
    EXPECT_EQ(reinterpret_cast<FARPROC>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlUpcaseUnicodeChar")),
              SystemExport(L"ntdll.dll", "RtlUpcaseUnicodeChar"));
    EXPECT_NE(nullptr, SystemExport(L"kernel32.dll", "GetTickCount"));
    EXPECT_EQ(nullptr, SystemExport(L"ntdll.dll", "NoSuchExport"));
    EXPECT_EQ(nullptr, SystemExport(L"ntdll.dll", nullptr));
    EXPECT_EQ(nullptr, SystemExport(nullptr, "GetTickCount"));
    // A module that is not loaded stays so.
    EXPECT_EQ(nullptr, SystemExport(L"mapi32.dll", "MAPIInitialize"));
    EXPECT_EQ(nullptr, ::GetModuleHandleW(L"mapi32.dll"));
    EXPECT_EQ("", test::ReadBytes(log));
}

TEST_F(FailureLog, PathHasOneBackslashBeforeTheName)
{
    wchar_t temp[MAX_PATH + 1];
    const std::wstring folder(temp, ::GetTempPathW(MAX_PATH + 1, temp));
    ASSERT_EQ(L'\\', folder.back());
    EXPECT_EQ(m_Dir.Path() + L"\\", folder);
    EXPECT_EQ(folder + L"!!!!!!!GetProcAddressFailures.txt", ExportFailureLogPath());

    // A temporary folder named without its trailing backslash.
    const std::wstring bare = folder.substr(0, folder.size() - 1);
    ::SetEnvironmentVariableW(L"TMP", bare.c_str());
    ::SetEnvironmentVariableW(L"TEMP", bare.c_str());
    EXPECT_EQ(bare + L"\\!!!!!!!GetProcAddressFailures.txt", ExportFailureLogPath());
}

// A temporary folder that does not fit MAX_PATH is none: no cut folder, and so no log.
TEST_F(FailureLog, NoPathWhenTheTemporaryFolderIsTooLong)
{
    EXPECT_EQ(m_Dir.Path() + L"\\", ReadTempFolder());
    // Three characters of drive and MAX_PATH letters make 263, more than a MAX_PATH buffer of 260
    // can hold.
    const std::wstring longFolder = L"C:\\" + std::wstring(MAX_PATH, L'a');
    ::SetEnvironmentVariableW(L"TMP", longFolder.c_str());
    ::SetEnvironmentVariableW(L"TEMP", longFolder.c_str());
    EXPECT_EQ(L"", ReadTempFolder());
    EXPECT_EQ(L"", ExportFailureLogPath());
}

TEST(OwnModule, MainExecutableUnlessTheHostSetsOne)
{
    EXPECT_EQ(::GetModuleHandleW(nullptr), GetOwnModule());
    const std::wstring main = MainPath();
    // Adding 1 to the position of the last backslash keeps it, so the folder is expected to end in
    // one.
    EXPECT_EQ(main.substr(0, main.rfind(L'\\') + 1), GetOwnModuleFolder());
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    SetOwnModule(kernel);
    EXPECT_EQ(kernel, GetOwnModule());
    // Null restores the default. Without this step, later tests in the same process would still
    // see kernel32 as the own module.
    SetOwnModule(nullptr);
    EXPECT_EQ(::GetModuleHandleW(nullptr), GetOwnModule());
}

using ReadProfile = int (*)(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*);

std::wstring Companion(const wchar_t* name) { return test::BuildFile(std::wstring(L"companions\\setrix\\") + name); }

TEST(SetrixExports, NotLoadedGivesTheNullTable)
{
    // With 0 a remembered answer is enough, with 1 the library is looked up again. The result is a
    // real table even when nothing is loaded, with a null entry at index 1, so callers test the
    // entry and not the table.
    ExportsTable table = GetSetrixExports(0);
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(NullExportsTable(), table);
    EXPECT_EQ(nullptr, table[1]);
    // Loaded later, it is found only when asked to look again.
    CModule module(::LoadLibraryW(Companion(L"setrix.dll").c_str()));
    ASSERT_TRUE(module);
    EXPECT_EQ(NullExportsTable(), GetSetrixExports(0));
    EXPECT_NE(NullExportsTable(), GetSetrixExports(1));
}

TEST(SetrixExports, LoadedTableReadsProfilesAndAnUnloadedOneIsForgotten)
{
    test::TempDir dir;
    const std::wstring ini = dir.File(L"Ordner.ini");
    test::WriteBytes(ini, "[Ordner]\r\nDaten=C:\\Daten\r\n");
    CModule module(::LoadLibraryW(Companion(L"setrix.dll").c_str()));
    ASSERT_TRUE(module);
    ExportsTable table = GetSetrixExports(0);
    ASSERT_NE(NullExportsTable(), table);
    // The entry carries no signature of its own, so ReadProfile must match the real function:
    // file, section, key and output buffer, returning 1 for a key that is found and 0 for a
    // missing one.
    auto read = reinterpret_cast<ReadProfile>(table[1]);
    ASSERT_NE(nullptr, read);
    wchar_t buf[260];
    EXPECT_EQ(1, read(ini.c_str(), L"Ordner", L"Daten", buf));
    EXPECT_STREQ(L"C:\\Daten", buf);
    EXPECT_EQ(0, read(ini.c_str(), L"Ordner", L"Missing", buf));

    // Unloaded, the remembered function is not called, also by a caller that does not refresh.
    module.Reset();
    // Makes sure the library is really gone; if another reference held it, the next two checks
    // would prove nothing.
    ASSERT_EQ(nullptr, ::GetModuleHandleW(L"setrix.dll"));
    EXPECT_EQ(NullExportsTable(), GetSetrixExports(0));
    EXPECT_EQ(NullExportsTable(), GetSetrixExports(1));
}

TEST(SetrixExports, TheThirtyTwoBitNameIsTheFallback)
{
    // An earlier test may already have used up the first lookup, and the 0 passed below does not
    // ask for a new one.
    if (!test::FirstTestOfProcess())
        GTEST_SKIP() << "the fallback is tried at the first lookup of the process, which an earlier test made: run alone";
    CModule module(::LoadLibraryW(Companion(L"setrixx86.dll").c_str()));
    ASSERT_TRUE(module);
    ExportsTable table = GetSetrixExports(0);
    EXPECT_NE(NullExportsTable(), table);
    EXPECT_NE(nullptr, table[1]);
}

}  // namespace
}  // namespace vek

/*
 * Checks how the library reads AutoCAD's support path, searches for files along it, expands legacy
 * variables and finds the roaming folder, by writing registry values and comparing the answers.
 * The fixture's helpers install a product, make it and a profile current and store support values,
 * which the called functions then read back. Registry values may be rewritten between two calls,
 * but the path variables are filled once per process, so a test with an environment variable of
 * its own must set it before the first expansion.
 */
#include "acad/Support.h"
#include "product/Legacy.h"
#include "product/PathVariables.h"

#include "platform/Handle.h"
#include "tests/acad/AcadFixture.h"
#include "tests/support/FirstUse.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

using test::AcadProduct;

class Support : public test::AcadMachine {
protected:
    // Expandable values go through the path variables, taken from the environment once per
    // process: a test that sets a variable of its own runs first in its process (see
    // VEK_FIRST_HERE_OR_ALONE_IN_CHILD), and the table then has it.
    static bool VariableKnown(const wchar_t* variable, const std::wstring& value)
    {
        // The result 1 is not enough: a table filled earlier could know the name with another
        // value, so the text must match too. This call is itself an expansion, so it fills the
        // table if nothing has done so yet.
        std::wstring out;
        return ExpandPathVariables((L"%" + std::wstring(variable) + L"%").c_str(), out) == 1 && out == value;
    }

    // Makes p and the profile current in one go. SetSupport only writes values, so a test can add
    // more profiles afterwards without changing which one is current.
    void Current(const AcadProduct& p, const wchar_t* profile)
    {
        Install({p});
        SetCurrent(p.family, p.release, p.product);
        SetProfile(p, profile);
    }
    // The value name is a parameter because AutoCAD's list is read from "ACAD" and LT's from
    // "Support". Pass REG_EXPAND_SZ for text whose variables are to be expanded.
    void SetSupport(const AcadProduct& p, const wchar_t* profile, const wchar_t* value, const std::wstring& text,
                    DWORD type = REG_SZ)
    {
        PutString(HKEY_CURRENT_USER, Key(p) + L"\\Profiles\\" + profile + L"\\General", value, text, type);
    }
};

// Both products share the release and differ in family and product key. Neither has a location
// here; the file search test sets one in a copy of its own.
const AcadProduct kAcad{L"AutoCAD", L"R23.1", L"ACAD-3001:409", L"AutoCAD 2020 - English"};
const AcadProduct kLt{L"AutoCAD LT", L"R23.1", L"ACADLT-3001:409", L"AutoCAD LT 2020 - English"};

TEST_F(Support, EntriesAreCleanedAndListedOnce)
{
    Current(kAcad, L"Vek");
    // Five non-empty pieces become three entries: blanks and tabs around a piece go, empty pieces
    // are skipped, and the end is brought to exactly one backslash. "c:\one" then equals "C:\One\"
    // but for case and is dropped, so the first spelling stays.
    SetSupport(kAcad, L"Vek", L"ACAD", L"C:\\One\\;;  C:\\Two  ;c:\\one;\tC:\\Three\\\\ ;");
    // The entry already in the list shows that the call appends and does not clear what the caller
    // had.
    CStringArray list{L"kept"};
    EXPECT_EQ(1, GetAcadSupportPath(list));
    EXPECT_EQ((std::vector<std::wstring>{L"kept", L"C:\\One\\", L"C:\\Two\\", L"C:\\Three\\"}), list.Items());
}

TEST_F(Support, AutoCADsOwnShapeAsAnExpandableValue)
{
    VEK_FIRST_HERE_OR_ALONE_IN_CHILD();
    ::SetEnvironmentVariableW(L"UserProfile", L"C:\\Users\\u");
    // Ends the test here if the table already held something else, so that the comparison of the
    // list below can only be about the support path.
    ASSERT_TRUE(VariableKnown(L"UserProfile", L"C:\\Users\\u"));
    Current(kAcad, L"<<Unnamed Profile>>");
    SetSupport(kAcad, L"<<Unnamed Profile>>", L"ACAD",
               L"%UserProfile%\\AppData\\Roaming\\Autodesk\\AutoCAD 2020\\R23.1\\enu\\Support;"
               L"C:\\Program Files\\Autodesk\\AutoCAD 2020\\Support;%NOSUCH%\\Fonts;",
               REG_EXPAND_SZ);
    CStringArray list;
    EXPECT_EQ(1, GetAcadSupportPath(list));
    // An unknown path variable expands to nothing, so "%NOSUCH%\Fonts" leaves "\Fonts\". The
    // legacy expansion differs: it keeps an unknown name as written. The semicolon at the end of
    // the value adds no entry.
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Users\\u\\AppData\\Roaming\\Autodesk\\AutoCAD 2020\\R23.1\\enu\\Support\\",
                                         L"C:\\Program Files\\Autodesk\\AutoCAD 2020\\Support\\", L"\\Fonts\\"}),
              list.Items());
}

TEST_F(Support, LtProfilesReadSupportAndMissingProfilesGiveNothing)
{
    CStringArray list;
    // No product is installed at this point, so there is no profile to read. The same list is used
    // again below, where its single entry also proves that this call added nothing.
    EXPECT_EQ(0, GetAcadSupportPath(list));
    Current(kLt, L"Default");
    // A decoy: for LT a value named "ACAD" must be ignored even when it is there.
    SetSupport(kLt, L"Default", L"ACAD", L"C:\\Wrong");
    SetSupport(kLt, L"Default", L"Support", L"C:\\LT\\Support");
    EXPECT_EQ(1, GetAcadSupportPath(list));
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\LT\\Support\\"}), list.Items());
}

TEST_F(Support, AllProfilesInSortedOrderStoppingAtOneWithoutGeneral)
{
    Current(kAcad, L"B");
    SetSupport(kAcad, L"A", L"ACAD", L"C:\\A");
    // "c:\a" repeats profile A's folder in another case, so duplicates are dropped across profiles
    // as well as within one.
    SetSupport(kAcad, L"B", L"ACAD", L"C:\\B;c:\\a");
    // Profile C gets its key but no General subkey. The walk gives up there with result 0, keeps
    // what A and B gave and never reaches D.
    PutKey(HKEY_CURRENT_USER, Key(kAcad) + L"\\Profiles\\C");
    SetSupport(kAcad, L"D", L"ACAD", L"C:\\D");
    CStringArray list;
    // The second argument 1 asks for all profiles: A comes first although B is the current one.
    EXPECT_EQ(0, GetAcadSupportPath(list, 1));
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\A\\", L"C:\\B\\"}), list.Items());
}

// Only text that fits is a support path; anything else makes the profile unreadable, with no
// entry from it, nothing of the text read before it and nothing from beyond the buffer.
TEST_F(Support, ValuesThatAreNoWholeTextAreUnreadable)
{
    wchar_t files[MAX_PATH];
    // On success the call returns the length without the terminator, on a short buffer the size it
    // needs, and 0 on failure, so the range check below covers all three.
    const DWORD n = ::GetEnvironmentVariableW(L"CommonProgramFiles", files, MAX_PATH);
    ASSERT_TRUE(n > 3 && n < MAX_PATH);
    const std::wstring token = L"%CommonProgramFiles%\\;";
    std::wstring tooLong;
    // Repeats the 22-character token until the expansion is too long while the stored text still
    // fits. With a folder of 29 characters each token expands to 31: 2114 tokens give 65534, so
    // one more is added, giving 65565 characters from only 46530 stored. A folder under 21
    // characters cannot get there before the first limit stops the loop, which the assertion
    // reports.
    while (tooLong.size() + token.size() < 65535 && tooLong.size() / token.size() * (n + 2) <= 65536)
        tooLong += token;
    ASSERT_GT(tooLong.size() / token.size() * (n + 2), 65536u) << "the expansion would fit";

    struct Case {
        const char* what;
        DWORD type;
        std::string bytes;
    };
    // The explicit length is needed because a string built from the literal alone would end at its
    // first zero byte. Read as UTF-16 the bytes spell "ZZ", so a reader that ignored the type
    // would take them for a path.
    const std::string zz("Z\0Z\0", 4);
    std::string filled;
    for (int i = 0; i < 65536; ++i)
        filled += std::string("Z\0", 2);
    // 65536 characters without a zero among them: the text itself takes up the whole buffer.
    std::string unterminated;
    for (int i = 0; i < 65536; ++i)
        unterminated += std::string("x\0", 2);
    // "C:\M" with the two zero characters that close a multi-string. Its first string looks like a
    // proper folder, so only the type can rule it out.
    const std::string multi("C\0:\0\\\0M\0\0\0\0\0", 12);
    const std::string expand(reinterpret_cast<const char*>(tooLong.c_str()), (tooLong.size() + 1) * sizeof(wchar_t));
    const Case cases[] = {
        {"binary", REG_BINARY, zz},
        {"number", REG_DWORD, zz},
        {"binary filling the buffer", REG_BINARY, filled},
        {"multi-string", REG_MULTI_SZ, multi},
        {"text with no room for its terminator", REG_SZ, unterminated},
        {"expansion beyond the buffer", REG_EXPAND_SZ, expand},
    };
    Current(kAcad, L"B");
    // Profile A sorts before B and holds longer text than the short cases, so leftovers of it
    // would show up as extra entries.
    SetSupport(kAcad, L"A", L"ACAD", L"C:\\A;C:\\Stale text of the profile before");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutValue(HKEY_CURRENT_USER, Key(kAcad) + L"\\Profiles\\B\\General", L"ACAD", c.type, c.bytes.data(),
                 static_cast<DWORD>(c.bytes.size()));
        CStringArray list;
        EXPECT_EQ(0, GetAcadSupportPath(list, 1));
        EXPECT_EQ((std::vector<std::wstring>{L"C:\\A\\", L"C:\\Stale text of the profile before\\"}), list.Items());
    }

    // The expansion that outgrows the buffer is refused, and the buffer keeps the text as read.
    CRegKey key;
    // The last case of the loop left the expandable text in profile B; here it is read directly to
    // see the result code and the buffer.
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, (Key(kAcad) + L"\\Profiles\\B\\General").c_str(), 0,
                                             KEY_READ | KEY_WOW64_64KEY, key.Put()));
    std::vector<wchar_t> buf(65536);
    DWORD type = 0, size = 65536 * sizeof(wchar_t);
    EXPECT_EQ(111, ReadSupportValue(key.Get(), L"ACAD", type, buf.data(), size));
    EXPECT_EQ(tooLong, std::wstring(buf.data()));
}

TEST_F(Support, ExpandedValueTooLargeReadsAs111)
{
    VEK_FIRST_HERE_OR_ALONE_IN_CHILD();
    ::SetEnvironmentVariableW(L"LONGFOLDER", (L"C:\\" + std::wstring(200, L'x')).c_str());
    // The folder has 203 characters, the 3 of "C:\" and 200 of "x"; the sizes below follow from
    // this.
    ASSERT_TRUE(VariableKnown(L"LONGFOLDER", L"C:\\" + std::wstring(200, L'x')));
    PutString(HKEY_CURRENT_USER, L"Software\\VekSupport", L"V", L"%LONGFOLDER%;%LONGFOLDER%", REG_EXPAND_SZ, RegView::Process);
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\VekSupport", 0, KEY_READ, key.Put()));
    // The buffer is larger than the 64 characters announced in size, and the filler behind them
    // reveals any write past that limit. The stored text has 25 characters and fits; its expansion
    // does not.
    std::vector<wchar_t> buf(100, 0xBDBD);
    DWORD type = 0, size = 64 * sizeof(wchar_t);
    EXPECT_EQ(111, ReadSupportValue(key.Get(), L"V", type, buf.data(), size));
    EXPECT_STREQ(L"%LONGFOLDER%;%LONGFOLDER%", buf.data());
    for (std::size_t i = 64; i < buf.size(); ++i)
        ASSERT_EQ(wchar_t(0xBDBD), buf[i]);
    std::vector<wchar_t> big(1000);
    size = 1000 * sizeof(wchar_t);
    EXPECT_EQ(ERROR_SUCCESS, ReadSupportValue(key.Get(), L"V", type, big.data(), size));
    // On success size is the byte count of the expanded text with its terminator: 203 + 1 + 203
    // characters and the zero make 408.
    EXPECT_EQ((2 * 203 + 2) * sizeof(wchar_t), size);
}

TEST_F(Support, FindFilePrefersTheAutoCADFolder)
{
    test::TempDir dir;
    ::CreateDirectoryW(dir.File(L"acad").c_str(), nullptr);
    ::CreateDirectoryW(dir.File(L"support").c_str(), nullptr);
    ::CreateDirectoryW(dir.File(L"support\\menu.cuix").c_str(), nullptr);  // a folder named like the file
    test::WriteBytes(dir.File(L"acad\\both.lsp"), "");
    test::WriteBytes(dir.File(L"support\\both.lsp"), "");
    test::WriteBytes(dir.File(L"support\\only.lsp"), "");
    AcadProduct p = kAcad;
    const std::wstring location = dir.File(L"acad");
    p.location = location.c_str();
    Current(p, L"Vek");
    // The support folder is not the product's own folder, so "both.lsp" shows which of the two is
    // searched first and "only.lsp" that the search goes on to the second.
    SetSupport(p, L"Vek", L"ACAD", dir.File(L"support"));
    struct Case {
        const wchar_t* name;
        int result;
        std::wstring path;
    };
    // A pattern such as "b?th.lsp" would match a file made above if it reached a directory search,
    // so result 0 shows that wildcards are refused. "menu.cuix" exists, but as a folder, and does
    // not count.
    const Case cases[] = {
        {L"both.lsp", 1, dir.File(L"acad\\both.lsp")},
        {L"only.lsp", 1, dir.File(L"support\\only.lsp")},
        {L"menu.cuix", 0, L""},
        {L"none.lsp", 0, L""},
        {L"", 0, L""},
        {L"*.lsp", 0, L""},
        {L"b?th.lsp", 0, L""},
        {L"only.*", 0, L""},
        {L"*", 0, L""},
        // The search's other wildcards: "<" and ">" stand for "*" and "?", a quote for ".".
        {L"only.ls>", 0, L""},
        {L"only<", 0, L""},
        {L"only\"lsp", 0, L""},
        {L"both.ls>", 0, L""},
        // A name ending in a separator names a folder, never the file.
        {L"only.lsp\\", 0, L""},
        {L"both.lsp\\", 0, L""},
        {L"only.lsp/", 0, L""},
        {L"\\", 0, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed search must empty the string, so that a caller never takes an old path for the
        // answer.
        std::wstring path = L"stale";
        EXPECT_EQ(c.result, AcadFindFile(c.name, path));
        EXPECT_EQ(c.path, path);
        EXPECT_EQ(c.result, AcadFindFile(c.name));
    }
    EXPECT_EQ(0, AcadFindFile(nullptr));
}

// Legacy variables: shell folders (machine first), then the host-plug-in setup companion's rows.
TEST_F(Support, LegacyVariablesAndTheRoamingFolder)
{
    const wchar_t* shell = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    // The backslash at the end is deliberate: "%Common AppData%" is expected without it, so that
    // text following a variable does not get a doubled separator.
    PutString(HKEY_LOCAL_MACHINE, shell, L"Common AppData", L"C:\\ProgramData\\", REG_SZ, RegView::Bits32);
    PutString(HKEY_CURRENT_USER, shell, L"AppData", L"C:\\Users\\u\\AppData\\Roaming", REG_SZ, RegView::Bits32);
    test::TempDir dir;
    test::WriteBytes(dir.File(L"vars.txt"), "%Vek Extra%=D:\\Extra\n");
    ::SetEnvironmentVariableW(L"VEK_HOSTPLUGIN_VARS", dir.File(L"vars.txt").c_str());
    CModule companion(::LoadLibraryW(test::BuildFile(L"companions\\hostplugin\\HostPluginSetup.dll").c_str()));
    ASSERT_TRUE(companion);
    ASSERT_NE(nullptr, GetHostPluginInstaller());

    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    };
    wchar_t main[MAX_PATH];
    // Both arguments are evaluated before the string is built, so the buffer is already filled and
    // the returned length is the right one.
    const std::wstring exe(main, ::GetModuleFileNameW(nullptr, main, MAX_PATH));
    // A leading ".\" stands for the folder of the running program: "C:\t\a.exe" would make ".\x"
    // into "C:\t\x".
    const std::wstring dotted = exe.substr(0, exe.rfind(L'\\')) + L"\\x";
    const Case cases[] = {
        {L"%APPDATA%\\x", L"C:\\Users\\u\\AppData\\Roaming\\x"},
        {L"%Common AppData%", L"C:\\ProgramData"},
        {L"%Vek Extra%\\y", L"D:\\Extra\\y"},
        {L"%Unknown%\\z", L"%Unknown%\\z"},
        {L"100%", L"100%"},
        {L".\\x", dotted.c_str()},
        {L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        wchar_t out[260];
        EXPECT_STREQ(c.out, ExpandLegacyVariables(c.in, out));
    }
    EXPECT_EQ(nullptr, ExpandLegacyVariables(L"x", nullptr));
    wchar_t out[260];
    // The folder's 26 characters and 400 more exceed the output array, so the text is cut to 259
    // characters and the terminator takes the last place.
    const std::wstring longer = L"%APPDATA%" + std::wstring(400, L'q');
    EXPECT_EQ(259u, std::wcslen(ExpandLegacyVariables(longer.c_str(), out)));

    std::wstring dirOut = L"stale";
    // Without an installed product both forms give an empty string and not the stale text.
    EXPECT_STREQ(L"", GetAutoCADAppDataDir(dirOut, 0));
    EXPECT_STREQ(L"", GetAutoCADAppDataDir(dirOut, 1));
    Install({kAcad});
    PutString(HKEY_CURRENT_USER, Key(kAcad), L"RoamableRootFolder",
              L"C:\\Users\\u\\AppData\\Roaming\\Autodesk\\AutoCAD 2020\\R23.1\\enu\\");
    EXPECT_STREQ(L"C:\\Users\\u\\AppData\\Roaming\\Autodesk\\AutoCAD 2020\\R23.1\\enu", GetAutoCADAppDataDir(dirOut, 0));
    EXPECT_STREQ(L"C:\\ProgramData\\Autodesk\\AutoCAD 2020\\R23.1\\enu", GetAutoCADAppDataDir(dirOut, 1));
    // A machine "AppData" row comes first and wins.
    PutString(HKEY_LOCAL_MACHINE, shell, L"AppData", L"C:\\Users\\u\\AppData\\Roaming\\Autodesk\\", REG_SZ, RegView::Bits32);
    // The rows are read afresh, so the value just written counts. It reaches one folder deeper, so
    // "Autodesk" now belongs to the part replaced and is missing from the result.
    EXPECT_STREQ(L"C:\\ProgramData\\AutoCAD 2020\\R23.1\\enu", GetAutoCADAppDataDir(dirOut, 1));

    // The companion's table is remembered; freeing the module its loader holds leaves it usable.
    companion.Reset();
    // Checked before the table is used again, since its rows came from this module.
    ASSERT_NE(nullptr, ::GetModuleHandleW(L"HostPluginSetup.dll")) << "the remembered table's module was unloaded";
    wchar_t again[260];
    EXPECT_STREQ(L"D:\\Extra\\y", ExpandLegacyVariables(L"%Vek Extra%\\y", again));
}

// The all-users form replaces the user's AppData folder at the start of the roaming folder by the
// machine-wide one; a folder elsewhere, or that folder itself, stays as it is.
TEST_F(Support, TheAllUsersFormOfTheRoamingFolder)
{
    const wchar_t* shell = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    PutString(HKEY_LOCAL_MACHINE, shell, L"Common AppData", L"C:\\ProgramData\\", REG_SZ, RegView::Bits32);
    Install({kAcad});
    struct Case {
        const wchar_t* appData;
        const wchar_t* roaming;
        const wchar_t* allUsers;
    };
    // In the first row the 26 characters of AppData are replaced and "\Autodesk\R23.1\enu" is kept
    // behind "C:\ProgramData". "RoamingOld" begins with the same 26 characters, but no separator
    // follows them, so comparing the beginning alone would wrongly accept it.
    const Case cases[] = {
        {L"C:\\Users\\u\\AppData\\Roaming", L"C:\\Users\\u\\AppData\\Roaming\\Autodesk\\R23.1\\enu\\", L"C:\\ProgramData\\Autodesk\\R23.1\\enu"},
        {L"C:\\Users\\u\\AppData\\Roaming\\", L"C:\\Users\\u\\AppData\\Roaming\\Autodesk", L"C:\\ProgramData\\Autodesk"},
        {L"C:\\Users\\u\\AppData\\Roaming", L"c:\\USERS\\U\\appdata\\roaming\\Autodesk", L"C:\\ProgramData\\Autodesk"},
        // The AppData folder itself, in any case: no folder below it, so no all-users form.
        {L"C:\\Users\\u\\AppData\\Roaming", L"C:\\Users\\u\\AppData\\Roaming\\", L"C:\\Users\\u\\AppData\\Roaming"},
        {L"C:\\Users\\u\\AppData\\Roaming\\", L"c:\\users\\U\\AppData\\Roaming", L"c:\\users\\U\\AppData\\Roaming"},
        // As long as the AppData folder and more, but elsewhere: the roaming folder as it is.
        {L"C:\\Users\\u\\AppData\\Roaming", L"D:\\Somewhere long enough\\ABCDEFGH\\tail", L"D:\\Somewhere long enough\\ABCDEFGH\\tail"},
        {L"C:\\Users\\u\\AppData\\Roaming", L"D:\\Elsewhere\\Autodesk\\R23.1\\enu\\", L"D:\\Elsewhere\\Autodesk\\R23.1\\enu"},
        {L"C:\\Users\\u\\AppData\\Roaming", L"C:\\Users\\u\\AppData\\RoamingOld\\Autodesk", L"C:\\Users\\u\\AppData\\RoamingOld\\Autodesk"},
        // Shorter than the AppData folder: as it is.
        {L"C:\\Users\\u\\AppData\\Roaming", L"C:\\Users\\u\\AppData", L"C:\\Users\\u\\AppData"},
        {L"C:\\Users\\u\\AppData\\Roaming\\Autodesk\\R23.1\\enu\\long", L"C:\\Users\\u\\AppData\\Roaming\\Autodesk\\R23.1\\enu",
         L"C:\\Users\\u\\AppData\\Roaming\\Autodesk\\R23.1\\enu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.roaming << " with AppData " << c.appData);
        PutString(HKEY_CURRENT_USER, shell, L"AppData", c.appData, REG_SZ, RegView::Bits32);
        PutString(HKEY_CURRENT_USER, Key(kAcad), L"RoamableRootFolder", c.roaming);
        std::wstring out = L"stale";
        EXPECT_STREQ(c.allUsers, GetAutoCADAppDataDir(out, 1));
        EXPECT_EQ(c.allUsers, out);
        // The expected text is the stored one less a single closing backslash, with its case
        // unchanged. Reading the last character needs a non-empty value, which holds for every
        // row.
        std::wstring own(c.roaming);
        if (own.back() == L'\\')
            own.pop_back();
        EXPECT_EQ(own, GetAutoCADAppDataDir(out, 0)) << "the user's own form stays as it is";
    }
}

// A shell folder value that holds no text gives no legacy row, so it hides no folder of the other
// part.
TEST_F(Support, LegacyRowsComeOnlyFromText)
{
    const wchar_t* shell = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    PutString(HKEY_CURRENT_USER, shell, L"AppData", L"C:\\Users\\u\\Roaming", REG_SZ, RegView::Bits32);
    struct Case {
        const char* what;
        DWORD type;
        std::string bytes;
    };
    // The binary and multi-string bytes spell "C:\X". Machine rows come before the user's, so
    // taking one for text would give "C:\X\x" in place of the user's folder.
    const Case cases[] = {
        {"number", REG_DWORD, std::string("Z\0Z\0", 4)},
        {"binary", REG_BINARY, std::string("C\0:\0\\\0X\0", 8)},
        {"multi-string", REG_MULTI_SZ, std::string("C\0:\0\\\0X\0\0\0\0\0", 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutValue(HKEY_LOCAL_MACHINE, shell, L"AppData", c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()), RegView::Bits32);
        wchar_t out[260];
        EXPECT_STREQ(L"C:\\Users\\u\\Roaming\\x", ExpandLegacyVariables(L"%AppData%\\x", out));
    }
}

}  // namespace
}  // namespace vek

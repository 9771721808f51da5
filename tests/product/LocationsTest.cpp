#include "product/Edition.h"
#include "product/Locations.h"

#include "tests/support/FirstUse.h"
#include "tests/support/RegistryFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <string>

namespace vek {
namespace {

constexpr wchar_t kMain[] = L"Software\\Vekto\\Vek Tessary 2020";
constexpr wchar_t kPirk[] = L"Software\\Vekto\\Vek Pirk 2020";

// Puts an edition into the shared block, from which the first detection of this process takes
// it; the process then keeps that answer. Run whole, an earlier test may have decided another
// edition already: Holds() tells. The block is emptied again at the end, since programs that
// later tests start read it too.
class EditionScope {
public:
    // The block is filled before the detection is triggered, because the first detection settles
    // the answer.
    EditionScope(int code, const wchar_t* name)
    {
        SharedEditionBlock& block = EditionBlock();
        block.code = code;
        std::wcscpy(block.name, name);
        int detected = 0;
        std::wstring detectedName;
        DetectProductEdition(&detected, detectedName);
        // A positive code must come back together with its name. For zero or a negative code,
        // kEditionNone is expected and the name is not compared: a code of -1 holds when the
        // detection found no edition.
        m_Holds = detected == (code > 0 ? code : kEditionNone) && (code <= 0 || detectedName == name);
    }
    // Marks only the block as empty. The edition already detected stays in force for this process,
    // so a second scope with another edition would not hold.
    ~EditionScope()
    {
        SharedEditionBlock& block = EditionBlock();
        block.code = -1;
        block.name[0] = L'\0';
    }
    // Copying is ruled out because the destructor of a copy would empty the block while the
    // original is still in use.
    EditionScope(const EditionScope&) = delete;
    EditionScope& operator=(const EditionScope&) = delete;

    // Tests assert this before anything else, since their expected texts are meaningless under
    // another edition.
    bool Holds() const { return m_Holds; }

private:
    bool m_Holds = false;
};

class Folders : public test::RegistryTest {
protected:
    // Calls f with a caller buffer guarded by sentinels; the text it filled.
    template <typename F>
    static std::wstring Call(F f)
    {
        // The functions may use 260 characters; the remaining 40 are filled with a sentinel and
        // must come back unchanged.
        wchar_t buf[300];
        std::wmemset(buf, 0xBDBD, 300);
        wchar_t* got = f(buf);
        // A function given a buffer has to return that same buffer, not its internal one.
        EXPECT_EQ(buf, got);
        for (int i = 260; i < 300; ++i)
            EXPECT_EQ(wchar_t(0xBDBD), buf[i]) << "written past 260 characters";
        return got;
    }
};

TEST_F(Folders, CentralAppDirByYearAndValue)
{
    PutString(HKEY_LOCAL_MACHINE, kMain, L"InstallDir", L"C:\\VT2020", REG_SZ, RegView::Bits32);
    PutString(HKEY_LOCAL_MACHINE, L"Software\\Vekto\\Vek Tessary 2017", L"InstallDir", L"C:\\VT2017", REG_SZ, RegView::Bits32);
    PutString(HKEY_LOCAL_MACHINE, L"Software\\Vekto\\Vek Olm 2016", L"InstallDir", L"C:\\Olm2016", REG_SZ, RegView::Bits32);
    PutString(HKEY_LOCAL_MACHINE, L"Software\\Vekto\\Vek Tessary 2018", nullptr, L"C:\\DefaultOnly", REG_SZ, RegView::Bits32);
    PutString(HKEY_LOCAL_MACHINE, L"Software\\Vekto\\Vek Tessary 2019", L"InstallDir", std::wstring(300, L'x'), REG_SZ, RegView::Bits32);
    PutString(HKEY_LOCAL_MACHINE, L"Software\\Vekto\\Vek Tessary 2019", nullptr, L"C:\\Fallback", REG_SZ, RegView::Bits32);
    PutString(HKEY_LOCAL_MACHINE, L"Software\\Vekto\\Vek Tessary 2021", L"InstallDir", std::wstring(259, L'y'), REG_SZ, RegView::Bits32);
    PutString(HKEY_LOCAL_MACHINE, L"Software\\Vekto\\Vek Tessary 2022", L"InstallDir", std::wstring(260, L'z'), REG_SZ, RegView::Bits32);
    PutString(HKEY_LOCAL_MACHINE, kPirk, L"InstallDir", L"C:\\Pirk", REG_SZ, RegView::Bits32);
    PutString(HKEY_LOCAL_MACHINE, kPirk, L"InstallDir_QF", L"C:\\PirkQF", REG_SZ, RegView::Bits32);

    struct Case {
        int year;
        std::wstring value;
    };
    const Case cases[] = {
        {2020, L"C:\\VT2020"}, {2017, L"C:\\VT2017"}, {2016, L"C:\\Olm2016"}, {2018, L"C:\\DefaultOnly"},
        {2019, L"C:\\Fallback"}, {2021, std::wstring(259, L'y')}, {2022, L""}, {2030, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(c.value, Call([&](wchar_t* b) { return GetCentralAppDir(b, c.year); }));
    }
    EXPECT_EQ(L"C:\\VT2020", Call([](wchar_t* b) { return GetCentralAppDir(b); }));
    EXPECT_EQ(L"C:\\Pirk", Call([](wchar_t* b) { return GetCentralRAppDir(b, 2020); }));
    EXPECT_EQ(L"", Call([](wchar_t* b) { return GetCentralRAppDir(b, 2019); }));

    // Without a caller buffer each function has its own, overwritten by its next call.
    const wchar_t* own = GetCentralAppDir(nullptr, 2017);
    EXPECT_STREQ(L"C:\\VT2017", own);
    EXPECT_EQ(own, GetCentralAppDir(nullptr, 2016));
    EXPECT_STREQ(L"C:\\Olm2016", own);
    EXPECT_NE(own, GetCentralAppDir(nullptr));
    EXPECT_STREQ(L"C:\\Olm2016", own);
}

// The installation folder is handed out as the registry holds it: an expandable string is not
// expanded, and the 260-character limit applies to that text. A value of another type holds no
// folder and, like a missing one, leaves it to the key's default value.
TEST_F(Folders, CentralAppDirAsStored)
{
    ::SetEnvironmentVariableW(L"VEKSHORT", L"C:\\S");
    ::SetEnvironmentVariableW(L"VEKLONG", (L"C:\\" + std::wstring(250, L'l')).c_str());
    const std::wstring longest = L"%VEKSHORT%\\" + std::wstring(248, L'x');  // 259 characters
    const std::wstring tooLong = longest + L"x";
    const std::uint32_t number = 42;
    const std::string binary("C\0:\0\\\0B\0\0\0", 10), multi("C\0:\0\\\0M\0\0\0\0\0", 12);
    struct Case {
        const char* what;
        DWORD type;
        std::string bytes;  // the value InstallDir
        bool withDefault;   // the key's default value "C:\Default" too
        std::wstring expected;
    };
    const auto text = [](const std::wstring& t) {
        return std::string(reinterpret_cast<const char*>(t.c_str()), (t.size() + 1) * sizeof(wchar_t));
    };
    const Case cases[] = {
        {"expandable string", REG_EXPAND_SZ, text(L"%SystemRoot%\\tess"), true, L"%SystemRoot%\\tess"},
        {"string with a reference", REG_SZ, text(L"%SystemRoot%\\tess"), true, L"%SystemRoot%\\tess"},
        {"expandable, longer once expanded", REG_EXPAND_SZ, text(L"%VEKLONG%\\tess"), false, L"%VEKLONG%\\tess"},
        {"expandable of 259 characters", REG_EXPAND_SZ, text(longest), false, longest},
        {"expandable of 260 characters, shorter once expanded", REG_EXPAND_SZ, text(tooLong), true, L"C:\\Default"},
        {"number", REG_DWORD, std::string(reinterpret_cast<const char*>(&number), 4), true, L"C:\\Default"},
        {"number, no default", REG_DWORD, std::string(reinterpret_cast<const char*>(&number), 4), false, L""},
        {"binary", REG_BINARY, binary, true, L"C:\\Default"},
        {"multi-string", REG_MULTI_SZ, multi, true, L"C:\\Default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Vekto");
        PutValue(HKEY_LOCAL_MACHINE, kMain, L"InstallDir", c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()), RegView::Bits32);
        if (c.withDefault)
            PutString(HKEY_LOCAL_MACHINE, kMain, nullptr, L"C:\\Default", REG_SZ, RegView::Bits32);
        EXPECT_EQ(c.expected, Call([](wchar_t* b) { return GetCentralAppDir(b); }));
        EXPECT_EQ(c.expected, Call([](wchar_t* b) { return GetCentralAppDir(b, 2020); }));
    }
    // The default value is read the same way.
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Vekto");
    PutString(HKEY_LOCAL_MACHINE, kPirk, nullptr, L"%SystemRoot%\\pirk", REG_EXPAND_SZ, RegView::Bits32);
    EXPECT_EQ(L"%SystemRoot%\\pirk", Call([](wchar_t* b) { return GetCentralRAppDir(b, 2020); }));
    PutDword(HKEY_LOCAL_MACHINE, kPirk, nullptr, 7, RegView::Bits32);
    EXPECT_EQ(L"", Call([](wchar_t* b) { return GetCentralRAppDir(b, 2020); }));
    ::SetEnvironmentVariableW(L"VEKSHORT", nullptr);
    ::SetEnvironmentVariableW(L"VEKLONG", nullptr);
}

TEST_F(Folders, LocalAppDirsExpandOrFallBackToTheEnvironment)
{
    PutString(HKEY_LOCAL_MACHINE, kMain, L"AppData", L"%SystemDrive%\\Daten", REG_SZ, RegView::Bits32);
    PutString(HKEY_LOCAL_MACHINE, L"Software\\Vekto\\Vek Tessary 2019", L"AppData_TS", L"C:\\TS", REG_SZ, RegView::Bits32);
    PutKey(HKEY_LOCAL_MACHINE, L"Software\\Vekto\\Vek Tessary 2018", RegView::Bits32);
    wchar_t drive[8];
    ASSERT_GT(::GetEnvironmentVariableW(L"SystemDrive", drive, 8), 0u);
    ::SetEnvironmentVariableW(L"AppData", L"C:\\Users\\u\\Roaming");

    EXPECT_EQ(std::wstring(drive) + L"\\Daten", Call([](wchar_t* b) { return GetLocalAppDir(b); }));
    EXPECT_EQ(L"C:\\TS", Call([](wchar_t* b) { return GetLocalAppDir(b, 2019); }));
    EXPECT_EQ(L"", Call([](wchar_t* b) { return GetLocalAppDir(b, 2018); }));  // the key without values
    EXPECT_EQ(L"C:\\Users\\u\\Roaming\\Vekto\\Vek Tessary 2024", Call([](wchar_t* b) { return GetLocalAppDir(b, 2024); }));
    EXPECT_EQ(L"C:\\Users\\u\\Roaming\\Vekto\\Vek Pirk 2020", Call([](wchar_t* b) { return GetLocalRAppDir(b); }));
    ::SetEnvironmentVariableW(L"AppData", L"C:\\Users\\u\\Roaming\\");
    EXPECT_EQ(L"C:\\Users\\u\\Roaming\\Vekto\\Vek Pirk 2021", Call([](wchar_t* b) { return GetLocalRAppDir(b, 2021); }));
    PutString(HKEY_LOCAL_MACHINE, kPirk, L"AppData", L"C:\\PirkData", REG_SZ, RegView::Bits32);
    EXPECT_EQ(L"C:\\PirkData", Call([](wchar_t* b) { return GetLocalRAppDir(b); }));
    ::SetEnvironmentVariableW(L"AppData", nullptr);
    EXPECT_EQ(L"Vekto\\Vek Tessary 2024", Call([](wchar_t* b) { return GetLocalAppDir(b, 2024); }));
}

TEST_F(Folders, UserAppDirPrefersTheUserPart)
{
    PutString(HKEY_CURRENT_USER, kMain, L"AppData", L"C:\\User", REG_SZ, RegView::Bits32);
    PutString(HKEY_LOCAL_MACHINE, kMain, L"AppData", L"C:\\Machine", REG_SZ, RegView::Bits32);
    PutString(HKEY_LOCAL_MACHINE, L"Software\\Vekto\\Vek Olm 2016", L"AppData_", L"C:\\NoSuffix", REG_SZ, RegView::Bits32);
    ::SetEnvironmentVariableW(L"AppData", L"C:\\Env");
    EXPECT_EQ(L"C:\\User", Call([](wchar_t* b) { return GetUserAppDir(b, 2020); }));
    // No edition here: the second value name has no suffix.
    EXPECT_EQ(L"C:\\NoSuffix", Call([](wchar_t* b) { return GetUserAppDir(b, 2016); }));
    EXPECT_EQ(L"C:\\Env\\Vekto\\Vek Tessary 2015", Call([](wchar_t* b) { return GetUserAppDir(b, 2015); }));
}

// An empty value counts as missing: it never ends the search before the next value, the next part
// or the fallback.
TEST_F(Folders, EmptyValuesDoNotSkipTheFallbacks)
{
    struct Value {
        HKEY root;
        const wchar_t* key;
        const wchar_t* name;
        const wchar_t* text;
    };
    struct Case {
        const char* what;
        std::vector<Value> values;
        wchar_t* (*call)(wchar_t*);
        const wchar_t* expected;
    };
    const wchar_t* olm = L"Software\\Vekto\\Vek Olm 2016";
    const Case cases[] = {
        {"user data: the shell folder", {{HKEY_CURRENT_USER, kMain, L"AppData", L""}},
         [](wchar_t* b) { return GetUserAppDir(b, 2020); }, L"C:\\Env\\Vekto\\Vek Tessary 2020"},
        {"user data: the machine part", {{HKEY_CURRENT_USER, kMain, L"AppData", L""}, {HKEY_LOCAL_MACHINE, kMain, L"AppData", L"C:\\Machine"}},
         [](wchar_t* b) { return GetUserAppDir(b, 2020); }, L"C:\\Machine"},
        {"user data: the second name", {{HKEY_CURRENT_USER, olm, L"AppData", L""}, {HKEY_CURRENT_USER, olm, L"AppData_", L"C:\\Second"}},
         [](wchar_t* b) { return GetUserAppDir(b, 2016); }, L"C:\\Second"},
        {"installation: the default value", {{HKEY_LOCAL_MACHINE, kMain, L"InstallDir", L""}, {HKEY_LOCAL_MACHINE, kMain, nullptr, L"C:\\Default"}},
         [](wchar_t* b) { return GetCentralAppDir(b); }, L"C:\\Default"},
        {"local data: the second name", {{HKEY_LOCAL_MACHINE, kMain, L"AppData", L""}, {HKEY_LOCAL_MACHINE, kMain, L"AppData_TS", L"C:\\TS"}},
         [](wchar_t* b) { return GetLocalAppDir(b); }, L"C:\\TS"},
    };
    ::SetEnvironmentVariableW(L"AppData", L"C:\\Env");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            ::RegDeleteTreeW(root, L"Software\\Vekto");
        for (const Value& v : c.values)
            PutString(v.root, v.key, v.name, v.text, REG_SZ, RegView::Bits32);
        EXPECT_EQ(c.expected, Call(c.call));
    }
}

TEST_F(Folders, QuillfernEditionReadsTheLightInstallValue)
{
    VEK_FIRST_HERE_OR_ALONE_IN_CHILD();
    const EditionScope edition(3, L"Vek Quillfern");
    ASSERT_TRUE(edition.Holds()) << "the edition set up here was not the one detected";
    PutString(HKEY_LOCAL_MACHINE, kMain, L"InstallDir", L"C:\\VT", REG_SZ, RegView::Bits32);
    PutString(HKEY_LOCAL_MACHINE, kMain, L"InstallDir_QF", L"C:\\QF", REG_SZ, RegView::Bits32);
    PutString(HKEY_CURRENT_USER, kMain, L"AppData_QF", L"C:\\UserQF", REG_SZ, RegView::Bits32);
    EXPECT_EQ(1, UsesQuillfernInstallDir());
    EXPECT_EQ(L"C:\\QF", Call([](wchar_t* b) { return GetCentralAppDir(b); }));
    EXPECT_EQ(L"C:\\UserQF", Call([](wchar_t* b) { return GetUserAppDir(b, 2020); }));
    int flags = 0;
    UsesQuillfernInstallDir(&flags);
    EXPECT_EQ(1, flags);
}

struct AdaptCase {
    const wchar_t* in;
    const wchar_t* out;
};

// Runs each text through both overloads, the one for a character pointer and the one for a string,
// and expects the same result. The string overload gets a copy, so the table stays unchanged.
void ExpectAdapted(const std::vector<AdaptCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_STREQ(c.out, AdaptToEdition(c.in));
        std::wstring inPlace = c.in;
        EXPECT_EQ(c.out, AdaptToEdition(inPlace));
    }
}

TEST(Adapt, Quillfern)
{
    VEK_FIRST_HERE_OR_ALONE_IN_CHILD();
    const EditionScope edition(3, L"");
    ASSERT_TRUE(edition.Holds()) << "the edition set up here was not the one detected";
    // The value name InstallDir is matched as a whole and in any case, so InstallDir2 stays as it
    // is. Product names are also replaced inside longer texts: C:\Vek Olm 2016\x becomes C:\Vek
    // Quillfern 2016\x and keeps its year.
    ExpectAdapted({{L"InstallDir", L"InstallDir_QF"},
                   {L"installdir", L"InstallDir_QF"},
                   {L"%VekTessary_2020_U%", L"%VekTessary_QF_2020_U%"},
                   {L"Vek Tessary(M).chm", L"Vek Quillfern(m).chm"},
                   {L"InstallDir2", L"InstallDir2"},
                   {L"C:\\Vek Olm 2016\\x", L"C:\\Vek Quillfern 2016\\x"},
                   {L"vek olm", L"Vek Quillfern"}});
}

TEST(Adapt, Tessary)
{
    VEK_FIRST_HERE_OR_ALONE_IN_CHILD();
    const EditionScope edition(4, L"Vek Tessary");
    ASSERT_TRUE(edition.Holds()) << "the edition set up here was not the one detected";
    // The longer spellings have to be recognized before the short one. If Vek Olm were replaced
    // first, Vek Olm+ would become Vek Tessary+ and keep a stray plus sign. A text that already
    // carries the edition's name is not changed again.
    ExpectAdapted({{L"InstallDir", L"InstallDir_TS"},
                   {L"Symbole", L"Symbole_T"},
                   {L"Vek Tessary.chm", L"Vek Tessary.chm"},
                   {L"Vek Olm(+) Vek Olm+ Vek Olm", L"Vek Tessary Vek Tessary Vek Tessary"},
                   {L"Vek Tessary 2020", L"Vek Tessary 2020"}});
}

TEST(Adapt, OlmPlusKeepsItsNameAndDropsThePlusOfHelpFiles)
{
    VEK_FIRST_HERE_OR_ALONE_IN_CHILD();
    const EditionScope edition(2, L"Vek Olm+");
    ASSERT_TRUE(edition.Holds()) << "the edition set up here was not the one detected";
    // The plus is dropped only from a .chm file that stands alone or lies in a Help folder; the
    // .txt file and the one below Docs keep it. The match ignores case, and the extension keeps
    // its spelling, so .CHM stays in capitals.
    ExpectAdapted({{L"InstallDir", L"InstallDir"},
                   {L"Help\\Vek Olm+.chm", L"Help\\Vek Olm.chm"},
                   {L"C:\\P\\help\\vek olm+.CHM", L"C:\\P\\help\\Vek Olm.CHM"},
                   {L"Vek Olm+.chm", L"Vek Olm.chm"},
                   {L"Vek Olm+.txt", L"Vek Olm+.txt"},
                   {L"Docs\\Vek Olm+.chm", L"Docs\\Vek Olm+.chm"}});
}

TEST(Adapt, CadRenamesTheWholeFamily)
{
    VEK_FIRST_HERE_OR_ALONE_IN_CHILD();
    const EditionScope edition(5, L"");
    ASSERT_TRUE(edition.Holds()) << "the edition set up here was not the one detected";
    // The year disappears together with the names Vek Tessary and Vek Quillfern. In the first text
    // only Vek Tessary_Ext is replaced, which leaves ACA 2020 behind the new name.
    ExpectAdapted({{L"Vek Tessary_ExtACA 2020", L"Vek CADACA 2020"},
                   {L"C:\\Vek Tessary 2020\\Vek Quillfern 2020", L"C:\\Vek CAD\\Vek CAD"},
                   {L"Vek Olm", L"Vek CAD"},
                   {L"InstallDir", L"InstallDir"}});
}

TEST(Adapt, WithoutAnEditionNamesStay)
{
    VEK_FIRST_HERE_OR_ALONE_IN_CHILD();
    const EditionScope edition(-1, L"");
    ASSERT_TRUE(edition.Holds()) << "the edition set up here was not the one detected";
    ExpectAdapted({{L"Vek Olm 2016", L"Vek Olm 2016"}, {L"InstallDir", L"InstallDir"}, {L"", L""}});
    // A null pointer comes back as null. The cast is needed to select the pointer overload.
    EXPECT_EQ(nullptr, AdaptToEdition(static_cast<const wchar_t*>(nullptr)));
}

TEST(Adapt, RingKeepsFiveHundredTexts)
{
    std::vector<const wchar_t*> texts;
    // The argument is a temporary that dies at the end of each statement, so the stored pointers
    // stay valid only because they refer to the ring's own texts.
    for (int i = 0; i < 500; ++i)
        texts.push_back(AdaptToEdition((L"t" + std::to_wstring(i)).c_str()));
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(L"t" + std::to_wstring(i), texts[static_cast<std::size_t>(i)]);
    // Call 501 reuses the slot of the first text and leaves the second alone. This holds wherever
    // in the ring earlier tests had stopped, as 500 calls go round exactly once.
    AdaptToEdition(L"next");
    EXPECT_STREQ(L"next", texts[0]);
    EXPECT_STREQ(L"t1", texts[1]);
}

}  // namespace
}  // namespace vek

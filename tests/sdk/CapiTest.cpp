// The C interface against bad input: null pointers, sizes of 0 and 1, unterminated texts, closed
// and foreign handles, long registry paths and locked files. Every call gives its documented code,
// writes nothing past the stated size and loses nothing in the store.
#include "vek/VekSupport.h"
#include "vek/Revision.h"

#include "capi/HandleTable.h"
#include "tests/support/FileHolder.h"
#include "tests/support/Process.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipWriter.h"

#include "platform/Handle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vek {
namespace {

// Calls the exported C functions with good and bad arguments and checks the result code, the
// reported size and what must stay untouched. The fixture opens a small store and a list of its
// sections for each test and drops both afterwards. Text outputs are wrapped as callables, so one
// routine applies the same size rules to many functions; buffers are filled with this marker to
// show stray writes. A failing call leaves a detail per thread, which has to be read before the
// next failure in that thread replaces it. The handle table is also tested directly, below the C
// interface.
constexpr wchar_t kSentinel = 0xBDBD;
// Number of marker characters behind the stated size. Writes that go further than this past the
// end are outside what the check can see.
constexpr unsigned kGuard = 8;

// A caller buffer of `stated` characters followed by sentinels.
struct Buffer {
    // The guard is added even for a stated size of 0, so Data() is a real pointer then. That keeps
    // "a buffer of size 0" apart from "no buffer", which the interface treats differently.
    explicit Buffer(unsigned stated) : size(stated), chars(stated + kGuard, kSentinel) {}
    wchar_t* Data() { return chars.data(); }
    // Counts back from the end, so it covers just the guard part; the stated part may hold
    // anything.
    bool GuardIntact() const
    {
        for (std::size_t i = chars.size() - kGuard; i < chars.size(); ++i)
            if (chars[i] != kSentinel)
                return false;
        return true;
    }
    // Reads up to the first terminator, so use it after a call that succeeded. In an unwritten
    // buffer it would find none.
    std::wstring Text() const { return std::wstring(chars.data()); }
    unsigned size;
    std::vector<wchar_t> chars;
};

using TextCall = std::function<VEK_RESULT(wchar_t*, unsigned int*)>;

class Capi : public test::RegistryTest {
protected:
    // The order matters: the base class prepares the registry before any library call, and the
    // file must have its content before the store is opened. The assertions stop a test whose
    // starting state is incomplete.
    void SetUp() override
    {
        test::RegistryTest::SetUp();
        m_Menpack.Reset(::LoadLibraryW(test::BuildFile(L"companions\\menpack\\menpack.dll").c_str()));
        ASSERT_TRUE(m_Menpack);
        m_Cfg = m_Dir.File(L"store.cfg");
        // Two sections, one with two entries and one with none. Several tests rely on these
        // counts: the section list has 2 items, Settings has 2 entries.
        test::WriteBytes(m_Cfg, "[Settings]\r\nName=Vek Tessary\r\nCount=12\r\n[Empty]\r\n");
        ASSERT_EQ(VekCfgOpen(m_Cfg.c_str(), 0, &m_Store), VEK_OK);
        ASSERT_EQ(VekCfgListSections(m_Store, &m_List), VEK_OK);
    }
    // The store on the fixture's lines in a UTF-16 file, which holds every character (the ANSI
    // file refuses what its code page lacks).
    void ReopenAsUnicode()
    {
        // Discards the first store without writing it. m_List still holds that store's sections
        // and stays usable, since a list does not depend on the store it came from; the UTF-8
        // output test reads it after this call.
        ASSERT_EQ(VekCfgDiscard(m_Store), VEK_OK);
        m_Cfg = m_Dir.File(L"unicode.cfg");
        const std::string ansi = "[Settings]\r\nName=Vek Tessary\r\nCount=12\r\n[Empty]\r\n";
        // The little-endian mark, followed by each character and a zero byte. This simple widening
        // is right because the text is plain ASCII.
        std::string utf16 = "\xFF\xFE";
        // The braces build a string of exactly two characters. With parentheses the first argument
        // would be taken as a repeat count.
        for (char c : ansi)
            utf16 += std::string{c, '\0'};
        test::WriteBytes(m_Cfg, utf16);
        ASSERT_EQ(VekCfgOpen(m_Cfg.c_str(), 0, &m_Store), VEK_OK);
    }
    // The results are ignored on purpose: a test may have closed a handle already, and a null or
    // closed handle is merely refused. Discard is used instead of close so that leftover changes
    // are not written and a store that cannot be saved is still released.
    void TearDown() override
    {
        VekListClose(m_List);
        VekCfgDiscard(m_Store);
        test::RegistryTest::TearDown();
    }

    // Every output rule of "Text out" for one call whose whole answer is expected.
    static void CheckTextOut(const char* name, const TextCall& call, const std::wstring& expected)
    {
        SCOPED_TRACE(name);
        // Sizes count the terminator both on input and on output, so an empty text needs 1.
        const unsigned needed = static_cast<unsigned>(expected.size() + 1);
        {
            // A missing size pointer is refused first. A null buffer with a size other than 0 is
            // refused too, and the caller's 5 must survive; only a null buffer with size 0 is a
            // question for the needed size.
            EXPECT_EQ(call(nullptr, nullptr), VEK_E_INVALID_ARG);
            unsigned size = 5;
            EXPECT_EQ(call(nullptr, &size), VEK_E_INVALID_ARG);
            EXPECT_EQ(size, 5u);
            Buffer b(4);
            EXPECT_EQ(call(b.Data(), nullptr), VEK_E_INVALID_ARG);
            EXPECT_TRUE(b.GuardIntact());
        }
        {
            unsigned size = 0;
            EXPECT_EQ(call(nullptr, &size), VEK_E_MORE_DATA);
            EXPECT_EQ(size, needed);
        }
        // Covers both sides of the limit. For "R23.1", which needs 6, the sizes are 0, 1, 5, 6 and
        // 9: the first three fail and report 6, the last two succeed and also report 6, not the
        // size of the buffer.
        for (unsigned stated : {0u, 1u, needed - 1, needed, needed + 3}) {
            SCOPED_TRACE(stated);
            Buffer b(stated);
            unsigned size = stated;
            const VEK_RESULT r = call(b.Data(), &size);
            EXPECT_TRUE(b.GuardIntact()) << "written past the stated size";
            if (stated >= needed) {
                EXPECT_EQ(r, VEK_OK);
                EXPECT_EQ(size, needed);
                EXPECT_EQ(b.Text(), expected);
            } else {
                EXPECT_EQ(r, VEK_E_MORE_DATA);
                EXPECT_EQ(size, needed);
                // A buffer that is too small receives an empty text and nothing more. The second
                // character must still be the marker, which shows that no part of the answer was
                // copied before the size was found short.
                if (stated >= 1) {
                    EXPECT_EQ(b.chars[0], L'\0') << "a cut text";
                }
                if (stated >= 2) {
                    EXPECT_EQ(b.chars[1], kSentinel);
                }
            }
        }
    }

    test::TempDir m_Dir;
    std::wstring m_Cfg;
    // Null until SetUp opens it. A test that closes the store successfully sets it back to null,
    // so TearDown does not work with a used-up handle.
    VekStore m_Store = nullptr;
    VekList m_List = nullptr;
    CModule m_Menpack;
};

TEST_F(Capi, TextOutputsAreWholeOrNothingAndNeverPastTheStatedSize)
{
    // Read from the environment at run time, so the expected expansion follows whatever value the
    // test process has.
    wchar_t appdata[MAX_PATH];
    ASSERT_GT(::GetEnvironmentVariableW(L"APPDATA", appdata, MAX_PATH), 0u);
    // These answers are known beforehand, so the expected text does not come from the function
    // being tested. The row with a default shows that a default passes through the same size rules
    // as a stored value.
    const struct {
        const char* name;
        TextCall call;
        std::wstring expected;
    } rows[] = {
        {"VekCfgGet", [&](wchar_t* b, unsigned* s) { return VekCfgGet(m_Store, L"Settings", L"Name", nullptr, b, s); },
         L"Vek Tessary"},
        {"VekCfgGet default", [&](wchar_t* b, unsigned* s) { return VekCfgGet(m_Store, L"Settings", L"No", L"dflt", b, s); },
         L"dflt"},
        {"VekListGetItem", [&](wchar_t* b, unsigned* s) { return VekListGetItem(m_List, 0, b, s); }, L"Settings"},
        {"VekListGetField", [&](wchar_t* b, unsigned* s) { return VekListGetField(m_List, 1, 0, b, s); }, L"Empty"},
        {"VekExpandPath", [&](wchar_t* b, unsigned* s) { return VekExpandPath(L"%APPDATA%\\v", b, s); },
         std::wstring(appdata) + L"\\v"},
        {"VekAcadReleaseOfYear", [&](wchar_t* b, unsigned* s) { return VekAcadReleaseOfYear(2020, b, s); }, L"R23.1"},
        {"VekAcadGetWorkingRelease", [&](wchar_t* b, unsigned* s) { return VekAcadGetWorkingRelease(b, s); }, L"R23.1"},
        {"VekErrorText", [&](wchar_t* b, unsigned* s) { return VekErrorText(VEK_E_ACCESS_DENIED, b, s); },
         L"access denied"},
        {"VekGetVersionString", [&](wchar_t* b, unsigned* s) { return VekGetVersionString(b, s); },
         L"" VEK_VERSION_WITH_REVISION},
    };
    for (const auto& row : rows)
        CheckTextOut(row.name, row.call, row.expected);

    // Calls whose answer depends on the machine: the same rules against what they answer whole.
    const struct {
        const char* name;
        TextCall call;
    } machine[] = {
        {"VekPortablePath", [&](wchar_t* b, unsigned* s) { return VekPortablePath((std::wstring(appdata) + L"\\v").c_str(), 0, b, s); }},
        {"VekGetProductFolder", [&](wchar_t* b, unsigned* s) { return VekGetProductFolder(VEK_FOLDER_LOCAL, 2020, b, s); }},
    };
    for (const auto& row : machine) {
        // First fetches the whole answer into the largest buffer, then uses it as the expected
        // text. This checks the size rules without knowing the folder names of the machine.
        std::vector<wchar_t> whole(VEK_MAX_TEXT);
        unsigned size = VEK_MAX_TEXT;
        ASSERT_EQ(row.call(whole.data(), &size), VEK_OK) << row.name;
        CheckTextOut(row.name, row.call, whole.data());
    }
}

// The UTF-8 twins keep the same rules, counted in bytes: "grün" is five bytes and a terminator.
TEST_F(Capi, Utf8OutputsAreWholeOrNothingAndNeverPastTheStatedSize)
{
    ReopenAsUnicode();
    // The value has 6 characters but 8 bytes in UTF-8, so the twin must report 9. A size counted
    // in characters would show here as 7.
    ASSERT_EQ(VekCfgSet(m_Store, L"Settings", L"Colour", L"gr\u00fcn \u0444"), VEK_OK);
    using ByteCall = std::function<VEK_RESULT(char*, unsigned int*)>;
    int code = 0;
    const struct {
        const char* name;
        ByteCall call;
        std::string expected;
    } rows[] = {
        {"VekCfgGetU8", [&](char* b, unsigned* s) { return VekCfgGetU8(m_Store, "Settings", "Colour", nullptr, b, s); },
         "gr\xc3\xbcn \xd1\x84"},
        {"VekCfgGetU8 default", [&](char* b, unsigned* s) { return VekCfgGetU8(m_Store, "Settings", "No", "d\xc3\xa4", b, s); },
         "d\xc3\xa4"},
        {"VekListGetItemU8", [&](char* b, unsigned* s) { return VekListGetItemU8(m_List, 0, b, s); }, "Settings"},
        {"VekListGetFieldU8", [&](char* b, unsigned* s) { return VekListGetFieldU8(m_List, 1, 0, b, s); }, "Empty"},
        {"VekAcadReleaseOfYearU8", [&](char* b, unsigned* s) { return VekAcadReleaseOfYearU8(2020, b, s); }, "R23.1"},
        {"VekAcadGetWorkingReleaseU8", [&](char* b, unsigned* s) { return VekAcadGetWorkingReleaseU8(b, s); }, "R23.1"},
        {"VekErrorTextU8", [&](char* b, unsigned* s) { return VekErrorTextU8(VEK_E_NOT_FOUND, b, s); },
         "no such value, section, folder or file"},
        {"VekExpandPathU8", [&](char* b, unsigned* s) { return VekExpandPathU8("x\xe2\x82\xac", b, s); }, "x\xe2\x82\xac"},
        {"VekPortablePathU8", [&](char* b, unsigned* s) { return VekPortablePathU8("C:\\\xc3\xa4", 0, b, s); }, "C:\\\xc3\xa4"},
        {"VekGetEditionU8", [&](char* b, unsigned* s) { return VekGetEditionU8(&code, b, s); }, ""},
        {"VekGetVersionStringU8", [&](char* b, unsigned* s) { return VekGetVersionStringU8(b, s); },
         VEK_VERSION_WITH_REVISION},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const unsigned needed = static_cast<unsigned>(row.expected.size() + 1);
        EXPECT_EQ(row.call(nullptr, nullptr), VEK_E_INVALID_ARG);
        unsigned size = 5;
        EXPECT_EQ(row.call(nullptr, &size), VEK_E_INVALID_ARG);
        EXPECT_EQ(size, 5u);
        size = 0;
        EXPECT_EQ(row.call(nullptr, &size), VEK_E_MORE_DATA);
        EXPECT_EQ(size, needed);
        for (unsigned stated : {0u, 1u, needed - 1, needed, needed + 3}) {
            // An empty answer needs 1 byte, so the stated sizes 0 and needed - 1 are the same
            // case. It is passed over here; for such a row size 0 is covered by the query with a
            // null buffer above.
            if (stated == 0 && needed == 1)
                continue;
            SCOPED_TRACE(stated);
            // The guard is in bytes here and begins directly at the stated size. The ASSERT in the
            // loop stops at the first overwritten byte instead of reporting each one.
            std::vector<char> b(stated + kGuard, '\x5a');
            size = stated;
            const VEK_RESULT r = row.call(b.data(), &size);
            for (std::size_t i = stated; i < b.size(); ++i)
                ASSERT_EQ(b[i], '\x5a') << "written past the stated size";
            EXPECT_EQ(size, needed);
            if (stated >= needed) {
                EXPECT_EQ(r, VEK_OK);
                EXPECT_EQ(std::string(b.data()), row.expected);
            } else {
                EXPECT_EQ(r, VEK_E_MORE_DATA);
                if (stated >= 1) {
                    EXPECT_EQ(b[0], '\0') << "a cut text";
                }
            }
        }
    }
}

TEST_F(Capi, Utf8InputsReachTheStoreAsTheirUtf16Twins)
{
    ReopenAsUnicode();
    // The literal is split before the e because a hex escape takes all hex digits that follow;
    // unsplit, the e would become part of the escape. The value mixes a two-byte and a four-byte
    // character.
    ASSERT_EQ(VekCfgSetU8(m_Store, "Gr\xc3\xbc\xc3\x9f" "e", "Schl\xc3\xbcssel", "\xd0\x96\xf0\x9f\x98\x80"), VEK_OK);
    wchar_t b[16];
    unsigned size = 16;
    ASSERT_EQ(VekCfgGet(m_Store, L"Gr\u00fc\u00dfe", L"Schl\u00fcssel", nullptr, b, &size), VEK_OK);
    // The four-byte character arrives as a surrogate pair, so the UTF-16 text has three units and
    // still fits b with room to spare.
    EXPECT_EQ(std::wstring(b), L"\u0416\U0001F600");
    ASSERT_EQ(VekCfgSetIntU8(m_Store, "Gr\xc3\xbc\xc3\x9f" "e", "Zahl", 17, VEK_FLAG_NUMBER), VEK_OK);
    int n = 0;
    EXPECT_EQ(VekCfgGetIntU8(m_Store, "Gr\xc3\xbc\xc3\x9f" "e", "Zahl", -1, VEK_FLAG_NUMBER, &n), VEK_OK);
    EXPECT_EQ(n, 17);
    VekList entries = nullptr;
    ASSERT_EQ(VekCfgListEntriesU8(m_Store, "Gr\xc3\xbc\xc3\x9f" "e", VEK_CENTRAL_INCLUDE, &entries), VEK_OK);
    int count = 0;
    EXPECT_EQ(VekListCount(entries, &count), VEK_OK);
    // The two entries are the text and the number set above, both written through the twins into
    // one section.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(VekListClose(entries), VEK_OK);
    EXPECT_EQ(VekCfgDeleteValueU8(m_Store, "Gr\xc3\xbc\xc3\x9f" "e", "Zahl"), VEK_OK);
    EXPECT_EQ(VekCfgDeleteSectionU8(m_Store, "Gr\xc3\xbc\xc3\x9f" "e"), VEK_OK);
    // Deleting the section is what makes this fail. A key missing from a section that exists would
    // give VEK_OK and the default -1.
    EXPECT_EQ(VekCfgGetIntU8(m_Store, "Gr\xc3\xbc\xc3\x9f" "e", "Zahl", -1, VEK_FLAG_NUMBER, &n), VEK_E_NOT_FOUND);

    // A store opened by a UTF-8 path is the same file.
    const std::wstring file = m_Dir.File(L"\u00e4\u0444.cfg");
    // The file name holds a German and a Cyrillic letter, so a path converted through a single
    // code page would lose one of them and miss the file.
    test::WriteBytes(file, "[S]\r\nK=v\r\n");
    std::string path8(test::WideToUtf8(file));
    VekStore store = nullptr;
    ASSERT_EQ(VekCfgOpenU8(path8.c_str(), VEK_REGISTRY_AUTO, &store), VEK_OK);
    size = 16;
    EXPECT_EQ(VekCfgGet(store, L"S", L"K", nullptr, b, &size), VEK_OK);
    EXPECT_STREQ(b, L"v");
    EXPECT_EQ(VekCfgDiscard(store), VEK_OK);
}

// The deletes find a section as the store reads its headers (up to the first "]", names compared
// as lookups compare them) and write what the store then holds; a name the store lacks is not found.
TEST_F(Capi, DeletesFindSectionsAsTheStoreReadsThem)
{
    const std::wstring file = m_Dir.File(L"deletes.cfg");
    // The first header has more text behind its bracket, including another bracketed name, and the
    // last has a doubled closing bracket. Reading up to the first closing bracket gives the names
    // A and, from the ANSI byte, one beginning with a capital umlaut.
    test::WriteBytes(file, "[A] ; see [B]\r\nk=1\r\nj=2\r\n[B]\r\nb=1\r\n[\xC4rger]]\r\nx=1\r\n");
    VekStore store = nullptr;
    ASSERT_EQ(VekCfgOpen(file.c_str(), 0, &store), VEK_OK);
    EXPECT_EQ(VekCfgDeleteValue(store, L"a", L"K"), VEK_OK);
    EXPECT_EQ(VekCfgDeleteSection(store, L"\u00e4RGER"), VEK_OK);
    // The same key as two lines above in other letter case: the first delete removed it, so now
    // there is nothing left to find although the section remains.
    EXPECT_EQ(VekCfgDeleteValue(store, L"A", L"k"), VEK_E_NOT_FOUND);
    EXPECT_EQ(VekCfgDeleteSection(store, L"C"), VEK_E_NOT_FOUND);
    EXPECT_EQ(VekCfgSave(store), VEK_OK);
    EXPECT_EQ(VekCfgDiscard(store), VEK_OK);
    // The header line of A is kept with its trailing text, k is gone and j stays. The last section
    // has disappeared with its entry, and section B was not touched by the mention of its name in
    // the first header.
    EXPECT_EQ(test::ReadBytes(file), "[A] ; see [B]\r\nj=2\r\n[B]\r\nb=1\r\n");
}

TEST_F(Capi, Utf8TextsThatAreNoUtf8OrUnterminatedAreRefused)
{
    const std::string unterminated(VEK_MAX_TEXT, 'a');  // no terminator within the limit (std::string adds one after)
    char b[64];
    unsigned size = 64;
    int n = 0;
    VekList list = nullptr;
    VekStore store = nullptr;
    // The bad texts are a lead byte with nothing behind it, a lead byte with a wrong second byte,
    // an encoded surrogate, a byte that UTF-8 does not use, a continuation byte without a lead and
    // a five-byte form. The last text is valid UTF-8 but too long.
    for (const char* bad : {"\xc3", "\xc3\x28", "\xed\xa0\x80", "\xff", "a\x80", "\xf8\x88\x80\x80\x80", unterminated.c_str()}) {
        // Cuts the text for the trace, otherwise the overlong one would fill the output of a
        // failure.
        SCOPED_TRACE(testing::PrintToString(std::string(bad).substr(0, 8)));
        // Each text argument position of a function is a conversion of its own, so sections, keys,
        // values, defaults and file names have separate rows.
        const struct {
            const char* name;
            std::function<VEK_RESULT()> call;
        } rows[] = {
            {"open", [&] { return VekCfgOpenU8(bad, 0, &store); }},
            {"openex", [&] { return VekCfgOpenExU8(bad, 0, VEK_OPEN_NEW_FILE_UTF8, &store); }},
            {"get section", [&] { return VekCfgGetU8(m_Store, bad, "Name", nullptr, b, &size); }},
            {"get default", [&] { return VekCfgGetU8(m_Store, "Settings", "No", bad, b, &size); }},
            {"getint key", [&] { return VekCfgGetIntU8(m_Store, "Settings", bad, 0, 0, &n); }},
            {"set value", [&] { return VekCfgSetU8(m_Store, "Settings", "Name", bad); }},
            {"setint section", [&] { return VekCfgSetIntU8(m_Store, bad, "Count", 1, 0); }},
            {"delete value", [&] { return VekCfgDeleteValueU8(m_Store, "Settings", bad); }},
            {"delete section", [&] { return VekCfgDeleteSectionU8(m_Store, bad); }},
            {"entries", [&] { return VekCfgListEntriesU8(m_Store, bad, 1, &list); }},
            {"expand", [&] { return VekExpandPathU8(bad, b, &size); }},
            {"portable", [&] { return VekPortablePathU8(bad, 0, b, &size); }},
            {"products", [&] { return VekAcadListProductsU8(bad, &list); }},
            {"acad exe", [&] { return VekAcadGetU8(VEK_ACAD_EXE, bad, b, &size); }},
            {"find", [&] { return VekAcadFindFileU8(bad, b, &size); }},
            {"workspaces", [&] { return VekCuixWorkspacesU8(bad, &list); }},
            {"tabs workspace", [&] { return VekCuixRibbonTabsU8("C:\\a.cuix", bad, &list); }},
            {"partials", [&] { return VekCuixPartialMenusU8(bad, &list); }},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(row.call(), VEK_E_INVALID_ARG);
        }
    }
    // Open and list calls among the rows were given these two variables; a refused call must not
    // leave a handle in them.
    EXPECT_EQ(store, nullptr);
    EXPECT_EQ(list, nullptr);
    wchar_t w[32];
    unsigned ws = 32;
    // The refused set with a bad value must not have changed the entry, not even to a cut or empty
    // text.
    EXPECT_EQ(VekCfgGet(m_Store, L"Settings", L"Name", nullptr, w, &ws), VEK_OK);
    EXPECT_STREQ(w, L"Vek Tessary");
}

TEST_F(Capi, NullPointersAndBadNumbersGiveInvalidArgument)
{
    wchar_t b[64];
    char c[64];
    unsigned size = 64;
    int n = 0;
    VekList list = nullptr;
    VekStore store = nullptr;
    // The rows share their output variables. That lets the checks after the loop catch a call that
    // gave the right code and still stored a handle. To cover a new argument, add a row whose
    // other arguments are acceptable, so that the code comes from the one under test.
    const struct {
        const char* name;
        std::function<VEK_RESULT()> call;
    } rows[] = {
        {"open null path", [&] { return VekCfgOpen(nullptr, 0, &store); }},
        {"open empty path", [&] { return VekCfgOpen(L"", 0, &store); }},
        {"open null out", [&] { return VekCfgOpen(m_Cfg.c_str(), 0, nullptr); }},
        {"open registry type 2", [&] { return VekCfgOpen(m_Cfg.c_str(), 2, &store); }},
        {"open registry type -1", [&] { return VekCfgOpen(m_Cfg.c_str(), -1, &store); }},
        {"isloaded null", [&] { return VekCfgIsLoaded(m_Store, nullptr); }},
        {"get null section", [&] { return VekCfgGet(m_Store, nullptr, L"Name", nullptr, b, &size); }},
        {"get null key", [&] { return VekCfgGet(m_Store, L"Settings", nullptr, nullptr, b, &size); }},
        {"getint null out", [&] { return VekCfgGetInt(m_Store, L"Settings", L"Count", 0, 0, nullptr); }},
        {"getint null key", [&] { return VekCfgGetInt(m_Store, L"Settings", nullptr, 0, 0, &n); }},
        {"set null value", [&] { return VekCfgSet(m_Store, L"Settings", L"Name", nullptr); }},
        {"set empty section", [&] { return VekCfgSet(m_Store, L"", L"Name", L"x"); }},
        {"set empty key", [&] { return VekCfgSet(m_Store, L"Settings", L"", L"x"); }},
        {"setint null key", [&] { return VekCfgSetInt(m_Store, L"Settings", nullptr, 1, 0); }},
        {"sections null out", [&] { return VekCfgListSections(m_Store, nullptr); }},
        {"entries null out", [&] { return VekCfgListEntries(m_Store, L"Settings", 1, nullptr); }},
        {"entries null section", [&] { return VekCfgListEntries(m_Store, nullptr, 1, &list); }},
        {"count null out", [&] { return VekListCount(m_List, nullptr); }},
        {"number null out", [&] { return VekListGetNumber(m_List, 0, 0, nullptr); }},
        {"children null out", [&] { return VekListGetChildren(m_List, 0, nullptr); }},
        {"edition null code", [&] { return VekGetEdition(nullptr, b, &size); }},
        {"folder kind -1", [&] { return VekGetProductFolder(-1, 2020, b, &size); }},
        {"folder kind 5", [&] { return VekGetProductFolder(5, 2020, b, &size); }},
        {"expand null", [&] { return VekExpandPath(nullptr, b, &size); }},
        {"portable null", [&] { return VekPortablePath(nullptr, 0, b, &size); }},
        {"products null out", [&] { return VekAcadListProducts(nullptr, nullptr); }},
        {"acad what -1", [&] { return VekAcadGet(-1, nullptr, b, &size); }},
        {"acad what 4", [&] { return VekAcadGet(4, nullptr, b, &size); }},
        {"acad key with product", [&] { return VekAcadGet(VEK_ACAD_KEY, L"Software\\X", b, &size); }},
        {"islt null", [&] { return VekAcadIsLT(nullptr); }},
        {"dirs null out", [&] { return VekAcadDirsOfYear(2020, 0, nullptr); }},
        {"dirs roamable 2", [&] { return VekAcadDirsOfYear(2020, 2, &list); }},
        {"support null out", [&] { return VekAcadSupportPath(0, nullptr); }},
        {"find null", [&] { return VekAcadFindFile(nullptr, b, &size); }},
        {"find empty", [&] { return VekAcadFindFile(L"", b, &size); }},
        {"workspaces null file", [&] { return VekCuixWorkspaces(nullptr, &list); }},
        {"workspaces null out", [&] { return VekCuixWorkspaces(L"C:\\a.cuix", nullptr); }},
        {"tabs empty file", [&] { return VekCuixRibbonTabs(L"", nullptr, &list); }},
        {"partials null out", [&] { return VekCuixPartialMenus(L"C:\\a.cuix", nullptr); }},
        {"installations null out", [&] { return VekAcadInstallations(2020, 0, 1, nullptr); }},
        {"error text null size", [&] { return VekErrorText(VEK_E_FAILED, b, nullptr); }},
        {"error text null buffer", [&] { return VekErrorText(VEK_E_FAILED, nullptr, &size); }},
        {"detail null", [&] { return VekLastErrorDetail(nullptr); }},
        {"detail u8 null", [&] { return VekLastErrorDetailU8(nullptr); }},
        {"openex options 3", [&] { return VekCfgOpenEx(m_Cfg.c_str(), 0, 3, &store); }},
        {"openex options -1", [&] { return VekCfgOpenEx(m_Cfg.c_str(), 0, -1, &store); }},
        {"openex null out", [&] { return VekCfgOpenEx(m_Cfg.c_str(), 0, 0, nullptr); }},
        {"openex registry type 0x300", [&] { return VekCfgOpenEx(m_Cfg.c_str(), 0x301, 0, &store); }},
        {"delete value null key", [&] { return VekCfgDeleteValue(m_Store, L"Settings", nullptr); }},
        {"delete value empty key", [&] { return VekCfgDeleteValue(m_Store, L"Settings", L""); }},
        {"delete value null section", [&] { return VekCfgDeleteValue(m_Store, nullptr, L"Name"); }},
        {"delete section null", [&] { return VekCfgDeleteSection(m_Store, nullptr); }},
        {"delete section empty", [&] { return VekCfgDeleteSection(m_Store, L""); }},
        {"central itself", [&] { return VekCfgSetCentral(m_Store, m_Store); }},
        {"timeout -1", [&] { return VekCfgSetTimeout(m_Store, -1); }},
        {"read-only 2", [&] { return VekCfgSetReadOnly(m_Store, 2); }},
        {"read-only -1", [&] { return VekCfgSetReadOnly(m_Store, -1); }},
        {"open u8 null path", [&] { return VekCfgOpenU8(nullptr, 0, &store); }},
        {"open u8 empty path", [&] { return VekCfgOpenU8("", 0, &store); }},
        {"get u8 null key", [&] { return VekCfgGetU8(m_Store, "Settings", nullptr, nullptr, c, &size); }},
        {"set u8 null value", [&] { return VekCfgSetU8(m_Store, "Settings", "Name", nullptr); }},
        {"edition u8 null code", [&] { return VekGetEditionU8(nullptr, c, &size); }},
        {"folder u8 kind 5", [&] { return VekGetProductFolderU8(5, 2020, c, &size); }},
        {"acad u8 what 4", [&] { return VekAcadGetU8(4, nullptr, c, &size); }},
        {"find u8 empty", [&] { return VekAcadFindFileU8("", c, &size); }},
        {"workspaces u8 null out", [&] { return VekCuixWorkspacesU8("C:\\a.cuix", nullptr); }},
        {"products u8 null out", [&] { return VekAcadListProductsU8(nullptr, nullptr); }},
        {"entries u8 null out", [&] { return VekCfgListEntriesU8(m_Store, "Settings", 1, nullptr); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(), VEK_E_INVALID_ARG);
    }
    // Still null after all rows. A handle stored by a refused call would have no owner, since
    // callers do not close what they were told they did not get.
    EXPECT_EQ(store, nullptr);
    EXPECT_EQ(list, nullptr);
}

TEST_F(Capi, UnterminatedTextsAreRefusedWithoutReadingPastTheLimit)
{
    // Exactly VEK_MAX_TEXT characters and no terminator: the end of this allocation is the limit.
    const std::vector<wchar_t> unterminated(VEK_MAX_TEXT, L'a');
    const wchar_t* u = unterminated.data();
    wchar_t b[64];
    unsigned size = 64;
    int n = 0;
    VekList list = nullptr;
    VekStore store = nullptr;
    // One row for each text argument that is checked against the limit. A function that measured
    // the text with an unbounded search would read beyond the vector.
    const struct {
        const char* name;
        std::function<VEK_RESULT()> call;
    } rows[] = {
        {"open", [&] { return VekCfgOpen(u, 0, &store); }},
        {"get section", [&] { return VekCfgGet(m_Store, u, L"Name", nullptr, b, &size); }},
        {"get default", [&] { return VekCfgGet(m_Store, L"Settings", L"No", u, b, &size); }},
        {"getint key", [&] { return VekCfgGetInt(m_Store, L"Settings", u, 0, 0, &n); }},
        {"set value", [&] { return VekCfgSet(m_Store, L"Settings", L"Name", u); }},
        {"setint section", [&] { return VekCfgSetInt(m_Store, u, L"Count", 1, 0); }},
        {"entries", [&] { return VekCfgListEntries(m_Store, u, 1, &list); }},
        {"expand", [&] { return VekExpandPath(u, b, &size); }},
        {"portable", [&] { return VekPortablePath(u, 0, b, &size); }},
        {"products", [&] { return VekAcadListProducts(u, &list); }},
        {"acad exe", [&] { return VekAcadGet(VEK_ACAD_EXE, u, b, &size); }},
        {"find", [&] { return VekAcadFindFile(u, b, &size); }},
        {"workspaces", [&] { return VekCuixWorkspaces(u, &list); }},
        {"tabs workspace", [&] { return VekCuixRibbonTabs(L"C:\\a.cuix", u, &list); }},
        {"partials", [&] { return VekCuixPartialMenus(u, &list); }},
        {"openex", [&] { return VekCfgOpenEx(u, 0, VEK_OPEN_NEW_FILE_UTF8, &store); }},
        {"delete value key", [&] { return VekCfgDeleteValue(m_Store, L"Settings", u); }},
        {"delete section", [&] { return VekCfgDeleteSection(m_Store, u); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(), VEK_E_INVALID_ARG);
    }
    // The store is unchanged by the refused set.
    unsigned s = 64;
    EXPECT_EQ(VekCfgGet(m_Store, L"Settings", L"Name", nullptr, b, &s), VEK_OK);
    // The set above named this very entry, so a partial copy of the long text would be visible
    // here.
    EXPECT_STREQ(b, L"Vek Tessary");
    // One character less fits the limit and is an ordinary text.
    std::vector<wchar_t> longest(VEK_MAX_TEXT, L'a');
    longest.back() = L'\0';
    EXPECT_EQ(VekCfgSet(m_Store, L"Settings", L"Long", longest.data()), VEK_OK);
    std::vector<wchar_t> back(VEK_MAX_TEXT);
    s = VEK_MAX_TEXT;
    EXPECT_EQ(VekCfgGet(m_Store, L"Settings", L"Long", nullptr, back.data(), &s), VEK_OK);
    // The text has VEK_MAX_TEXT - 1 characters and the size counts its terminator. So the longest
    // text that can be stored can also be read back whole with a buffer of VEK_MAX_TEXT.
    EXPECT_EQ(s, static_cast<unsigned>(VEK_MAX_TEXT));
}

TEST_F(Capi, NullClosedForeignAndWrongKindHandlesAreRecognised)
{
    VekStore closed = nullptr;
    ASSERT_EQ(VekCfgOpen(m_Cfg.c_str(), 0, &closed), VEK_OK);
    ASSERT_EQ(VekCfgDiscard(closed), VEK_OK);
    // A new handle may take the closed one's slot; the old value must not reach it.
    VekStore reused = nullptr;
    ASSERT_EQ(VekCfgOpen(m_Cfg.c_str(), 0, &reused), VEK_OK);
    // The table may use the same slot again, but it must give a different value; otherwise the
    // closed handle would now reach the new store.
    ASSERT_NE(reused, closed);
    VekList closedList = nullptr;
    ASSERT_EQ(VekCfgListSections(m_Store, &closedList), VEK_OK);
    ASSERT_EQ(VekListClose(closedList), VEK_OK);

    // The five kinds of bad handle: null, closed, an arbitrary number, all bits set, and a live
    // handle of the other kind. The last is the one that a plain lookup without a kind check would
    // accept.
    const VekStore stores[] = {nullptr, closed, reinterpret_cast<VekStore>(0x12345),
                               reinterpret_cast<VekStore>(~std::uintptr_t{0}), reinterpret_cast<VekStore>(m_List)};
    const VekList lists[] = {nullptr, closedList, reinterpret_cast<VekList>(0x12345), reinterpret_cast<VekList>(1),
                             reinterpret_cast<VekList>(m_Store)};
    wchar_t b[64];
    unsigned size = 64;
    int n = 0;
    VekList out = nullptr;
    for (std::size_t i = 0; i < std::size(stores); ++i) {
        SCOPED_TRACE(i);
        const VekStore h = stores[i];
        EXPECT_EQ(VekCfgIsLoaded(h, &n), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgGet(h, L"Settings", L"Name", nullptr, b, &size), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgGetInt(h, L"Settings", L"Count", 0, 0, &n), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgSet(h, L"Settings", L"Name", L"x"), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgSetInt(h, L"Settings", L"Count", 1, 0), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgListSections(h, &out), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgListEntries(h, L"Settings", 1, &out), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgSave(h), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgDeleteValue(h, L"Settings", L"Name"), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgDeleteSection(h, L"Settings"), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgSetTimeout(h, 100), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgSetReadOnly(h, 1), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgReload(h), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgSetCentral(h, nullptr), VEK_E_INVALID_HANDLE);
        // A null central store is a valid request to remove the chain, so the null row passes a
        // list handle here instead. The other rows use the bad handle itself as the second
        // argument.
        EXPECT_EQ(VekCfgSetCentral(m_Store, h == nullptr ? reinterpret_cast<VekStore>(m_List) : h), VEK_E_INVALID_HANDLE);
        char c[64];
        unsigned csize = 64;
        EXPECT_EQ(VekCfgGetU8(h, "Settings", "Name", nullptr, c, &csize), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgSetU8(h, "Settings", "Name", "x"), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgListEntriesU8(h, "Settings", 1, &out), VEK_E_INVALID_HANDLE);
        // Close and discard must refuse the list handle cast to a store as well. If they released
        // it, the count on m_List at the end of the test would fail.
        EXPECT_EQ(VekCfgClose(h), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgDiscard(h), VEK_E_INVALID_HANDLE);
    }
    for (std::size_t i = 0; i < std::size(lists); ++i) {
        SCOPED_TRACE(i);
        const VekList h = lists[i];
        EXPECT_EQ(VekListCount(h, &n), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekListGetItem(h, 0, b, &size), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekListGetField(h, 0, 0, b, &size), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekListGetNumber(h, 0, 0, &n), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekListGetChildren(h, 0, &out), VEK_E_INVALID_HANDLE);
        char b8[8];
        unsigned size8 = 8;
        EXPECT_EQ(VekListGetItemU8(h, 0, b8, &size8), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekListGetFieldU8(h, 0, 0, b8, &size8), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekListClose(h), VEK_E_INVALID_HANDLE);
    }
    // None of the refused list calls may have stored a handle.
    EXPECT_EQ(out, nullptr);
    // The live handles still work, and so does the one that took a slot.
    size = 64;
    EXPECT_EQ(VekCfgGet(reused, L"Settings", L"Name", nullptr, b, &size), VEK_OK);
    EXPECT_EQ(VekListCount(m_List, &n), VEK_OK);
    // The two sections of the fixture's file, which shows that the list was neither closed nor
    // changed by the calls that got its handle as a store.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(VekCfgDiscard(reused), VEK_OK);
}

// A live handle with any one bit of its value changed is another value, never the live object:
// on x64 also the upper 32 bits, which a value cut to 32 bits would not see.
TEST_F(Capi, ALiveHandleWithAnyBitChangedIsRefused)
{
    const std::uintptr_t live = reinterpret_cast<std::uintptr_t>(m_Store);
    const std::uintptr_t liveList = reinterpret_cast<std::uintptr_t>(m_List);
    // 32 or 64, by the process's pointer size. Rows for higher bits depend on it.
    constexpr unsigned bits = sizeof(std::uintptr_t) * 8;
    const struct {
        const char* name;
        // The one bit to toggle; 0 marks a bit this process does not have. The remainder in those
        // rows keeps the shift count below the width of the type in a 32-bit build: 47 % 32 is 15,
        // and the value is not used there anyway.
        std::uintptr_t flip;
    } rows[] = {
        {"index bit 0", 1},
        {"index bit 15", std::uintptr_t{1} << 15},
        {"kind bit 16", std::uintptr_t{1} << 16},
        {"kind bit 17", std::uintptr_t{1} << 17},
        {"generation bit 18", std::uintptr_t{1} << 18},
        {"bit 31", std::uintptr_t{1} << 31},
        {"bit 32 (x64)", bits > 32 ? std::uintptr_t{1} << (32 % bits) : 0},
        {"bit 47 (x64)", bits > 32 ? std::uintptr_t{1} << (47 % bits) : 0},
        {"bit 63 (x64)", bits > 32 ? std::uintptr_t{1} << (63 % bits) : 0},
    };
    wchar_t b[64];
    int n = 0;
    for (const auto& row : rows) {
        if (row.flip == 0)
            continue;  // no such bit in this process's pointers
        SCOPED_TRACE(row.name);
        // Exclusive-or changes exactly the one bit. A changed index bit may name another slot that
        // is in use, so the kind and generation have to match too before an object is given out.
        const VekStore forged = reinterpret_cast<VekStore>(live ^ row.flip);
        unsigned size = 64;
        EXPECT_EQ(VekCfgGet(forged, L"Settings", L"Name", nullptr, b, &size), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekCfgSet(forged, L"Settings", L"Name", L"forged"), VEK_E_INVALID_HANDLE);
        // The most harmful mistake would be to discard the live store through a changed value. The
        // read of the live handle at the end shows that this did not happen.
        EXPECT_EQ(VekCfgDiscard(forged), VEK_E_INVALID_HANDLE);
        const VekList forgedList = reinterpret_cast<VekList>(liveList ^ row.flip);
        EXPECT_EQ(VekListCount(forgedList, &n), VEK_E_INVALID_HANDLE);
        EXPECT_EQ(VekListClose(forgedList), VEK_E_INVALID_HANDLE);
    }
    // The live handles are untouched.
    unsigned size = 64;
    ASSERT_EQ(VekCfgGet(m_Store, L"Settings", L"Name", nullptr, b, &size), VEK_OK);
    EXPECT_STREQ(b, L"Vek Tessary");
    EXPECT_EQ(VekListCount(m_List, &n), VEK_OK);
}

// The generation takes every bit above index and kind: 46 on x64, where 2^24 rounds of one slot
// never give a value twice, and 14 on x86, where the slot is retired at its last generation.
TEST(CapiHandles, ASlotsValueIsNeverIssuedAgain)
{
    using capi::CHandleTable;
    // A handle has 16 index bits and 2 kind bits, and the generation gets the rest: 64 - 18 is 46
    // and 32 - 18 is 14. Changing the layout has to be reflected here and in the bit rows of the
    // test above.
    static_assert(CHandleTable::kGenerationBits == (sizeof(void*) == 8 ? 46u : 14u));
    CHandleTable table;
    // The table takes a shared pointer together with a kind, so a plain int is enough to test the
    // values it issues.
    const auto object = std::make_shared<int>(1);
    const CHandleTable::Value first = table.Add(capi::HandleKind::Store, object);
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(table.Remove(first, capi::HandleKind::Store));
    // Real rounds of one slot: 16,383 on x86 (all its generations), 2^24 on x64.
    const CHandleTable::Value rounds = std::min<CHandleTable::Value>(CHandleTable::kMaxGeneration, 1u << 24);
    CHandleTable::Value last = first;
    // Starts at 2 because the handle added above was the first round. Each round adds and removes,
    // so the slot is free again when the next one begins.
    for (CHandleTable::Value round = 2; round <= rounds; ++round) {
        last = table.Add(capi::HandleKind::Store, object);
        // kMaxSlots serves as the mask of the index bits. If the table moved to another slot, the
        // rounds would no longer test the reuse of one slot.
        ASSERT_EQ(last & CHandleTable::kMaxSlots, first & CHandleTable::kMaxSlots) << "round " << round;
        ASSERT_NE(last, first) << "round " << round;
        ASSERT_TRUE(table.Remove(last, capi::HandleKind::Store)) << "round " << round;
    }
    // The generation equals the number of rounds, so it starts at 1 and rises by one with each
    // reuse.
    EXPECT_EQ(last >> CHandleTable::kGenerationShift, rounds);
    EXPECT_FALSE(table.Find(first, capi::HandleKind::Store));
    // Asks for one handle more than the rounds above. What it gets depends on whether the slot
    // still had generations left.
    const CHandleTable::Value next = table.Add(capi::HandleKind::Store, object);
    if (rounds == CHandleTable::kMaxGeneration) {
        // x86: the slot gave its last generation and is retired; the next handle is another slot's.
        EXPECT_NE(next & CHandleTable::kMaxSlots, first & CHandleTable::kMaxSlots);
    } else {
        EXPECT_EQ(next & CHandleTable::kMaxSlots, first & CHandleTable::kMaxSlots);
    }
    EXPECT_NE(next, first);
}

// At the last generation (set rather than reached, on x64 it is 2^46 rounds away): the slot is
// retired once closed, and each of its values stays refused.
TEST(CapiHandles, ASlotAtItsLastGenerationIsRetired)
{
    using capi::CHandleTable;
    CHandleTable table;
    const auto object = std::make_shared<int>(1);
    CHandleTable::Value h = table.Add(capi::HandleKind::List, object);
    // Returns the handle's new value, since the generation is part of it; the old value must not
    // be used any more. A result of 0 means the generation could not be set.
    h = table.SetGeneration(h, CHandleTable::kMaxGeneration - 2);
    ASSERT_NE(h, 0u);
    std::vector<CHandleTable::Value> issued;
    // Each pass removes the current handle and adds a new one. Starting at the maximum minus 2,
    // the additions give maximum - 1, then the maximum, and then a different slot. After the loop
    // the third handle is the live one.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(table.Remove(h, capi::HandleKind::List));
        h = table.Add(capi::HandleKind::List, object);
        issued.push_back(h);
    }
    // The slot's last two generations, then another slot.
    EXPECT_EQ(issued[0] >> CHandleTable::kGenerationShift, CHandleTable::kMaxGeneration - 1);
    EXPECT_EQ(issued[1] >> CHandleTable::kGenerationShift, CHandleTable::kMaxGeneration);
    EXPECT_EQ(issued[0] & CHandleTable::kMaxSlots, issued[1] & CHandleTable::kMaxSlots);
    EXPECT_NE(issued[2] & CHandleTable::kMaxSlots, issued[1] & CHandleTable::kMaxSlots);
    // Another slot begins at generation 1, so the high generation of the retired slot is not
    // carried over.
    EXPECT_EQ(issued[2] >> CHandleTable::kGenerationShift, 1u);
    EXPECT_FALSE(table.Find(issued[0], capi::HandleKind::List));
    EXPECT_FALSE(table.Find(issued[1], capi::HandleKind::List));
    EXPECT_TRUE(table.Find(issued[2], capi::HandleKind::List));
    // A closed retired slot refuses its last value too, and stays out of use.
    for (int i = 0; i < 4; ++i) {
        // These handles are left open, so each addition needs a slot of its own and has four
        // chances to pick the retired one.
        const CHandleTable::Value more = table.Add(capi::HandleKind::List, object);
        EXPECT_NE(more & CHandleTable::kMaxSlots, issued[1] & CHandleTable::kMaxSlots);
    }
}

TEST_F(Capi, ListIndicesAndFieldsOutsideTheItemGiveNoMoreItems)
{
    wchar_t b[16];
    int value = 77;
    VekList children = nullptr;
    // The list has two items with one field each, so index 2 and field 1 are the first ones
    // outside. Negative values are included because a check of the upper limit alone would let
    // them through.
    for (const auto& [index, field] : {std::pair{-1, 0}, {2, 0}, {0, 1}, {0, -1}, {1000000, 0}}) {
        SCOPED_TRACE(index);
        unsigned size = 16;
        // Set before each call to show that a failed call empties the buffer and does not leave
        // the caller's old text to be mistaken for an answer.
        b[0] = L'x';
        EXPECT_EQ(VekListGetField(m_List, index, field, b, &size), VEK_E_NO_MORE_ITEMS);
        EXPECT_EQ(b[0], L'\0');
        EXPECT_EQ(VekListGetNumber(m_List, index, field, &value), VEK_E_NO_MORE_ITEMS);
    }
    // Unlike a text buffer, the number output is left as it was when the item does not exist.
    EXPECT_EQ(value, 77);
    EXPECT_EQ(VekListGetChildren(m_List, 2, &children), VEK_E_NO_MORE_ITEMS);
    // A section without entries is there, empty; a missing one is not found.
    VekList entries = nullptr;
    ASSERT_EQ(VekCfgListEntries(m_Store, L"Empty", 1, &entries), VEK_OK);
    int count = -1;
    EXPECT_EQ(VekListCount(entries, &count), VEK_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(VekListClose(entries), VEK_OK);
    // The handle variable was closed just before and is filled again by the next successful call;
    // this failing call has nothing to close.
    EXPECT_EQ(VekCfgListEntries(m_Store, L"Missing", 1, &entries), VEK_E_NOT_FOUND);
    // Entries keep empty values: the reason lists are handles, not double-NUL text.
    ASSERT_EQ(VekCfgSet(m_Store, L"Settings", L"Blank", L""), VEK_OK);
    ASSERT_EQ(VekCfgListEntries(m_Store, L"Settings", 1, &entries), VEK_OK);
    EXPECT_EQ(VekListCount(entries, &count), VEK_OK);
    // Name and Count from the file and the new Blank with its empty value.
    EXPECT_EQ(count, 3);
    int blank = -1;
    // Looks the entry up by name, so the test does not depend on where the store puts a new key.
    // The size is set again in each pass because the call overwrites it.
    for (int i = 0; i < count; ++i) {
        unsigned size = 16;
        if (VekListGetField(entries, i, 0, b, &size) == VEK_OK && std::wstring(b) == L"Blank")
            blank = i;
    }
    ASSERT_GE(blank, 0);
    unsigned size = 16;
    EXPECT_EQ(VekListGetField(entries, blank, 1, b, &size), VEK_OK);
    // An empty value is a success of size 1, just the terminator, which differs from a field that
    // does not exist.
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(VekListClose(entries), VEK_OK);
}

TEST_F(Capi, LongRegistryPathsKeepTheirValues)
{
    // 300 characters in components the registry accepts: saved and read back whole.
    std::wstring path = L"HKEY_CURRENT_USER\\Software\\VekCapi";
    // Each pass appends a backslash and up to 60 letters. The length goes from 34 through 95, 156,
    // 217 and 278, and the last pass adds a backslash and 21 letters to land exactly on 300.
    while (path.size() < 300)
        path += L"\\" + std::wstring(std::min<std::size_t>(60, 300 - path.size() - 1), L'k');
    ASSERT_EQ(path.size(), 300u);
    VekStore store = nullptr;
    ASSERT_EQ(VekCfgOpen(path.c_str(), 0, &store), VEK_OK);
    ASSERT_EQ(VekCfgSet(store, L"Section", L"Key", L"long path"), VEK_OK);
    // Both outcomes are accepted, but each has its own rule: success has released the handle and
    // the value must be in the registry, failure has kept the handle and the value must be in the
    // store.
    const VEK_RESULT saved = VekCfgClose(store);
    if (saved == VEK_OK) {
        ASSERT_EQ(VekCfgOpen(path.c_str(), 0, &store), VEK_OK);
        wchar_t b[32];
        unsigned size = 32;
        EXPECT_EQ(VekCfgGet(store, L"Section", L"Key", nullptr, b, &size), VEK_OK);
        EXPECT_STREQ(b, L"long path");
        EXPECT_EQ(VekCfgDiscard(store), VEK_OK);
    } else {
        // Not written: then the store is still open with the value, and the result says why.
        EXPECT_NE(saved, VEK_OK);
        wchar_t b[32];
        unsigned size = 32;
        EXPECT_EQ(VekCfgGet(store, L"Section", L"Key", nullptr, b, &size), VEK_OK);
        EXPECT_EQ(VekCfgDiscard(store), VEK_OK);
    }

    // One component of 300 characters is no key name: the write fails and nothing is lost.
    const std::wstring bad = L"HKEY_CURRENT_USER\\Software\\" + std::wstring(300 - 27, L'x');
    ASSERT_EQ(bad.size(), 300u);
    // Opening such a path succeeds, and so does setting a value, because the key is first needed
    // when the store is written.
    ASSERT_EQ(VekCfgOpen(bad.c_str(), 0, &store), VEK_OK);
    ASSERT_EQ(VekCfgSet(store, L"Section", L"Key", L"kept"), VEK_OK);
    // The result is the registry's reason for refusing the key, the same at each try.
    const VEK_RESULT reason = VekCfgSave(store);
    EXPECT_NE(reason, VEK_OK);
    // The general failure code would hide the cause, so the registry's own code has to come
    // through.
    EXPECT_NE(reason, VEK_E_FAILED);
    EXPECT_EQ(VekCfgClose(store), reason);
    wchar_t b[32];
    unsigned size = 32;
    // Both the save and the close failed, so the handle is still valid and holds the value. It has
    // to be discarded explicitly, since closing would fail again.
    EXPECT_EQ(VekCfgGet(store, L"Section", L"Key", nullptr, b, &size), VEK_OK);
    EXPECT_STREQ(b, L"kept");
    EXPECT_EQ(VekCfgDiscard(store), VEK_OK);
}

TEST_F(Capi, ALockedFileFailsTheSaveAndLosesNothing)
{
    ASSERT_EQ(VekCfgSet(m_Store, L"Settings", L"Name", L"changed"), VEK_OK);
    // A save gives up on a held file after the same steps at 200 ms as at its default 5 s.
    ASSERT_EQ(VekCfgSetTimeout(m_Store, 200), VEK_OK);
    {
        // Holds the file for up to 15,000 ms, far longer than the 200 ms of retries, and lets go
        // at the end of the block.
        test::FileHolder holder(m_Cfg, 15000);
        // Without a held file the save would succeed and the checks below would fail for an
        // unrelated reason.
        ASSERT_TRUE(holder.Holding());
        // The result is the system's reason: the file is held by another program.
        EXPECT_EQ(VekCfgSave(m_Store), ERROR_SHARING_VIOLATION);
        // The handle stays open with the value: a failed write is never a silent loss.
        EXPECT_EQ(VekCfgClose(m_Store), ERROR_SHARING_VIOLATION);
        wchar_t b[32];
        unsigned size = 32;
        EXPECT_EQ(VekCfgGet(m_Store, L"Settings", L"Name", nullptr, b, &size), VEK_OK);
        EXPECT_STREQ(b, L"changed");
    }
    // The file is free now and the same handle can be closed normally. The change that failed to
    // be written twice is written this time.
    EXPECT_EQ(VekCfgClose(m_Store), VEK_OK);
    m_Store = nullptr;
    EXPECT_NE(test::ReadBytes(m_Cfg).find("Name=changed"), std::string::npos);
    // The store's file must be the single one in the folder, after two failed attempts and one
    // that succeeded.
    EXPECT_EQ(test::FilesIn(m_Dir.Path()).size(), 1u) << "a temporary file stayed";
}

TEST_F(Capi, SixteenThreadsShareTheTableAndTheirHandles)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        // The thread number is copied, because the loop changes it while the threads run. The
        // counter, the fixture and its handles are shared by reference and outlive the threads,
        // which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                VekStore s = nullptr;
                VekList l = nullptr;
                int n = 0;
                wchar_t b[64];
                unsigned size = 64;
                // The conditions run in order and stop at the first failure, so one pass adds at
                // most one here. The last one saves a handle that was just discarded, at a time
                // when other threads may have been given its slot; it must still be refused. These
                // stores are discarded, so the shared file is not written.
                if (VekCfgOpen(m_Cfg.c_str(), 0, &s) != VEK_OK ||
                    VekCfgSetInt(s, L"T", std::to_wstring(t).c_str(), i, 0) != VEK_OK ||
                    VekCfgGetInt(s, L"T", std::to_wstring(t).c_str(), -1, 0, &n) != VEK_OK || n != i ||
                    VekListGetItem(m_List, 0, b, &size) != VEK_OK || VekCfgListSections(s, &l) != VEK_OK ||
                    VekListClose(l) != VEK_OK || VekCfgDiscard(s) != VEK_OK || VekCfgSave(s) != VEK_E_INVALID_HANDLE)
                    ++failures;
                // The same store from every thread at once: one call at a time, none lost.
                if (VekCfgSetInt(m_Store, L"Shared", std::to_wstring(t).c_str(), i, 0) != VEK_OK)
                    ++failures;
            }
        });
    }
    // All threads have to be finished before the counter and the shared store are read.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < 16; ++t) {
        int n = -1;
        EXPECT_EQ(VekCfgGetInt(m_Store, L"Shared", std::to_wstring(t).c_str(), -1, 0, &n), VEK_OK);
        // Each thread writes to a key named after its number, and its last value is 49. A lost
        // write from one of the threads would leave a lower number or the default -1.
        EXPECT_EQ(n, 49);
    }
}

TEST_F(Capi, SixteenThreadsKeepTheirOwnFailureDetailAndShareTheNewCalls)
{
    std::atomic<int> failures{0};
    // Counted apart from other failures, so a report tells a mix-up between threads from a call
    // that simply went wrong.
    std::atomic<int> foreignDetails{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            // The thread number is part of the key, and the key becomes part of the failure's
            // object. Thread 3 expects "[Settings] Missing3", so a detail from elsewhere is
            // recognised by its text.
            const std::wstring missing = L"Missing" + std::to_wstring(t);
            const std::string file8 = test::WideToUtf8(m_Dir.File(L"t" + std::to_wstring(t) + L".cfg"));
            for (int i = 0; i < 30; ++i) {
                // The shared store, from every thread at once.
                if (VekCfgDeleteValue(m_Store, L"Settings", missing.c_str()) != VEK_E_NOT_FOUND)
                    ++failures;
                // Read directly after the failing delete, since a further failure in the same
                // thread would replace it.
                VekErrorDetail d{};
                if (VekLastErrorDetail(&d) != VEK_OK || L"[Settings] " + missing != d.object)
                    ++foreignDetails;
                char b[32];
                unsigned size = 32;
                if (VekCfgGetU8(m_Store, "Settings", "Name", nullptr, b, &size) != VEK_OK ||
                    std::string(b) != "Vek Tessary" || VekCfgSetTimeout(m_Store, 100 + t) != VEK_OK ||
                    VekCfgSetReadOnly(m_Store, 0) != VEK_OK)
                    ++failures;
                // A store of its own, with a central one handed over.
                VekStore own = nullptr, central = nullptr;
                // Follows one store through its life: open, take over a central store, change,
                // delete, reload and read. The read after the reload finds Name in the central
                // store, so the chain survives a reload. Saving the central handle at the end must
                // fail, as the handover made it part of the other store. The assignment inside the
                // argument resets the size and passes its address.
                if (VekCfgOpenExU8(file8.c_str(), VEK_REGISTRY_AUTO, VEK_OPEN_NEW_FILE_UTF8, &own) != VEK_OK ||
                    VekCfgOpen(m_Cfg.c_str(), VEK_REGISTRY_AUTO, &central) != VEK_OK ||
                    VekCfgSetCentral(own, central) != VEK_OK || VekCfgSetIntU8(own, "T", "N", i, 0) != VEK_OK ||
                    VekCfgDeleteValue(own, L"T", L"N") != VEK_OK || VekCfgReload(own) != VEK_OK ||
                    VekCfgGetU8(own, "Settings", "Name", nullptr, b, &(size = 32)) != VEK_OK ||
                    VekCfgDiscard(own) != VEK_OK || VekCfgSave(central) != VEK_E_INVALID_HANDLE)
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(foreignDetails.load(), 0) << "a thread saw another thread's failure";
}

TEST_F(Capi, InstallationsAndCuixListsCarryTheirRecords)
{
    // One workspace whose ribbon refers to one tab; the identifier T1 is what the list of tabs
    // must return.
    const std::string workspaces =
        "<WorkspaceRoot><Workspace><Name>Vek Zeichnen</Name><WSRibbonRoot>"
        "<WSRibbonTabSourceReference MenuGroup=\"_VekTessary\" TabId=\"T1\"/></WSRibbonRoot></Workspace>"
        "</WorkspaceRoot>";
    const std::wstring cuix = m_Dir.File(L"m.cuix");
    // A package with a single part is enough for the tab query; the helper builds it in memory.
    test::WriteBytes(cuix, test::MakeZip({{"WorkspaceRoot.cui", workspaces}}));
    VekList list = nullptr;
    ASSERT_EQ(VekCuixRibbonTabs(cuix.c_str(), nullptr, &list), VEK_OK);
    wchar_t b[16];
    unsigned size = 16;
    EXPECT_EQ(VekListGetItem(list, 0, b, &size), VEK_OK);
    EXPECT_STREQ(b, L"T1");
    EXPECT_EQ(VekListClose(list), VEK_OK);
    // A file that is not there, and one that is no package.
    EXPECT_EQ(VekCuixWorkspaces(m_Dir.File(L"none.cuix").c_str(), &list), VEK_E_NOT_FOUND);
    // The store's text file exists but is no package. The result is the same as for a missing
    // file, and the two are told apart by the failure detail.
    EXPECT_EQ(VekCuixPartialMenus(m_Cfg.c_str(), &list), VEK_E_NOT_FOUND);
    // The handle was closed above and yet compares as null here, so the failing calls clear the
    // output instead of leaving the old value in it.
    EXPECT_EQ(list, nullptr);

    // No AutoCAD in the scratch registry: an empty list, not an error.
    ASSERT_EQ(VekAcadInstallations(2020, 0, 1, &list), VEK_OK);
    int count = -1;
    EXPECT_EQ(VekListCount(list, &count), VEK_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(VekListClose(list), VEK_OK);
    // The working release is put back after the query.
    size = 16;
    EXPECT_EQ(VekAcadGetWorkingRelease(b, &size), VEK_OK);
    // The query was given a year, and it must not leave that choice behind as the working release
    // for later calls.
    EXPECT_STREQ(b, L"R23.1");
}

TEST_F(Capi, InstallationsComeWithTheirProfilesAsChildLists)
{
    const std::wstring release = L"SOFTWARE\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409";
    const std::wstring folder = m_Dir.File(L"3001");
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // An empty file is enough: the query reports its path and the file's content plays no part in
    // the checks.
    test::WriteBytes(folder + L"\\Acad.exe", "");
    PutString(HKEY_LOCAL_MACHINE, release, L"ProductName", L"AutoCAD 2020 - English");
    PutString(HKEY_LOCAL_MACHINE, release, L"AcadLocation", folder);
    // The expected product code, VEK, is the name of the folder in this path, one level above its
    // end.
    PutString(HKEY_LOCAL_MACHINE, release, L"UPILocation", folder + L"\\VEK\\x");
    PutString(HKEY_LOCAL_MACHINE, release, L"SerialNumber", L"123-45678901");
    // Written in the opposite order to the one expected below, so the order of the list does not
    // come from the order of writing.
    for (const wchar_t* profile : {L"Zweites", L"Erstes"})
        PutString(HKEY_CURRENT_USER, release + L"\\Profiles\\" + profile + L"\\General Configuration", L"MenuFile",
                  m_Dir.File(L"none"));
    // The product's loader makes the installation one the product is enabled in (state 1).
    PutString(HKEY_LOCAL_MACHINE, release + L"\\Applications\\Vek Tessary 2020", L"Loader", L"C:\\Vek\\loader.arx");

    VekList list = nullptr;
    ASSERT_EQ(VekAcadInstallations(2020, 0, 1, &list), VEK_OK);
    int count = 0;
    ASSERT_EQ(VekListCount(list, &count), VEK_OK);
    ASSERT_EQ(count, 1);
    // Turns a failed read into "(none)", so a mismatch shows that the field was missing and not
    // that it was empty. The buffer is large enough for the folder paths compared here.
    const auto field = [](VekList l, int index, int f) {
        wchar_t b[512];
        unsigned size = 512;
        return VekListGetField(l, index, f, b, &size) == VEK_OK ? std::wstring(b) : std::wstring(L"(none)");
    };
    EXPECT_EQ(field(list, 0, VEK_INSTALL_KEY_NAME), L"ACAD-3001:409");
    EXPECT_EQ(field(list, 0, VEK_INSTALL_NAME), L"AutoCAD 2020 - English");
    EXPECT_EQ(field(list, 0, VEK_INSTALL_EXE), folder + L"\\Acad.exe");
    EXPECT_EQ(field(list, 0, VEK_INSTALL_PRODUCT_KEY), release);
    // Not a registry value of its own in this test; it has to be derived from the stored location.
    EXPECT_EQ(field(list, 0, VEK_INSTALL_PRODUCT_CODE), L"VEK");
    EXPECT_EQ(field(list, 0, VEK_INSTALL_SERIAL_NUMBER), L"123-45678901");
    int state = -5;
    EXPECT_EQ(VekListGetNumber(list, 0, VEK_STATE, &state), VEK_OK);
    EXPECT_EQ(state, 1);

    VekList profiles = nullptr;
    ASSERT_EQ(VekListGetChildren(list, 0, &profiles), VEK_OK);
    // The child list outlives its parent's handle.
    EXPECT_EQ(VekListClose(list), VEK_OK);
    // The parent was closed just above, so this count shows that the children hold their own data
    // and need no parent. The order for callers is free, but each list still has to be closed by
    // itself.
    ASSERT_EQ(VekListCount(profiles, &count), VEK_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(field(profiles, 0, VEK_PROFILE_NAME), L"Erstes");
    EXPECT_EQ(field(profiles, 1, VEK_PROFILE_NAME), L"Zweites");
    // The profile names the menu file without an extension and the record gives it with .cuix.
    EXPECT_EQ(field(profiles, 0, VEK_PROFILE_MENU_FILE), m_Dir.File(L"none.cuix"));
    int pure = -5;
    EXPECT_EQ(VekListGetNumber(profiles, 0, VEK_PROFILE_IS_PURE, &pure), VEK_OK);
    // Starts from -5, so a call that succeeds without writing the number would be noticed. The
    // test accepts either answer, as both are valid for this profile.
    EXPECT_TRUE(pure == 0 || pure == 1) << pure;
    VekList workspaces = nullptr;
    ASSERT_EQ(VekListGetChildren(profiles, 0, &workspaces), VEK_OK);
    EXPECT_EQ(VekListCount(workspaces, &count), VEK_OK);
    // The profile's menu file does not exist, which gives an empty list of workspaces and not a
    // failure.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(VekListClose(workspaces), VEK_OK);
    EXPECT_EQ(VekListClose(profiles), VEK_OK);
}


// The version string is the header's version and the revision the build came from: hex digits as
// git abbreviates them, or "unknown" for a build outside a checkout.
TEST(CapiVersion, TheVersionStringNamesTheVersionAndTheSourceRevision)
{
    wchar_t b[64];
    unsigned size = 64;
    ASSERT_EQ(VekGetVersionString(b, &size), VEK_OK);
    const std::wstring text = b;
    // Joining the narrow version literal to wide ones makes the whole literal wide.
    const std::wstring prefix = L"" VEK_VERSION_STRING L" (";
    // A reverse search limited to position 0 finds the prefix only at the very start. The result 0
    // therefore means "begins with".
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << test::WideToUtf8(text);
    ASSERT_EQ(text.back(), L')');
    // Takes what is between the prefix and the closing parenthesis; the final 1 is for that
    // parenthesis.
    const std::wstring revision = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    EXPECT_EQ(test::WideToUtf8(revision), VEK_REVISION);
    // Accepts lower-case hex digits, at least four of them. An upper-case digit or a suffix behind
    // the revision fails the check.
    const bool hex = revision.size() >= 4 && revision.find_first_not_of(L"0123456789abcdef") == std::wstring::npos;
    EXPECT_TRUE(hex || revision == L"unknown") << test::WideToUtf8(revision);
}

TEST_F(Capi, EveryCodeHasAText)
{
    // Only the beginning of each text is compared, so the wording after it can be changed without
    // touching the table.
    const struct {
        VEK_RESULT code;
        const wchar_t* start;
    } own[] = {
        {VEK_OK, L"done"},
        {VEK_E_NOT_FOUND, L"no such"},
        {VEK_E_ACCESS_DENIED, L"access denied"},
        {VEK_E_INVALID_HANDLE, L"the handle"},
        {VEK_E_NO_MEMORY, L"out of memory"},
        {VEK_E_NOT_SUPPORTED, L"the store cannot"},
        {VEK_E_INVALID_ARG, L"an argument"},
        {VEK_E_MORE_DATA, L"the buffer is too small"},
        {VEK_E_NO_MORE_ITEMS, L"the item"},
        {VEK_E_INTERNAL, L"unexpected"},
        {VEK_E_FAILED, L"the library could not"},
    };
    for (const auto& row : own) {
        SCOPED_TRACE(row.code);
        wchar_t b[128];
        unsigned size = 128;
        ASSERT_EQ(VekErrorText(row.code, b, &size), VEK_OK);
        EXPECT_EQ(std::wstring(b).rfind(row.start, 0), 0u) << test::WideToUtf8(b);
    }
    // A system code the save may pass on: the system's text, without its line break.
    for (VEK_RESULT code : {32, 3, 1224}) {
        SCOPED_TRACE(code);
        wchar_t b[512];
        unsigned size = 512;
        ASSERT_EQ(VekErrorText(code, b, &size), VEK_OK);
        const std::wstring text = b;
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text.back(), L'\n');
        // The fallback for a code without a text begins with this word. Its absence shows that the
        // text really came from the system.
        EXPECT_EQ(text.find(L"error "), std::wstring::npos) << "the system has a text for " << code;
    }
    // Codes nobody has a text for still get one.
    for (VEK_RESULT code : {-1, 0x7FFFFFFF, 99999}) {
        wchar_t b[64];
        unsigned size = 64;
        ASSERT_EQ(VekErrorText(code, b, &size), VEK_OK);
        // The number is printed as a signed value, so -1 reads "error -1". The fallback still
        // counts as a success of the call.
        EXPECT_EQ(std::wstring(b), L"error " + std::to_wstring(code));
    }
}

TEST_F(Capi, TheLastFailureIsDetailedPerThread)
{
    // A fresh thread has none.
    VEK_RESULT fresh = VEK_OK;
    // The detail is kept per thread, so a thread that has made no call yet has nothing to report
    // whatever this thread did before. The join makes the result readable here.
    std::thread([&] {
        VekErrorDetail d{};
        fresh = VekLastErrorDetail(&d);
    }).join();
    EXPECT_EQ(fresh, VEK_E_NOT_FOUND);

    // A held file: the save's detail names the step, the file and the system's code.
    ASSERT_EQ(VekCfgSetTimeout(m_Store, 0), VEK_OK);
    ASSERT_EQ(VekCfgSet(m_Store, L"Settings", L"Name", L"changed"), VEK_OK);
    {
        // The timeout of 0 set before makes the save give up at the first refusal, so the test
        // does not wait.
        test::FileHolder holder(m_Cfg, 15000);
        ASSERT_TRUE(holder.Holding());
        // The save gives the system's reason: the file is held by another program.
        ASSERT_EQ(VekCfgSave(m_Store), ERROR_SHARING_VIOLATION);
    }
    VekErrorDetail d{};
    // The file has been released by now. The detail is still the one of the save, since no other
    // call failed in this thread in between.
    ASSERT_EQ(VekLastErrorDetail(&d), VEK_OK);
    EXPECT_EQ(d.result, ERROR_SHARING_VIOLATION);
    EXPECT_STREQ(d.function, L"VekCfgSave");
    // The save reads the file it merges into first: the store names that step.
    EXPECT_STREQ(d.step, L"read");
    EXPECT_EQ(std::wstring(d.object), m_Cfg);
    EXPECT_NE(d.systemCode, 0u);
    EXPECT_STRNE(d.systemText, L"");

    // A call that succeeds leaves it; another thread's failure does not reach it.
    int n = 0;
    ASSERT_EQ(VekCfgGetInt(m_Store, L"Settings", L"Count", 0, 0, &n), VEK_OK);
    // A failing call on another thread. If the detail were shared, the function name read next
    // would be VekCfgDiscard.
    std::thread([&] { VekCfgDiscard(nullptr); }).join();
    ASSERT_EQ(VekLastErrorDetail(&d), VEK_OK);
    EXPECT_STREQ(d.function, L"VekCfgSave");

    // Each check names its own.
    const std::wstring none = m_Dir.File(L"none.cuix");
    // The fixture's text file: it can be opened but is not a package. Together with the missing
    // file it shows two steps behind the same result code.
    const std::wstring notZip = m_Cfg;
    VekList list = nullptr;
    // The missing file stops at "open file" with system code 2, the wrong format at "read package"
    // with 0, although both calls return VEK_E_NOT_FOUND. A 0 stands for a failure the library
    // found by itself without a system call refusing.
    const struct {
        const char* name;
        std::function<VEK_RESULT()> call;
        VEK_RESULT result;
        const wchar_t* function;
        const wchar_t* step;
        std::wstring object;
        unsigned systemCode;
    } rows[] = {
        {"handle", [&] { return VekCfgSave(nullptr); }, VEK_E_INVALID_HANDLE, L"VekCfgSave", L"find handle", L"store", 0},
        {"argument", [&] { return VekCfgGetInt(m_Store, nullptr, L"x", 0, 0, &n); }, VEK_E_INVALID_ARG, L"VekCfgGetInt",
         L"check arguments", L"section", 0},
        {"no cuix file", [&] { return VekCuixWorkspaces(none.c_str(), &list); }, VEK_E_NOT_FOUND, L"VekCuixWorkspaces",
         L"open file", none, 2},
        {"no package", [&] { return VekCuixPartialMenus(notZip.c_str(), &list); }, VEK_E_NOT_FOUND,
         L"VekCuixPartialMenus", L"read package", notZip, 0},
        {"no value", [&] { return VekCfgDeleteValue(m_Store, L"Settings", L"Missing"); }, VEK_E_NOT_FOUND,
         L"VekCfgDeleteValue", L"find value", L"[Settings] Missing", 0},
        {"twin", [&] { return VekCfgSetU8(m_Store, "Settings", "", "x"); }, VEK_E_INVALID_ARG, L"VekCfgSetU8",
         L"check arguments", L"key", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // An unexpected result ends the test here, because the detail read next would then belong
        // to some other failure.
        ASSERT_EQ(row.call(), row.result);
        ASSERT_EQ(VekLastErrorDetail(&d), VEK_OK);
        EXPECT_EQ(d.result, row.result);
        EXPECT_STREQ(d.function, row.function);
        EXPECT_STREQ(d.step, row.step);
        EXPECT_EQ(std::wstring(d.object), row.object);
        EXPECT_EQ(d.systemCode, row.systemCode);
    }
    // The last row failed in a UTF-8 twin, and its detail is still current. It is now read in
    // UTF-8 form, so new rows should go before that one or these names change.
    VekErrorDetailU8 d8{};
    ASSERT_EQ(VekLastErrorDetailU8(&d8), VEK_OK);
    EXPECT_STREQ(d8.function, "VekCfgSetU8");
    EXPECT_STREQ(d8.step, "check arguments");
}

// One row per function and failure kind: the function's own name (never a callee's), the step and
// the object, and the system's code where the failure has one.
TEST_F(Capi, EveryFailureNamesItsFunctionStepAndObject)
{
    // A second store on the fixture's file. The read-only setting belongs to this handle, so rows
    // that use m_Store can still change their store.
    VekStore readOnly = nullptr;
    ASSERT_EQ(VekCfgOpen(m_Cfg.c_str(), 0, &readOnly), VEK_OK);
    ASSERT_EQ(VekCfgSetReadOnly(readOnly, 1), VEK_OK);
    // The folder does not exist. Opening and setting succeed nevertheless, and the missing folder
    // shows when the store is saved, at the step that locks the file.
    const std::wstring missingFolder = m_Dir.File(L"no folder\\x.cfg");
    VekStore unwritable = nullptr;
    ASSERT_EQ(VekCfgOpen(missingFolder.c_str(), 0, &unwritable), VEK_OK);
    // Leaves something unwritten, so the save row below really tries to write.
    ASSERT_EQ(VekCfgSet(unwritable, L"S", L"K", L"v"), VEK_OK);
    wchar_t b[64];
    unsigned size = 64;
    char b8[64];
    unsigned size8 = 64;
    int n = 0;
    VekList list = nullptr;
    VekStore store = nullptr;
    // An arbitrary number in place of a handle; it is used for stores and, cast, for lists.
    const VekStore closed = reinterpret_cast<VekStore>(std::uintptr_t{0x12345});
    // Sizes are set again inside the calls, because the functions write the needed size back and a
    // later row would start from that. For rows about a value the object is the section in
    // brackets and the key; for arguments it is the parameter's name, and for handles it is the
    // role, so a bad central handle is not reported as "store".
    const struct {
        const char* name;
        std::function<VEK_RESULT()> call;
        VEK_RESULT result;
        const wchar_t* function;
        const wchar_t* step;
        std::wstring object;
        unsigned systemCode;
    } rows[] = {
        {"get: no such key", [&] { size = 64; return VekCfgGet(m_Store, L"Settings", L"Missing", nullptr, b, &size); },
         VEK_E_NOT_FOUND, L"VekCfgGet", L"find value", L"[Settings] Missing", 0},
        {"get: no size", [&] { return VekCfgGet(m_Store, L"Settings", L"Name", nullptr, b, nullptr); }, VEK_E_INVALID_ARG,
         L"VekCfgGet", L"check arguments", L"size", 0},
        {"get: no key", [&] { size = 64; return VekCfgGet(m_Store, L"Settings", nullptr, nullptr, b, &size); },
         VEK_E_INVALID_ARG, L"VekCfgGet", L"check arguments", L"key", 0},
        {"get: no handle", [&] { size = 64; return VekCfgGet(closed, L"Settings", L"Name", nullptr, b, &size); },
         VEK_E_INVALID_HANDLE, L"VekCfgGet", L"find handle", L"store", 0},
        {"get U8: no such key", [&] { size8 = 64; return VekCfgGetU8(m_Store, "Settings", "Missing", nullptr, b8, &size8); },
         VEK_E_NOT_FOUND, L"VekCfgGetU8", L"find value", L"[Settings] Missing", 0},
        {"get U8: no UTF-8", [&] { size8 = 64; return VekCfgGetU8(m_Store, "\xff", "Name", nullptr, b8, &size8); },
         VEK_E_INVALID_ARG, L"VekCfgGetU8", L"check arguments", L"section", 0},
        {"getint: no section", [&] { return VekCfgGetInt(m_Store, L"Nowhere", L"Count", 0, 0, &n); }, VEK_E_NOT_FOUND,
         L"VekCfgGetInt", L"find section", L"[Nowhere] Count", 0},
        {"getint: flag mode", [&] { return VekCfgGetInt(m_Store, L"Settings", L"Count", 0, 7, &n); }, VEK_E_INVALID_ARG,
         L"VekCfgGetInt", L"check arguments", L"flagMode", 0},
        {"set: read-only", [&] { return VekCfgSet(readOnly, L"Settings", L"Name", L"x"); }, VEK_E_ACCESS_DENIED,
         L"VekCfgSet", L"change a read-only store", m_Cfg, 0},
        {"set: refused", [&] { return VekCfgSet(m_Store, L"Settings", L"A=B", L"x"); }, VEK_E_FAILED, L"VekCfgSet",
         L"set value", L"[Settings] A=B", 0},
        {"set: empty section", [&] { return VekCfgSet(m_Store, L"", L"K", L"x"); }, VEK_E_INVALID_ARG, L"VekCfgSet",
         L"check arguments", L"section", 0},
        {"setint: flag mode", [&] { return VekCfgSetInt(m_Store, L"Settings", L"Count", 1, -1); }, VEK_E_INVALID_ARG,
         L"VekCfgSetInt", L"check arguments", L"flagMode", 0},
        {"setint U8: read-only", [&] { return VekCfgSetIntU8(readOnly, "Settings", "Count", 1, 0); }, VEK_E_ACCESS_DENIED,
         L"VekCfgSetIntU8", L"change a read-only store", m_Cfg, 0},
        {"delete value: none", [&] { return VekCfgDeleteValue(m_Store, L"Settings", L"Missing"); }, VEK_E_NOT_FOUND,
         L"VekCfgDeleteValue", L"find value", L"[Settings] Missing", 0},
        {"delete section: none", [&] { return VekCfgDeleteSection(m_Store, L"Nowhere"); }, VEK_E_NOT_FOUND,
         L"VekCfgDeleteSection", L"find section", L"[Nowhere]", 0},
        {"entries: no section", [&] { return VekCfgListEntries(m_Store, L"Nowhere", 0, &list); }, VEK_E_NOT_FOUND,
         L"VekCfgListEntries", L"find section", L"[Nowhere]", 0},
        {"sections: no list", [&] { return VekCfgListSections(m_Store, nullptr); }, VEK_E_INVALID_ARG,
         L"VekCfgListSections", L"check arguments", L"list", 0},
        {"open: no path", [&] { return VekCfgOpen(nullptr, 0, &store); }, VEK_E_INVALID_ARG, L"VekCfgOpen",
         L"check arguments", L"path", 0},
        {"open: registry type", [&] { return VekCfgOpen(m_Cfg.c_str(), 0x300, &store); }, VEK_E_INVALID_ARG,
         L"VekCfgOpen", L"check arguments", L"registryType", 0},
        {"open ex: options", [&] { return VekCfgOpenEx(m_Cfg.c_str(), 0, 3, &store); }, VEK_E_INVALID_ARG,
         L"VekCfgOpenEx", L"check arguments", L"options", 0},
        {"open U8: no store", [&] { return VekCfgOpenU8("x.cfg", 0, nullptr); }, VEK_E_INVALID_ARG, L"VekCfgOpenU8",
         L"check arguments", L"store", 0},
        {"save: no folder", [&] { return VekCfgSave(unwritable); }, ERROR_PATH_NOT_FOUND, L"VekCfgSave", L"lock",
         missingFolder, ERROR_PATH_NOT_FOUND},
        {"central: itself", [&] { return VekCfgSetCentral(m_Store, m_Store); }, VEK_E_INVALID_ARG, L"VekCfgSetCentral",
         L"check arguments", L"central", 0},
        {"central: closed", [&] { return VekCfgSetCentral(m_Store, closed); }, VEK_E_INVALID_HANDLE,
         L"VekCfgSetCentral", L"find handle", L"central", 0},
        {"timeout: negative", [&] { return VekCfgSetTimeout(m_Store, -1); }, VEK_E_INVALID_ARG, L"VekCfgSetTimeout",
         L"check arguments", L"milliseconds", 0},
        {"read-only: 2", [&] { return VekCfgSetReadOnly(m_Store, 2); }, VEK_E_INVALID_ARG, L"VekCfgSetReadOnly",
         L"check arguments", L"readOnly", 0},
        {"discard: closed", [&] { return VekCfgDiscard(closed); }, VEK_E_INVALID_HANDLE, L"VekCfgDiscard",
         L"find handle", L"store", 0},
        {"item: outside", [&] { size = 64; return VekListGetItem(m_List, 5, b, &size); }, VEK_E_NO_MORE_ITEMS,
         L"VekListGetItem", L"find item", L"item 5 field 0", 0},
        {"item: no handle", [&] { size = 64; return VekListGetItem(nullptr, 0, b, &size); }, VEK_E_INVALID_HANDLE,
         L"VekListGetItem", L"find handle", L"list", 0},
        {"field: outside", [&] { size = 64; return VekListGetField(m_List, 0, 3, b, &size); }, VEK_E_NO_MORE_ITEMS,
         L"VekListGetField", L"find item", L"item 0 field 3", 0},
        {"field U8: buffer", [&] { size8 = 4; return VekListGetFieldU8(m_List, 0, 0, nullptr, &size8); },
         VEK_E_INVALID_ARG, L"VekListGetFieldU8", L"check arguments", L"buffer", 0},
        {"number: outside", [&] { return VekListGetNumber(m_List, 0, 0, &n); }, VEK_E_NO_MORE_ITEMS, L"VekListGetNumber",
         L"find item", L"item 0 field 0", 0},
        {"children: outside", [&] { return VekListGetChildren(m_List, -1, &list); }, VEK_E_NO_MORE_ITEMS,
         L"VekListGetChildren", L"find item", L"item -1", 0},
        {"count: no count", [&] { return VekListCount(m_List, nullptr); }, VEK_E_INVALID_ARG, L"VekListCount",
         L"check arguments", L"count", 0},
        {"list close: closed", [&] { return VekListClose(reinterpret_cast<VekList>(closed)); }, VEK_E_INVALID_HANDLE,
         L"VekListClose", L"find handle", L"list", 0},
        {"folder: kind", [&] { size = 64; return VekGetProductFolder(9, 2020, b, &size); }, VEK_E_INVALID_ARG,
         L"VekGetProductFolder", L"check arguments", L"kind", 0},
        {"edition: no code", [&] { size = 64; return VekGetEdition(nullptr, b, &size); }, VEK_E_INVALID_ARG,
         L"VekGetEdition", L"check arguments", L"code", 0},
        {"expand: no text", [&] { size = 64; return VekExpandPath(nullptr, b, &size); }, VEK_E_INVALID_ARG,
         L"VekExpandPath", L"check arguments", L"text", 0},
        {"portable U8: no path", [&] { size8 = 64; return VekPortablePathU8(nullptr, 0, b8, &size8); },
         VEK_E_INVALID_ARG, L"VekPortablePathU8", L"check arguments", L"path", 0},
        {"acad get: what", [&] { size = 64; return VekAcadGet(7, nullptr, b, &size); }, VEK_E_INVALID_ARG, L"VekAcadGet",
         L"check arguments", L"what", 0},
        {"acad get: key of another product", [&] { size = 64; return VekAcadGet(VEK_ACAD_KEY, L"P", b, &size); },
         VEK_E_INVALID_ARG, L"VekAcadGet", L"check arguments", L"productKey", 0},
        {"dirs: roamable", [&] { return VekAcadDirsOfYear(2020, 2, &list); }, VEK_E_INVALID_ARG, L"VekAcadDirsOfYear",
         L"check arguments", L"roamable", 0},
        {"find file: empty", [&] { size = 64; return VekAcadFindFile(L"", b, &size); }, VEK_E_INVALID_ARG,
         L"VekAcadFindFile", L"check arguments", L"name", 0},
        {"cuix: no list", [&] { return VekCuixWorkspaces(m_Cfg.c_str(), nullptr); }, VEK_E_INVALID_ARG,
         L"VekCuixWorkspaces", L"check arguments", L"list", 0},
        {"error text: no size", [&] { return VekErrorText(2, b, nullptr); }, VEK_E_INVALID_ARG, L"VekErrorText",
         L"check arguments", L"size", 0},
        {"version U8: no size", [&] { return VekGetVersionStringU8(b8, nullptr); }, VEK_E_INVALID_ARG,
         L"VekGetVersionStringU8", L"check arguments", L"size", 0},
    };
    VekErrorDetail d{};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this, a call that fails but records nothing could pass with the detail left by
        // the row before it.
        ASSERT_EQ(VekClearLastError(), VEK_OK);
        ASSERT_EQ(row.call(), row.result);
        ASSERT_EQ(VekLastErrorDetail(&d), VEK_OK);
        EXPECT_EQ(d.result, row.result);
        EXPECT_STREQ(d.function, row.function);
        EXPECT_STREQ(d.step, row.step);
        // Compared in UTF-8 so that a mismatch is printed as readable text.
        EXPECT_EQ(test::WideToUtf8(d.object), test::WideToUtf8(row.object));
        EXPECT_EQ(d.systemCode, row.systemCode);
        // Text and code belong together: there is a system text exactly when there is a system
        // code.
        EXPECT_EQ(d.systemText[0] != L'\0', row.systemCode != 0);
    }
    // A close would try to write into the missing folder and fail again, leaving the handle open.
    // Discarding drops the change and releases it.
    EXPECT_EQ(VekCfgDiscard(unwritable), VEK_OK);
    EXPECT_EQ(VekCfgDiscard(readOnly), VEK_OK);
}

// A store on a file it could not read opens (VekCfgIsLoaded 0) and leaves why in the detail.
TEST_F(Capi, AStoreOnAFileItCouldNotReadLeavesTheReason)
{
    // The file must be held before the open, since the store reads it there.
    test::FileHolder holder(m_Cfg, 15000);
    ASSERT_TRUE(holder.Holding());
    // Makes sure that the detail read below was left by the open and not by an earlier call.
    ASSERT_EQ(VekClearLastError(), VEK_OK);
    VekStore store = nullptr;
    // Opening succeeds although nothing could be read. A caller who needs the content has to ask
    // VekCfgIsLoaded.
    ASSERT_EQ(VekCfgOpen(m_Cfg.c_str(), 0, &store), VEK_OK);
    int loaded = -1;
    ASSERT_EQ(VekCfgIsLoaded(store, &loaded), VEK_OK);
    EXPECT_EQ(loaded, 0);
    VekErrorDetail d{};
    ASSERT_EQ(VekLastErrorDetail(&d), VEK_OK);
    // The detail carries the result the call returned, which is a success here. The presence of a
    // detail therefore does not mean that the call failed; the reason is in the step and the
    // system code.
    EXPECT_EQ(d.result, VEK_OK);
    EXPECT_STREQ(d.function, L"VekCfgOpen");
    EXPECT_STREQ(d.step, L"open");
    EXPECT_EQ(std::wstring(d.object), m_Cfg);
    EXPECT_EQ(d.systemCode, static_cast<unsigned>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(VekCfgDiscard(store), VEK_OK);
}

// The size-first detail fills what fits; clearing forgets the detail.
TEST_F(Capi, TheExtendedDetailFillsWhatFitsAndClearingForgetsIt)
{
    ASSERT_EQ(VekCfgSave(nullptr), VEK_E_INVALID_HANDLE);
    VekErrorDetailEx whole{};
    // The caller states how large its struct is. The library goes by this number and not by its
    // own idea of the struct.
    whole.size = sizeof whole;
    ASSERT_EQ(VekLastErrorDetailEx(&whole), VEK_OK);
    EXPECT_EQ(whole.size, sizeof whole);
    EXPECT_EQ(whole.result, VEK_E_INVALID_HANDLE);
    EXPECT_STREQ(whole.function, L"VekCfgSave");
    EXPECT_STREQ(whole.step, L"find handle");
    EXPECT_STREQ(whole.object, L"store");
    EXPECT_STREQ(whole.systemText, L"");
    // A caller of an older, shorter struct: the fields past its size stay as they were.
    const wchar_t* const untouched = L"untouched";
    // A field is filled when it fits completely. With the size at the offset of function only the
    // fields before it are written; one pointer more brings in function. One byte short of the
    // whole struct leaves systemText alone, so no half pointer is stored. A size beyond the struct
    // is accepted for callers with a longer one.
    const struct {
        std::size_t size;
        bool function, systemText;
    } sizes[] = {
        {offsetof(VekErrorDetailEx, function), false, false},
        {offsetof(VekErrorDetailEx, function) + sizeof(wchar_t*), true, false},
        {sizeof(VekErrorDetailEx) - 1, true, false},
        {sizeof(VekErrorDetailEx) + 64, true, true},
    };
    for (const auto& row : sizes) {
        SCOPED_TRACE(row.size);
        VekErrorDetailEx d{};
        d.size = static_cast<unsigned>(row.size);
        d.function = untouched;
        d.systemText = untouched;
        ASSERT_EQ(VekLastErrorDetailEx(&d), VEK_OK);
        EXPECT_EQ(d.result, VEK_E_INVALID_HANDLE);
        EXPECT_EQ(d.function != untouched, row.function);
        EXPECT_EQ(d.systemText != untouched, row.systemText);
        // The size stays as the caller stated it and is not corrected to what was filled.
        EXPECT_EQ(d.size, row.size);
    }
    VekErrorDetailExU8 d8{};
    d8.size = sizeof d8;
    // The failure from the start of the test is still there: reading a detail, even several times
    // and in another form, does not use it up.
    ASSERT_EQ(VekLastErrorDetailExU8(&d8), VEK_OK);
    EXPECT_STREQ(d8.function, "VekCfgSave");
    EXPECT_STREQ(d8.object, "store");
    // Too small for the result, or null: refused.
    VekErrorDetailEx tiny{};
    // One byte less than is needed for the result field, the smallest answer that would be of use.
    tiny.size = offsetof(VekErrorDetailEx, result) + sizeof(VEK_RESULT) - 1;
    EXPECT_EQ(VekLastErrorDetailEx(&tiny), VEK_E_INVALID_ARG);
    EXPECT_EQ(VekLastErrorDetailEx(nullptr), VEK_E_INVALID_ARG);
    EXPECT_EQ(VekLastErrorDetailExU8(nullptr), VEK_E_INVALID_ARG);

    ASSERT_EQ(VekClearLastError(), VEK_OK);
    VekErrorDetail d{};
    EXPECT_EQ(VekLastErrorDetail(&d), VEK_E_NOT_FOUND);
    // The same struct was filled successfully before; after clearing, the extended form reports
    // that there is nothing, just like the plain one.
    EXPECT_EQ(VekLastErrorDetailEx(&whole), VEK_E_NOT_FOUND);
    // Clearing when nothing is stored is a success as well, so callers can do it without asking
    // first.
    EXPECT_EQ(VekClearLastError(), VEK_OK);
}

// The header's rules for typed values: in flag mode "True"/"False" and numbers, and a default other
// than 1 counts as 0; a flag mode outside the header's values is refused.
TEST_F(Capi, IntegersAndFlagsReadAsTheHeaderSays)
{
    ReopenAsUnicode();
    // One key for each kind of stored text: the two words in odd letter case, a number, zero,
    // plain letters, empty, _Null, and a number with a letter behind it.
    for (const auto& [key, value] : {std::pair{L"T", L"true"}, {L"F", L"FALSE"}, {L"S", L"7"}, {L"Z", L"0"},
                                     {L"A", L"abc"}, {L"E", L""}, {L"N", L"_Null"}, {L"M", L"-12x"}})
        ASSERT_EQ(VekCfgSet(m_Store, L"Typed", key, value), VEK_OK);
    // In flag mode 7 counts as 1, letters without meaning as 0 whatever the default, and an empty
    // or missing value gives the default reduced to 0 or 1: 5 becomes 0. In number mode an empty
    // or missing value gives the default unchanged, "-12x" is read as far as its digits go, and
    // "true" has none and gives 0. A refused mode leaves the 99 in place.
    const struct {
        const wchar_t* key;
        int flagMode, defaultValue, expected;
        VEK_RESULT result;
    } rows[] = {
        {L"T", VEK_FLAG_TRUE_FALSE, 5, 1, VEK_OK},   {L"F", VEK_FLAG_TRUE_FALSE, 5, 0, VEK_OK},
        {L"S", VEK_FLAG_TRUE_FALSE, 5, 1, VEK_OK},   {L"Z", VEK_FLAG_TRUE_FALSE, 1, 0, VEK_OK},
        {L"A", VEK_FLAG_TRUE_FALSE, 1, 0, VEK_OK},   {L"E", VEK_FLAG_TRUE_FALSE, 5, 0, VEK_OK},
        {L"E", VEK_FLAG_TRUE_FALSE, 1, 1, VEK_OK},   {L"N", VEK_FLAG_TRUE_FALSE, 5, 0, VEK_OK},
        {L"No", VEK_FLAG_TRUE_FALSE, 5, 0, VEK_OK},  {L"No", VEK_FLAG_TRUE_FALSE, 1, 1, VEK_OK},
        {L"No", VEK_FLAG_NUMBER, 5, 5, VEK_OK},      {L"E", VEK_FLAG_NUMBER, 5, 5, VEK_OK},
        {L"M", VEK_FLAG_NUMBER, 5, -12, VEK_OK},     {L"T", VEK_FLAG_NUMBER, 5, 0, VEK_OK},
        {L"T", 2, 5, 99, VEK_E_INVALID_ARG},         {L"T", -1, 5, 99, VEK_E_INVALID_ARG},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(test::WideToUtf8(row.key) + " mode " + std::to_string(row.flagMode) + " default " +
                     std::to_string(row.defaultValue));
        // Not the expected answer of any successful row, so an output that was not written stands
        // out.
        int value = 99;
        EXPECT_EQ(VekCfgGetInt(m_Store, L"Typed", row.key, row.defaultValue, row.flagMode, &value), row.result);
        EXPECT_EQ(value, row.expected);
    }
    EXPECT_EQ(VekCfgSetInt(m_Store, L"Typed", L"W", 1, 7), VEK_E_INVALID_ARG);
    EXPECT_EQ(VekCfgSetIntU8(m_Store, "Typed", "W", 1, 2), VEK_E_INVALID_ARG);
    wchar_t b[16];
    unsigned size = 16;
    // Both refused calls used this key. The mode has to be checked before the store is changed,
    // otherwise the key would exist now.
    EXPECT_EQ(VekCfgGet(m_Store, L"Typed", L"W", nullptr, b, &size), VEK_E_NOT_FOUND) << "nothing was written";
}

// A release of a year outside the table counts as 2020's, as the working year does.
TEST(CapiRules, AReleaseOfAnotherYearIsTheOneOf2020)
{
    // Uses EXPECT inside, because the ASSERT forms return without a value and do not compile in a
    // function that returns one.
    const auto release = [](int year) {
        wchar_t b[16];
        unsigned size = 16;
        EXPECT_EQ(VekAcadReleaseOfYear(year, b, &size), VEK_OK) << year;
        return std::wstring(b);
    };
    const std::wstring of2020 = release(2020);
    EXPECT_EQ(of2020, L"R23.1");
    // 2011 and 2023 lie directly outside the table, whose ends 2012 and 2022 are tested below.
    // Zero, a negative year and the largest int check that the range test itself works for extreme
    // values.
    for (int year : {2011, 2023, 0, -1, 2147483647})
        EXPECT_EQ(release(year), of2020) << year;
    for (int year : {2012, 2022})
        EXPECT_NE(release(year), of2020) << year;
}

// How a section's existence counts along the central chain, and what a central store that cannot
// be written gives: the system's code of its write, nothing changed.
TEST_F(Capi, TheCentralChainCountsForASectionsExistence)
{
    const std::wstring centralFile = m_Dir.File(L"central.cfg");
    test::WriteBytes(centralFile, "[Central]\r\nK=V\r\n");
    VekStore central = nullptr;
    ASSERT_EQ(VekCfgOpen(centralFile.c_str(), 0, &central), VEK_OK);
    // From here on the central store belongs to m_Store and is released with it; the variable must
    // not be used as a handle again.
    ASSERT_EQ(VekCfgSetCentral(m_Store, central), VEK_OK);
    // The section Central exists just in the central file. With the chain excluded it still counts
    // as existing but shows 0 entries; with it included it shows 1. A section that neither file
    // has is not found in either mode, and its count stays at the initial -1.
    const struct {
        const wchar_t* section;
        int central;
        VEK_RESULT result;
        int count;
    } rows[] = {
        {L"Central", VEK_CENTRAL_EXCLUDE, VEK_OK, 0}, {L"Central", VEK_CENTRAL_INCLUDE, VEK_OK, 1},
        {L"Settings", VEK_CENTRAL_EXCLUDE, VEK_OK, 2}, {L"Empty", VEK_CENTRAL_INCLUDE, VEK_OK, 0},
        {L"Nowhere", VEK_CENTRAL_EXCLUDE, VEK_E_NOT_FOUND, -1}, {L"Nowhere", VEK_CENTRAL_INCLUDE, VEK_E_NOT_FOUND, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(test::WideToUtf8(row.section) + " " + std::to_string(row.central));
        VekList list = nullptr;
        ASSERT_EQ(VekCfgListEntries(m_Store, row.section, row.central, &list), row.result);
        int count = -1;
        if (list != nullptr) {
            EXPECT_EQ(VekListCount(list, &count), VEK_OK);
            EXPECT_EQ(VekListClose(list), VEK_OK);
        }
        EXPECT_EQ(count, row.count);
    }

    // An empty section is found by the store's own comparison, which holds "ß" equal to "ss".
    const std::wstring ownFile = m_Dir.File(L"own.cfg");
    // The literal is split so that the e is not read as part of the hex escape. The byte is the
    // sharp s in the ANSI file.
    test::WriteBytes(ownFile, "[Stra\xdf" "e]\r\n");
    VekStore own = nullptr, ownCentral = nullptr;
    ASSERT_EQ(VekCfgOpen(ownFile.c_str(), 0, &own), VEK_OK);
    ASSERT_EQ(VekCfgOpen(centralFile.c_str(), 0, &ownCentral), VEK_OK);
    ASSERT_EQ(VekCfgSetCentral(own, ownCentral), VEK_OK);
    VekList found = nullptr;
    // The section is empty, so it can be found by its header only, not by an entry. The capital
    // spelling with SS has to match it.
    EXPECT_EQ(VekCfgListEntries(own, L"STRASSE", VEK_CENTRAL_INCLUDE, &found), VEK_OK);
    if (found != nullptr) {
        EXPECT_EQ(VekListClose(found), VEK_OK);
    }
    // Also releases ownCentral, which was handed over above.
    EXPECT_EQ(VekCfgDiscard(own), VEK_OK);

    // A changed central store whose folder is gone: the result is its write's code (3), and it stays open.
    const std::wstring lost = m_Dir.File(L"gone\\central.cfg");
    VekStore unwritable = nullptr;
    ASSERT_EQ(VekCfgOpen(lost.c_str(), 0, &unwritable), VEK_OK);
    ASSERT_EQ(VekCfgSet(unwritable, L"S", L"K", L"v"), VEK_OK);
    // The central store's pending change is written before the handover, so a failed write stops
    // it. The result is the code of that write, and the caller keeps the handle.
    EXPECT_EQ(VekCfgSetCentral(m_Store, unwritable), ERROR_PATH_NOT_FOUND);
    wchar_t b[16];
    unsigned size = 16;
    EXPECT_EQ(VekCfgGet(unwritable, L"S", L"K", nullptr, b, &size), VEK_OK) << "the central handle stays open";
    size = 16;
    // The key comes from the first central store. A failed replacement must not have removed the
    // chain that was there.
    EXPECT_EQ(VekCfgGet(m_Store, L"Central", L"K", nullptr, b, &size), VEK_OK) << "the earlier chain stays";
    EXPECT_EQ(VekCfgDiscard(unwritable), VEK_OK);
}

// A lone surrogate has no UTF-8 form: the twin refuses it with 1113 and an empty buffer; the UTF-16
// function reads it.
TEST_F(Capi, ALoneSurrogateIsRefusedInUtf8AndReadInUtf16)
{
    ReopenAsUnicode();
    const std::wstring lone = std::wstring(L"a") + wchar_t(0xD800) + L"b";
    // The store takes the text as it is; whether it can be given out is decided by the form in
    // which it is read.
    ASSERT_EQ(VekCfgSet(m_Store, L"Settings", L"Lone", lone.c_str()), VEK_OK);
    wchar_t b[16];
    unsigned size = 16;
    ASSERT_EQ(VekCfgGet(m_Store, L"Settings", L"Lone", nullptr, b, &size), VEK_OK);
    EXPECT_EQ(std::wstring(b), lone);
    // Size 0 goes with a null buffer and asks for the needed size. Even that is refused, because
    // there is no UTF-8 form whose length could be reported.
    for (unsigned stated : {0u, 1u, 64u}) {
        SCOPED_TRACE(stated);
        char b8[64];
        // Filled first, so the emptied first byte below is known to come from the call.
        std::memset(b8, 'x', sizeof b8);
        unsigned size8 = stated;
        EXPECT_EQ(VekCfgGetU8(m_Store, "Settings", "Lone", nullptr, stated != 0 ? b8 : nullptr, &size8), 1113);
        if (stated >= 1) {
            EXPECT_EQ(b8[0], '\0');
        }
        VekErrorDetail d{};
        ASSERT_EQ(VekLastErrorDetail(&d), VEK_OK);
        EXPECT_STREQ(d.function, L"VekCfgGetU8");
        EXPECT_EQ(d.systemCode, 1113u);
    }
    // A paired surrogate is a character like any other.
    ASSERT_EQ(VekCfgSet(m_Store, L"Settings", L"Pair", L"\xD83D\xDE00"), VEK_OK);
    char b8[16];
    unsigned size8 = 16;
    ASSERT_EQ(VekCfgGetU8(m_Store, "Settings", "Pair", nullptr, b8, &size8), VEK_OK);
    EXPECT_STREQ(b8, "\xf0\x9f\x98\x80");
}

TEST_F(Capi, RemovedValuesAndSectionsAreGoneFromTheFileAndTheRestStays)
{
    // The fixture's store was opened on the earlier content and does not see this. It is discarded
    // at the end, so it does not write over the result. Settings appears twice in different letter
    // case, each time with a count.
    test::WriteBytes(m_Cfg, "[Settings]\r\nName=Vek\r\nCount=12\r\n[Other]\r\nName=x\r\n[settings]\r\ncount=3\r\n");
    VekStore store = nullptr;
    ASSERT_EQ(VekCfgOpen(m_Cfg.c_str(), VEK_REGISTRY_AUTO, &store), VEK_OK);
    // One call has to remove the key from both sections of that name: after the close neither
    // Count nor count may be in the file.
    EXPECT_EQ(VekCfgDeleteValue(store, L"SETTINGS", L"count"), VEK_OK);
    int n = 0;
    // The section still exists, so a missing key is answered with the default and VEK_OK, while
    // the delete of the same key below reports that there is nothing to remove.
    EXPECT_EQ(VekCfgGetInt(store, L"Settings", L"Count", -1, 0, &n), VEK_OK);
    EXPECT_EQ(n, -1) << "the default of a key the section lacks";
    EXPECT_EQ(VekCfgDeleteValue(store, L"Settings", L"Count"), VEK_E_NOT_FOUND);
    EXPECT_EQ(VekCfgDeleteValue(store, L"Missing", L"Name"), VEK_E_NOT_FOUND);
    EXPECT_EQ(VekCfgDeleteSection(store, L"Other"), VEK_OK);
    EXPECT_EQ(VekCfgDeleteSection(store, L"Other"), VEK_E_NOT_FOUND);
    ASSERT_EQ(VekCfgClose(store), VEK_OK);
    const std::string text = test::ReadBytes(m_Cfg);
    EXPECT_NE(text.find("Name=Vek"), std::string::npos) << text;
    EXPECT_EQ(text.find("Count"), std::string::npos) << text;
    EXPECT_EQ(text.find("count"), std::string::npos) << text;
    EXPECT_EQ(text.find("Other"), std::string::npos) << text;
    EXPECT_EQ(text.find("Name=x"), std::string::npos) << text;

    // A registry store would keep in the registry what it lacks: refused, nothing changed.
    const std::wstring key = L"HKEY_CURRENT_USER\\Software\\VekCapiDelete";
    ASSERT_EQ(VekCfgOpen(key.c_str(), VEK_REGISTRY_AUTO, &store), VEK_OK);
    ASSERT_EQ(VekCfgSet(store, L"\\", L"Name", L"v"), VEK_OK);
    // The value was set in the store a moment ago, so the refusal is about the kind of store and
    // not about a missing value.
    EXPECT_EQ(VekCfgDeleteValue(store, L"\\", L"Name"), VEK_E_NOT_SUPPORTED);
    EXPECT_EQ(VekCfgDeleteSection(store, L"\\"), VEK_E_NOT_SUPPORTED);
    wchar_t b[8];
    unsigned size = 8;
    EXPECT_EQ(VekCfgGet(store, L"\\", L"Name", nullptr, b, &size), VEK_OK);
    // Discarded, so the value set above is not written to the registry.
    EXPECT_EQ(VekCfgDiscard(store), VEK_OK);
}

TEST_F(Capi, AReadOnlyStoreRefusesChangesAndWritesNothing)
{
    // Made while the store can still be changed; it is the pending change that the later save and
    // close run into.
    ASSERT_EQ(VekCfgSet(m_Store, L"Settings", L"Before", L"1"), VEK_OK);
    ASSERT_EQ(VekCfgSetReadOnly(m_Store, 1), VEK_OK);
    // Taken before the refused calls and compared after them, so a write by any of them would be
    // noticed.
    const std::string file = test::ReadBytes(m_Cfg);
    EXPECT_EQ(VekCfgSet(m_Store, L"Settings", L"Name", L"x"), VEK_E_ACCESS_DENIED);
    EXPECT_EQ(VekCfgSetInt(m_Store, L"Settings", L"Count", 1, 0), VEK_E_ACCESS_DENIED);
    EXPECT_EQ(VekCfgSetU8(m_Store, "Settings", "Name", "x"), VEK_E_ACCESS_DENIED);
    EXPECT_EQ(VekCfgDeleteValue(m_Store, L"Settings", L"Name"), VEK_E_ACCESS_DENIED);
    EXPECT_EQ(VekCfgDeleteSection(m_Store, L"Settings"), VEK_E_ACCESS_DENIED);
    // The change made before stays, unwritten, and the handle open.
    EXPECT_EQ(VekCfgSave(m_Store), VEK_E_ACCESS_DENIED);
    // The close is refused because there is an unwritten change. A read-only store without one
    // closes normally, as the reload test shows.
    EXPECT_EQ(VekCfgClose(m_Store), VEK_E_ACCESS_DENIED);
    EXPECT_EQ(test::ReadBytes(m_Cfg), file);
    wchar_t b[32];
    unsigned size = 32;
    EXPECT_EQ(VekCfgGet(m_Store, L"Settings", L"Name", nullptr, b, &size), VEK_OK);
    EXPECT_STREQ(b, L"Vek Tessary");
    // Writable again, the change is written.
    ASSERT_EQ(VekCfgSetReadOnly(m_Store, 0), VEK_OK);
    // Making the store writable again is enough: the change was kept through the failed save and
    // close and is written now.
    EXPECT_EQ(VekCfgClose(m_Store), VEK_OK);
    m_Store = nullptr;
    EXPECT_NE(test::ReadBytes(m_Cfg).find("Before=1"), std::string::npos);
}

TEST_F(Capi, AReloadReadsTheFileAgainAndKeepsTheCallersSettings)
{
    ASSERT_EQ(VekCfgSet(m_Store, L"Settings", L"Name", L"unsaved"), VEK_OK);
    // Changes the file behind the store's back while the store has a change of its own that was
    // not saved.
    test::WriteBytes(m_Cfg, "[Settings]\r\nName=from outside\r\n");
    ASSERT_EQ(VekCfgSetReadOnly(m_Store, 1), VEK_OK);
    // The reload works on a read-only store, since it writes nothing. It drops the unsaved change
    // in favour of the file's content.
    ASSERT_EQ(VekCfgReload(m_Store), VEK_OK);
    wchar_t b[32];
    unsigned size = 32;
    EXPECT_EQ(VekCfgGet(m_Store, L"Settings", L"Name", nullptr, b, &size), VEK_OK);
    EXPECT_STREQ(b, L"from outside");
    EXPECT_EQ(VekCfgSet(m_Store, L"Settings", L"Name", L"x"), VEK_E_ACCESS_DENIED) << "read-only lost by the reload";
    // Nothing changed since the reload: closing writes nothing.
    EXPECT_EQ(VekCfgClose(m_Store), VEK_OK);
    m_Store = nullptr;
    EXPECT_EQ(test::ReadBytes(m_Cfg), "[Settings]\r\nName=from outside\r\n");

    // A file that cannot be read any more: the reload fails and says so.
    const std::wstring other = m_Dir.File(L"other.cfg");
    test::WriteBytes(other, "[S]\r\nK=v\r\n");
    VekStore store = nullptr;
    ASSERT_EQ(VekCfgOpen(other.c_str(), 0, &store), VEK_OK);
    {
        test::FileHolder holder(other, 15000);
        ASSERT_TRUE(holder.Holding());
        // The result is the general failure here and not the system's code, unlike a save. The
        // cause has to be taken from the detail.
        EXPECT_EQ(VekCfgReload(store), VEK_E_FAILED);
        // The detail carries the system's reason the file could not be read.
        VekErrorDetail d{};
        ASSERT_EQ(VekLastErrorDetail(&d), VEK_OK);
        EXPECT_STREQ(d.function, L"VekCfgReload");
        EXPECT_STREQ(d.step, L"read");
        EXPECT_EQ(std::wstring(d.object), other);
        EXPECT_EQ(d.systemCode, static_cast<unsigned>(ERROR_SHARING_VIOLATION));
        EXPECT_STRNE(d.systemText, L"");
        int loaded = -1;
        EXPECT_EQ(VekCfgIsLoaded(store, &loaded), VEK_OK);
        // After a failed reload the store counts as not loaded, though its handle stays valid.
        EXPECT_EQ(loaded, 0);
    }
    EXPECT_EQ(VekCfgDiscard(store), VEK_OK);
    // The store holds nothing that was read from the file now; discarding it must not put that
    // state into the file.
    EXPECT_EQ(test::ReadBytes(other), "[S]\r\nK=v\r\n");
}

TEST_F(Capi, TheRetryTimeDecidesWhetherASaveOutlastsAHold)
{
    // Held for two seconds: the default five seconds of retries outlast it, no retries do not.
    for (const auto& [timeout, expected] : {std::pair{0, static_cast<VEK_RESULT>(ERROR_SHARING_VIOLATION)}, std::pair{-2, VEK_OK}}) {
        SCOPED_TRACE(timeout);
        VekStore store = nullptr;
        ASSERT_EQ(VekCfgOpen(m_Cfg.c_str(), 0, &store), VEK_OK);
        // A negative number in the table means that the store keeps its default; -2 is not passed
        // to the timeout call, which would refuse it.
        if (timeout >= 0) {
            ASSERT_EQ(VekCfgSetTimeout(store, timeout), VEK_OK);
        }
        // Gives the save something to write. The value differs from the 12 in the file in both
        // rounds.
        ASSERT_EQ(VekCfgSetInt(store, L"Settings", L"Count", timeout, 0), VEK_OK);
        // Started after the store was opened and changed, so the hold affects the save and not the
        // reading.
        test::FileHolder holder(m_Cfg, 2000);
        ASSERT_TRUE(holder.Holding());
        EXPECT_EQ(VekCfgSave(store), expected);
        EXPECT_EQ(VekCfgDiscard(store), VEK_OK);
    }
}

TEST_F(Capi, TheCentralStoreAnswersWhatTheStoreLacksAndBelongsToIt)
{
    const std::wstring centralFile = m_Dir.File(L"central.cfg");
    test::WriteBytes(centralFile, "[Settings]\r\nName=central\r\nOnlyCentral=c\r\n[CentralSection]\r\nK=v\r\n");
    VekStore central = nullptr;
    ASSERT_EQ(VekCfgOpen(centralFile.c_str(), 0, &central), VEK_OK);
    // An unsaved change in the central store, there to show what the handover does with it.
    ASSERT_EQ(VekCfgSet(central, L"Settings", L"Written", L"first"), VEK_OK);
    ASSERT_EQ(VekCfgSetCentral(m_Store, central), VEK_OK);
    // The central handle is the store's now, and its change was written when it was handed over.
    EXPECT_EQ(VekCfgSave(central), VEK_E_INVALID_HANDLE);
    // Nobody saved the central store explicitly; the handover wrote it. That is needed, as the
    // caller has no handle left to save it with.
    EXPECT_NE(test::ReadBytes(centralFile).find("Written=first"), std::string::npos);
    wchar_t b[32];
    unsigned size = 32;
    EXPECT_EQ(VekCfgGet(m_Store, L"Settings", L"OnlyCentral", nullptr, b, &size), VEK_OK);
    EXPECT_STREQ(b, L"c");
    size = 32;
    EXPECT_EQ(VekCfgGet(m_Store, L"Settings", L"Name", nullptr, b, &size), VEK_OK);
    // Both files have this key. The store's own value comes first and the central one is used only
    // for what is missing.
    EXPECT_STREQ(b, L"Vek Tessary");
    VekList list = nullptr;
    int own = 0, all = 0;
    ASSERT_EQ(VekCfgListEntries(m_Store, L"Settings", VEK_CENTRAL_EXCLUDE, &list), VEK_OK);
    VekListCount(list, &own);
    VekListClose(list);
    ASSERT_EQ(VekCfgListEntries(m_Store, L"Settings", VEK_CENTRAL_INCLUDE, &list), VEK_OK);
    VekListCount(list, &all);
    VekListClose(list);
    // Name and Count, the store's own entries, without those that exist only in the central file.
    EXPECT_EQ(own, 2);
    EXPECT_GT(all, own);
    // Removing the chain: the store answers alone again.
    ASSERT_EQ(VekCfgSetCentral(m_Store, nullptr), VEK_OK);
    size = 32;
    // After the chain is removed the key is unknown again, so the earlier answer was not copied
    // into the store.
    EXPECT_EQ(VekCfgGet(m_Store, L"Settings", L"OnlyCentral", nullptr, b, &size), VEK_E_NOT_FOUND);
    size = 32;
    EXPECT_EQ(VekCfgGet(m_Store, L"CentralSection", L"K", nullptr, b, &size), VEK_E_NOT_FOUND);

    // A central store whose change cannot be written is not taken: nothing lost, both stay open.
    ASSERT_EQ(VekCfgOpen(centralFile.c_str(), 0, &central), VEK_OK);
    ASSERT_EQ(VekCfgSetTimeout(central, 0), VEK_OK);
    ASSERT_EQ(VekCfgSet(central, L"Settings", L"Written", L"second"), VEK_OK);
    {
        test::FileHolder holder(centralFile, 15000);
        ASSERT_TRUE(holder.Holding());
        // The write of the pending change fails at once with a timeout of 0, and the store is not
        // taken over.
        EXPECT_EQ(VekCfgSetCentral(m_Store, central), ERROR_SHARING_VIOLATION);
    }
    size = 32;
    EXPECT_EQ(VekCfgGet(central, L"Settings", L"Written", nullptr, b, &size), VEK_OK);
    // The handle still belongs to the caller and has the change, which could now be saved. The
    // test discards it instead.
    EXPECT_STREQ(b, L"second");
    EXPECT_EQ(VekCfgDiscard(central), VEK_OK);
}

TEST_F(Capi, ANewFileIsWrittenInTheEncodingAskedFor)
{
    // For each option, the mark at the start of the file and the same word as bytes in that
    // encoding. Searching for the bytes shows that the text itself was converted and not just the
    // mark written.
    const struct {
        int option;
        std::string mark;
        std::string name;  // "Цвет" in the file's encoding
    } rows[] = {
        {VEK_OPEN_NEW_FILE_UTF8, "\xEF\xBB\xBF", "\xD0\xA6\xD0\xB2\xD0\xB5\xD1\x82"},
        {VEK_OPEN_NEW_FILE_UTF16, "\xFF\xFE", std::string("\x26\x04\x32\x04\x35\x04\x42\x04", 8)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        // One file for each option, so the second round also begins with a file that does not
        // exist; an existing one would keep its encoding.
        const std::wstring file = m_Dir.File(L"new" + std::to_wstring(row.option) + L".cfg");
        VekStore store = nullptr;
        ASSERT_EQ(VekCfgOpenEx(file.c_str(), VEK_REGISTRY_AUTO, row.option, &store), VEK_OK);
        ASSERT_EQ(VekCfgSet(store, L"S", L"K", L"\u0426\u0432\u0435\u0442"), VEK_OK);
        ASSERT_EQ(VekCfgClose(store), VEK_OK);
        const std::string bytes = test::ReadBytes(file);
        EXPECT_EQ(bytes.substr(0, row.mark.size()), row.mark);
        EXPECT_NE(bytes.find(row.name), std::string::npos);
        // Opened without any option: the encoding must be recognised from the file alone.
        ASSERT_EQ(VekCfgOpen(file.c_str(), 0, &store), VEK_OK);
        wchar_t b[16];
        unsigned size = 16;
        EXPECT_EQ(VekCfgGet(store, L"S", L"K", nullptr, b, &size), VEK_OK);
        EXPECT_STREQ(b, L"\u0426\u0432\u0435\u0442");
        EXPECT_EQ(VekCfgDiscard(store), VEK_OK);
    }
    // A file with content keeps its own encoding whatever was asked for.
    ASSERT_EQ(VekCfgOpenEx(m_Cfg.c_str(), 0, VEK_OPEN_NEW_FILE_UTF16, nullptr), VEK_E_INVALID_ARG);
    VekStore store = nullptr;
    ASSERT_EQ(VekCfgOpenEx(m_Cfg.c_str(), 0, VEK_OPEN_NEW_FILE_UTF16, &store), VEK_OK);
    ASSERT_EQ(VekCfgSet(store, L"Settings", L"Name", L"plain"), VEK_OK);
    ASSERT_EQ(VekCfgClose(store), VEK_OK);
    // The file still begins directly with the section header, so no mark was put in front of it.
    EXPECT_EQ(test::ReadBytes(m_Cfg).rfind("[Settings]", 0), 0u);
}

// A call that found the store just before another thread closed or discarded it must not be
// accepted and written afterwards: once VekCfgClose or VekCfgDiscard returned, the file stays.
TEST_F(Capi, NoChangeIsAcceptedAfterCloseOrDiscardTookTheHandle)
{
    // The outcome depends on how the two threads meet, hence many rounds. Even rounds discard and
    // odd rounds close, starting from the same file content each time.
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const bool discard = round % 2 == 0;
        test::WriteBytes(m_Cfg, "[Settings]\r\nName=Vek\r\n");
        VekStore store = nullptr;
        ASSERT_EQ(VekCfgOpen(m_Cfg.c_str(), 0, &store), VEK_OK);
        std::atomic<bool> go{false};
        std::atomic<int> accepted{0};
        // Waits for the signal and then changes the store without pause. The loop has no other end
        // than a refused call, so it also relies on the handle being refused once it is closed.
        std::thread setter([&] {
            while (!go.load()) {
            }
            for (int i = 0;; ++i) {
                const VEK_RESULT r = VekCfgSetInt(store, L"Late", L"N", i, 0);
                if (r != VEK_OK)
                    break;
                ++accepted;
            }
        });
        go = true;
        // Waits until a change has been accepted. The close then meets a thread in the middle of
        // its calls and has something to write.
        while (accepted.load() == 0) {
        }
        const VEK_RESULT closed = discard ? VekCfgDiscard(store) : VekCfgClose(store);
        ASSERT_EQ(closed, VEK_OK);
        // Read as soon as the close has returned, while the other thread may still be inside its
        // last call.
        const std::string atClose = test::ReadBytes(m_Cfg);
        // After the join no more calls are running, so the second reading of the file is final. A
        // change accepted too late and written would make the two differ.
        setter.join();
        EXPECT_EQ(test::ReadBytes(m_Cfg), atClose) << "written after the handle was taken";
        if (discard) {
            // A discard must leave the original bytes, although changes were accepted before it.
            EXPECT_EQ(atClose, "[Settings]\r\nName=Vek\r\n");
        }
    }
}

}  // namespace
}  // namespace vek

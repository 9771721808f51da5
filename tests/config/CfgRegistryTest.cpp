/*
 * Registry keys are filled through the fixture's Put helpers, read by a CCfgReader, and checked as
 * text lines, looked-up values and recorded types. The reader turns the key into a list of lines,
 * a "[section]" header followed by "name=value" entries, and the lookups work on that list.
 * Reading happens in the constructor, so a test has to write its registry data before it creates
 * the store. The view test works on the real machine key instead of the fixture's override, so it
 * creates and deletes that key itself.
 */
#include "config/CfgReader.h"

#include "tests/config/CfgTestSupport.h"
#include "tests/support/RegistryFixture.h"

#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vek {
namespace {

using test::IndexIsConsistent;
using test::Value;

// Names the same key as kPath, so the two must change together: the Put helpers take the root as a
// separate handle, the reader takes it spelled out in the path.
constexpr wchar_t kSub[] = L"SOFTWARE\\Vekto\\Vek Tessary 2020";
constexpr wchar_t kPath[] = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vekto\\Vek Tessary 2020";

class CfgRegistry : public test::RegistryTest {
protected:
    // The lines of one section (header excluded), sorted: value order is the registry's own.
    static std::vector<std::wstring> SectionLines(CCfgReader& s, const std::wstring& header)
    {
        const auto& d = s.Get_m_Data().Items();
        auto it = std::find(d.begin(), d.end(), header);
        std::vector<std::wstring> lines;
        // A missing header gives the same empty list as a section without entries, so an empty
        // result alone does not prove that the section exists.
        if (it == d.end())
            return lines;
        // A section ends at the blank line the reader puts before the next header, at that header
        // itself, or at the end of the list.
        for (++it; it != d.end() && !it->empty() && (*it)[0] != L'['; ++it)
            lines.push_back(*it);
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

TEST_F(CfgRegistry, ValuesBecomeRootSectionLinesWithTheirTypes)
{
    PutString(HKEY_LOCAL_MACHINE, kSub, L"InstallDir", L"C:\\P");
    // DWORD data is shown as a signed number, so 0xFFFFFFFF has to come back as "-1".
    PutDword(HKEY_LOCAL_MACHINE, kSub, L"Count", 0xFFFFFFFFu);
    const BYTE blob[] = {0x01, 0xAB};
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"Blob", REG_BINARY, blob, sizeof blob);
    PutString(HKEY_LOCAL_MACHINE, kSub, nullptr, L"x");
    PutString(HKEY_LOCAL_MACHINE, kSub, L"Expand", L"%ProgramFiles%\\x", REG_EXPAND_SZ);
    const std::int64_t q = -5000000000LL;
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"Big", REG_QWORD, &q, sizeof q);
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"NoneType", REG_NONE, blob, sizeof blob);
    // The size of 0 counts here, not the pointer: the value holds no bytes but still gets its
    // line, "EmptyBlob=".
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"EmptyBlob", REG_BINARY, blob, 0);
    // The line keeps the leading blanks and loses the trailing ones ("Padded=  v"), while a lookup
    // trims both ends and gives "v".
    PutString(HKEY_LOCAL_MACHINE, kSub, L"Padded", L"  v  ");

    // 257 is 1 | 0x100. The 0x100 bit picks the 64-bit view, as the view test at the end shows.
    CCfgReader store(kPath, 257);
    ASSERT_EQ(1, store.IsInit());
    EXPECT_EQ(257, store.Get_m_IsRegistry());
    ASSERT_TRUE(IndexIsConsistent(store));
    EXPECT_EQ(L"[\\]", store.Get_m_Data()[0]);
    EXPECT_EQ((std::vector<std::wstring>{L"Big=-5000000000", L"Blob=01ab", L"Count=-1", L"EmptyBlob=",
                                         L"Expand=%ProgramFiles%\\x", L"InstallDir=C:\\P", L"Padded=  v",
                                         L"RegDefaultValue=x"}),
              SectionLines(store, L"[\\]"));

    // These are the same values again, now by lookup: the text comes from the line, the type from
    // what the reader recorded beside it.
    struct Case {
        const wchar_t* name;
        std::uint32_t type;
        const wchar_t* value;
    };
    const Case cases[] = {
        {L"InstallDir", REG_SZ, L"C:\\P"},  {L"Count", REG_DWORD, L"-1"},       {L"Blob", REG_BINARY, L"01ab"},
        {L"RegDefaultValue", REG_SZ, L"x"}, {L"Expand", REG_EXPAND_SZ, L"%ProgramFiles%\\x"},
        {L"Big", REG_QWORD, L"-5000000000"}, {L"EmptyBlob", REG_BINARY, L""}, {L"Padded", REG_SZ, L"v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, Value(store, L"\\", c.name));
        EXPECT_EQ(c.type, store.GetValueType(L"\\", c.name));
    }
    // A type that is not kept records nothing and reads as plain string.
    EXPECT_EQ(static_cast<std::uint32_t>(REG_SZ), store.GetValueType(L"\\", L"NoneType"));
    // The section is there but the key is not, so the lookup leaves its output untouched and the
    // placeholder remains.
    EXPECT_EQ(L"<unset>", Value(store, L"\\", L"NoneType"));
}

TEST_F(CfgRegistry, StringDataAsTheWorldWritesIt)
{
    // Four bytes without a terminator: the reader has to take the end of the string from the data
    // size.
    const wchar_t ab[] = {L'a', L'b'};
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"NoZero", REG_SZ, ab, sizeof ab);
    // Five bytes are two whole characters and half of a third. The half is dropped, which leaves
    // "ab".
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"Odd", REG_SZ, L"abc", 5);
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"ZeroBytes", REG_SZ, L"", 0);
    const BYTE three[] = {1, 2, 3};
    // A QWORD shorter than eight bytes is filled up with zeros. The bytes 1, 2, 3 are
    // little-endian: 1 + 2*256 + 3*65536 = 197121.
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"ShortQword", REG_QWORD, three, sizeof three);
    // An unnamed value that is empty is not listed.
    PutValue(HKEY_LOCAL_MACHINE, kSub, nullptr, REG_SZ, L"", 2);

    CCfgReader store(kPath, 257);
    EXPECT_EQ((std::vector<std::wstring>{L"NoZero=ab", L"Odd=ab", L"ShortQword=197121", L"ZeroBytes="}),
              SectionLines(store, L"[\\]"));
}

TEST_F(CfgRegistry, MultiStringMembersIncludingEmptyOnes)
{
    const wchar_t list[] = L"a\0b\0c\0";  // a final terminator follows from the literal
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"List", REG_MULTI_SZ, list, sizeof list);
    // The empty string between x and y does not end the list. It becomes a member of its own, so y
    // is number 2 and not number 1.
    const wchar_t holes[] = L"x\0\0y\0";
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"Holes", REG_MULTI_SZ, holes, sizeof holes);
    // The last member has no terminator, so it ends where the data ends.
    const wchar_t unterminated[] = {L'p', 0, L'q'};
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"Open", REG_MULTI_SZ, unterminated, sizeof unterminated);
    // Only the final terminator, so the list has no members and leaves no line at all.
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"None", REG_MULTI_SZ, L"", 2);

    CCfgReader store(kPath, 257);
    // The first member stands under the value's own name and the later ones under "_ArMember_"
    // with a number that starts at 1.
    EXPECT_EQ((std::vector<std::wstring>{L"Holes=x", L"Holes_ArMember_1=", L"Holes_ArMember_2=y", L"List=a",
                                         L"List_ArMember_1=b", L"List_ArMember_2=c", L"Open=p", L"Open_ArMember_1=q"}),
              SectionLines(store, L"[\\]"));
    EXPECT_EQ(static_cast<std::uint32_t>(REG_MULTI_SZ), store.GetValueType(L"\\", L"List"));
}

TEST_F(CfgRegistry, SubkeysBecomeSectionsDepthFirst)
{
    PutString(HKEY_LOCAL_MACHINE, kSub, L"Top", L"1");
    PutString(HKEY_LOCAL_MACHINE, std::wstring(kSub) + L"\\AutoCAD", L"A", L"2");
    PutString(HKEY_LOCAL_MACHINE, std::wstring(kSub) + L"\\AutoCAD\\R23.1", L"B", L"3");
    PutKey(HKEY_LOCAL_MACHINE, std::wstring(kSub) + L"\\Empty");

    CCfgReader store(kPath, 257);
    // A key's subkeys follow it directly, before its siblings. A blank line precedes each header
    // except the first, and a key without values still gets its header.
    EXPECT_EQ((std::vector<std::wstring>{L"[\\]", L"Top=1", L"", L"[AutoCAD]", L"A=2", L"", L"[AutoCAD\\R23.1]",
                                         L"B=3", L"", L"[Empty]"}),
              store.Get_m_Data().Items());
    // Lookups ignore case in both the section and the key name.
    EXPECT_EQ(L"3", Value(store, L"autocad\\r23.1", L"b"));
    EXPECT_EQ(static_cast<std::uint32_t>(REG_SZ), store.GetValueType(L"AutoCAD\\R23.1", L"B"));
    std::wstring name;
    // Section numbers start at 0 with the root, so 3 is the fourth header, [Empty].
    EXPECT_EQ(1, store.GetSectionName(name, 3));
    EXPECT_EQ(L"Empty", name);
}

TEST_F(CfgRegistry, EmptyAndMissingKeys)
{
    PutKey(HKEY_LOCAL_MACHINE, kSub);
    CCfgReader empty(kPath, 257);
    EXPECT_EQ(1, empty.IsInit());
    // A key that exists but is empty still yields the root header. A key that is missing yields no
    // lines, as the view test checks.
    EXPECT_EQ((std::vector<std::wstring>{L"[\\]"}), empty.Get_m_Data().Items());
    EXPECT_EQ(1, empty.Get_m_KeyStrings().GetSize());

    // The serial number lookup of each: a missing section empties the output, a missing key
    // in a present section leaves it as it was.
    struct Case {
        const wchar_t* path;
        int type;
        int init;
        int isRegistry;
        const wchar_t* out;
    };
    // With type 0 the store reports 1 once it has found the key and stays at 0 when it has not. A
    // type of 257 is kept in both cases.
    const Case cases[] = {
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing", 257, 1, 257, L""},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing", 0, 1, 0, L""},
        {L"HKEY_LOCAL_MACHINE\\", 257, 1, 257, L""},  // no subkey: taken as a file path, with no file there
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vekto\\Vek Tessary 2020", 0, 1, 1, L"<unset>"},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vekto\\Vek Tessary 2020", 256 + 1, 1, 257, L"<unset>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " type " << c.type);
        CCfgReader store(c.path, c.type);
        EXPECT_EQ(c.init, store.IsInit());
        EXPECT_EQ(c.isRegistry, store.Get_m_IsRegistry());
        // Starts at -1 so that a 0 afterwards shows that the lookup itself reported "not found".
        int result = -1;
        EXPECT_EQ(c.out, Value(store, L"\\", L"ACA OEM Serial Number", &result));
        EXPECT_EQ(0, result);
    }
}

TEST_F(CfgRegistry, LongestNamesAndLongDataAreReadWhole)
{
    // 16,383 characters is the longest value name the registry takes.
    const std::wstring longName(16383, L'n');
    // 70,000 characters are 140,000 bytes, more than a 16-bit length could count.
    const std::wstring longData(70000, L'd');
    PutString(HKEY_LOCAL_MACHINE, kSub, longName.c_str(), L"short");
    PutString(HKEY_LOCAL_MACHINE, kSub, L"Long", longData);
    const std::vector<BYTE> blob(40000, 0x5A);
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"LongBlob", REG_BINARY, blob.data(), static_cast<DWORD>(blob.size()));
    // A short value beside the long ones would show any leftovers of their data in its text.
    PutString(HKEY_LOCAL_MACHINE, kSub, L"Small", L"s");

    CCfgReader store(kPath, 257);
    EXPECT_EQ(longData, Value(store, L"\\", L"Long"));
    EXPECT_EQ(L"short", Value(store, L"\\", longName.c_str()));
    std::wstring hex;
    // Each byte becomes two lower-case digits, so 40,000 bytes read as 80,000 characters.
    for (std::size_t i = 0; i < blob.size(); ++i)
        hex += L"5a";
    EXPECT_EQ(hex, Value(store, L"\\", L"LongBlob"));
    EXPECT_EQ(L"s", Value(store, L"\\", L"Small"));
}

TEST_F(CfgRegistry, SubkeyPathsBeyondTheSectionLimitAreSkippedWithTheirSubtree)
{
    // 200 + 1 + 58 = 259 characters fit; one more does not.
    const std::wstring a(200, L'a');
    const std::wstring fits = a + L"\\" + std::wstring(58, L'b');
    // 200 + 1 + 59 = 260 characters, one over the limit.
    const std::wstring tooLong = a + L"\\" + std::wstring(59, L'c');
    PutString(HKEY_LOCAL_MACHINE, std::wstring(kSub) + L"\\" + fits, L"v", L"fits");
    // Creating "deeper" also creates the overlong key above it. Neither may turn up as a section.
    PutString(HKEY_LOCAL_MACHINE, std::wstring(kSub) + L"\\" + tooLong + L"\\deeper", L"v", L"gone");
    // A sibling outside the skipped subtree, which must still be read.
    PutString(HKEY_LOCAL_MACHINE, std::wstring(kSub) + L"\\z", L"v", L"after");

    CCfgReader store(kPath, 257);
    ASSERT_TRUE(IndexIsConsistent(store));
    EXPECT_EQ(L"fits", Value(store, fits.c_str(), L"v"));
    int result = -1;
    Value(store, tooLong.c_str(), L"v", &result);
    EXPECT_EQ(0, result);
    Value(store, (tooLong + L"\\deeper").c_str(), L"v", &result);
    EXPECT_EQ(0, result);
    EXPECT_EQ(L"after", Value(store, L"z", L"v"));
}

// The real machine key, outside the override, written to the 32-bit view only: the registry type
// selects the view (0: the process's own, the 64-bit one in a 64-bit process).
TEST(CfgRegistryViews, RegistryTypeSelectsTheView)
{
    // The process id keeps test runs at the same time from sharing a key.
    const std::wstring sub = L"SOFTWARE\\VekCfgViewTest" + std::to_wstring(::GetCurrentProcessId());
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0,
                                               KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr));
    ::RegSetValueExW(key, L"Where", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"32"), 6);
    ::RegCloseKey(key);

    // On a 32-bit Windows there is one view, which every type reads.
    const bool win64 = test::Is64BitWindows();
    const bool process64 = sizeof(void*) == 8;
    struct Case {
        int type;
        bool found;
    };
    // 513 is 1 | 0x200, the 32-bit view where the key was written. With both view bits set (1 |
    // 0x300) the expectation is that of the 64-bit view, as for 257.
    const Case cases[] = {{0, !win64 || !process64}, {257, !win64}, {513, true}, {1 | 0x300, !win64}};
    const std::wstring path = L"HKEY_LOCAL_MACHINE\\" + sub;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CCfgReader store(path.c_str(), c.type);
        if (c.found) {
            EXPECT_EQ(L"32", Value(store, L"\\", L"Where"));
            // Only the view bits of the given type survive beside the 1: type 0 reports 1, and 513
            // stays 513.
            EXPECT_EQ(1 | (c.type & 0x300), store.Get_m_IsRegistry());
        } else {
            // The view has no such key: an initialised, empty store of the type given.
            EXPECT_EQ(0, store.Get_m_Data().GetSize());
            EXPECT_EQ(c.type, store.Get_m_IsRegistry());
        }
    }
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), KEY_WOW64_32KEY, 0);
}

TEST_F(CfgRegistry, ReadRegistryKeyOfARelativePath)
{
    PutString(HKEY_LOCAL_MACHINE, std::wstring(kSub) + L"\\Sub", L"k", L"v");
    HKEY key = nullptr;
    // The handle is opened in the 64-bit view to agree with the registry type 257 set on the store
    // below.
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSub, 0, KEY_READ | KEY_WOW64_64KEY, &key));
    CCfgReader store;
    store.SetRegistryType(257);
    // New lines are appended after those already in the list. As the list is not empty, a blank
    // line comes before the header.
    CStringArray lines{L"existing"};
    // The path is relative to the open key and becomes the section name as it stands.
    std::wstring path = L"Sub";
    EXPECT_EQ(1, store.ReadRegistryKey(key, path, lines));
    EXPECT_EQ((std::vector<std::wstring>{L"existing", L"", L"[Sub]", L"k=v"}), lines.Items());
    path = L"Missing";
    // A subkey that cannot be found gives 0.
    EXPECT_EQ(0, store.ReadRegistryKey(key, path, lines));
    ::RegCloseKey(key);
}

}  // namespace
}  // namespace vek

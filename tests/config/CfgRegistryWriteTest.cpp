#include "config/CfgReader.h"

#include "platform/Registry.h"
#include "tests/config/CfgTestSupport.h"
#include "tests/support/RegistryFixture.h"

#include <sddl.h>

#include <gtest/gtest.h>

namespace vek {
namespace {

using test::Value;

// The key of kPath without its root; both constants must name the same key, or the checks would
// look at data the store never touched.
constexpr wchar_t kSub[] = L"SOFTWARE\\Vekto\\Store";
constexpr wchar_t kPath[] = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vekto\\Store";

class CfgRegistryWrite : public test::RegistryTest {
protected:
    // Gives the stored type and bytes without any conversion, so that changes the store's text
    // form would hide become visible. A key that cannot be opened is reported as
    // ERROR_FILE_NOT_FOUND, and type and data then keep what the caller put in.
    static void Raw(const std::wstring& sub, const wchar_t* name, DWORD& type, std::vector<BYTE>& data, LONG& rc)
    {
        CRegKey key(OpenRegKey(HKEY_LOCAL_MACHINE, sub.c_str(), RegView::Bits64));
        rc = key ? QueryRegValueBytes(key.Get(), name, type, data) : ERROR_FILE_NOT_FOUND;
    }
};

TEST_F(CfgRegistryWrite, ChangedValuesKeepTheirTypes)
{
    PutDword(HKEY_LOCAL_MACHINE, kSub, L"Count", 1);
    const BYTE blob[] = {0x01, 0xAB};
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"Blob", REG_BINARY, blob, sizeof blob);
    // Starts with two valid bytes. The three digits set below cannot form whole bytes, so these
    // two must remain.
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"Odd", REG_BINARY, blob, sizeof blob);
    const wchar_t list[] = L"a\0b\0c\0";
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"List", REG_MULTI_SZ, list, sizeof list);
    PutString(HKEY_LOCAL_MACHINE, kSub, L"Expand", L"%ProgramFiles%\\x", REG_EXPAND_SZ);
    const std::int64_t q = 1;
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"Big", REG_QWORD, &q, sizeof q);
    PutString(HKEY_LOCAL_MACHINE, kSub, nullptr, L"default");
    PutString(HKEY_LOCAL_MACHINE, kSub, L"Untouched", L"stays");
    PutString(HKEY_LOCAL_MACHINE, std::wstring(kSub) + L"\\Sub", L"s", L"1");

    {
        // The block ends the store's life before the registry is read: its destructor does the
        // saving here.
        CCfgReader store(kPath, 257);
        EXPECT_EQ(1, store.SetValue(L"\\", L"Count", L"12"));
        EXPECT_EQ(1, store.SetValue(L"\\", L"Blob", L"ff00"));
        EXPECT_EQ(1, store.SetValue(L"\\", L"Odd", L"abc"));
        // Replaces the first member only. The others are entries of their own (List_ArMember_1 and
        // List_ArMember_2), so the saved list is x, b, c.
        EXPECT_EQ(1, store.SetValue(L"\\", L"List", L"x"));
        EXPECT_EQ(1, store.SetValue(L"\\", L"Expand", L"%SystemRoot%\\y"));
        EXPECT_EQ(1, store.SetValue(L"\\", L"Big", L"-5000000000"));
        // The unnamed value goes by this name in the store and is written back as the unnamed one.
        EXPECT_EQ(1, store.SetValue(L"\\", L"RegDefaultValue", L"changed"));
        // Neither the section nor its subkey exists yet; the save has to create the key.
        EXPECT_EQ(1, store.SetValue(L"Sub\\New", L"n", L"v"));
        // Setting an empty text does not delete the value: it is saved as a string that holds only
        // its terminator.
        EXPECT_EQ(1, store.SetValue(L"Sub", L"s", L""));
        // Removing the entry from the store leaves the registry value in place.
        store.Get_m_Data()[store.AddEntry(L"\\", L"Untouched")] = L"; gone";
    }
    struct Case {
        std::wstring sub;
        const wchar_t* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    // The bytes of a string as the registry stores it, terminator included: L"v" gives 'v', 0, 0,
    // 0. Reading one past size() is allowed, since a std::wstring keeps its zero there.
    auto wide = [](const std::wstring& s) {
        std::vector<BYTE> b(reinterpret_cast<const BYTE*>(s.data()), reinterpret_cast<const BYTE*>(s.data() + s.size() + 1));
        return b;
    };
    const std::int64_t big = -5000000000LL;
    // Numbers are little-endian, so 12 is 12, 0, 0, 0. The list is three characters with a
    // terminator each plus a final one, 7 * 2 = 14 bytes.
    const Case cases[] = {
        {kSub, L"Count", REG_DWORD, {12, 0, 0, 0}},
        {kSub, L"Blob", REG_BINARY, {0xFF, 0x00}},
        {kSub, L"Odd", REG_BINARY, {0x01, 0xAB}},  // odd length: not written, the old value stays
        {kSub, L"List", REG_MULTI_SZ, {'x', 0, 0, 0, 'b', 0, 0, 0, 'c', 0, 0, 0, 0, 0}},
        {kSub, L"Expand", REG_EXPAND_SZ, wide(L"%SystemRoot%\\y")},
        {kSub, L"Big", REG_QWORD, std::vector<BYTE>(reinterpret_cast<const BYTE*>(&big), reinterpret_cast<const BYTE*>(&big) + 8)},
        {kSub, nullptr, REG_SZ, wide(L"changed")},
        {kSub, L"Untouched", REG_SZ, wide(L"stays")},
        {std::wstring(kSub) + L"\\Sub\\New", L"n", REG_SZ, wide(L"v")},
        {std::wstring(kSub) + L"\\Sub", L"s", REG_SZ, wide(L"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sub << " / " << (c.name ? c.name : L"(default)"));
        DWORD type = 0;
        std::vector<BYTE> data;
        LONG rc = 0;
        Raw(c.sub, c.name, type, data, rc);
        // Stops here on failure, since type and data would mean nothing without a successful read.
        ASSERT_EQ(ERROR_SUCCESS, rc);
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(c.data, data);
    }
}

TEST_F(CfgRegistryWrite, MultiStringsRoundTripThroughTheirMemberEntries)
{
    // The literal adds its own zero: a, 0, 0, c, 0, 0, which is twelve bytes with an empty string
    // as the second of three members.
    const wchar_t list[] = L"a\0\0c\0";
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"List", REG_MULTI_SZ, list, sizeof list);
    PutString(HKEY_LOCAL_MACHINE, kSub, L"Other", L"o");
    {
        CCfgReader store(kPath, 257);
        // The empty member is a real entry with empty text. Without it the save could not put the
        // gap back.
        EXPECT_EQ(L"", Value(store, L"\\", L"List_ArMember_1"));
        EXPECT_EQ(1, store.SetValue(L"\\", L"Other", L"p"));  // any change saves the whole store
    }
    DWORD type = 0;
    std::vector<BYTE> data;
    LONG rc = 0;
    Raw(kSub, L"List", type, data, rc);
    EXPECT_EQ(REG_MULTI_SZ, type);
    // All twelve bytes return, though a reader that stops at the first empty string would see only
    // "a".
    EXPECT_EQ((std::vector<BYTE>{'a', 0, 0, 0, 0, 0, 'c', 0, 0, 0, 0, 0}), data);
}

// A set of the value the store loaded is written over another program's change made meanwhile,
// for a value of the key and of a subkey named in other letters; values the store did not set stay
// as the other program left them, and an unchanged store writes nothing.
TEST_F(CfgRegistryWrite, ASetOfTheLoadedValueIsWrittenOverAnotherProgramsChange)
{
    PutString(HKEY_LOCAL_MACHINE, kSub, L"k1", L"v1");
    PutString(HKEY_LOCAL_MACHINE, kSub, L"k2", L"v2");
    PutString(HKEY_LOCAL_MACHINE, std::wstring(kSub) + L"\\\u00c4rger", L"s", L"1");
    {
        CCfgReader store(kPath, 257);
        PutString(HKEY_LOCAL_MACHINE, kSub, L"k1", L"OTHER");
        PutString(HKEY_LOCAL_MACHINE, kSub, L"k2", L"OTHER");
        PutString(HKEY_LOCAL_MACHINE, std::wstring(kSub) + L"\\\u00c4rger", L"s", L"OTHER");
        EXPECT_EQ(1, store.SetValue(L"\\", L"K1", L"v1"));
        EXPECT_EQ(1, store.SetValue(L"\u00e4rger", L"s", L"1"));
        EXPECT_EQ(0, store.Get_m_HasChanged());  // the store's own lines did not change
    }
    CCfgReader again(kPath, 257);
    EXPECT_EQ(L"v1", Value(again, L"\\", L"k1"));
    EXPECT_EQ(L"OTHER", Value(again, L"\\", L"k2"));
    EXPECT_EQ(L"1", Value(again, L"\u00c4rger", L"s"));
    {
        CCfgReader unchanged(kPath, 257);
        PutString(HKEY_LOCAL_MACHINE, kSub, L"k1", L"LATER");
        EXPECT_EQ(1, unchanged.Save());
    }
    CCfgReader third(kPath, 257);
    EXPECT_EQ(L"LATER", Value(third, L"\\", L"k1"));
}

// Registry data may hold line breaks: registry stores take them as they are. A name the lines
// would not give back ("k=1" reads as "k") is refused rather than written under another name.
TEST_F(CfgRegistryWrite, LineBreaksAreRegistryData)
{
    PutString(HKEY_LOCAL_MACHINE, kSub, L"v", L"1");
    {
        CCfgReader store(kPath, 257);
        // The text after the line break looks like a section header but must stay part of this one
        // value.
        EXPECT_EQ(1, store.SetValue(L"\\", L"v", L"a\r\n[b]"));
        EXPECT_EQ(0, store.SetValue(L"\\", L"k=1", L"x"));
    }
    std::wstring k;
    // The refused name must not have been cut at its "=" and saved as "k".
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadRegString(k, kPath, L"k", RegView::Bits64));
    std::wstring v;
    EXPECT_EQ(ERROR_SUCCESS, ReadRegString(v, kPath, L"v", RegView::Bits64));
    EXPECT_EQ(L"a\r\n[b]", v);
}

// Values that are empty keep the type the store recorded for them after a change anywhere.
TEST_F(CfgRegistryWrite, EmptyValuesKeepTheirTypes)
{
    // Four characters with the literal's own zero: an empty first member, "b", and the final
    // terminator.
    const wchar_t firstEmpty[] = L"\0b\0";
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"FirstEmpty", REG_MULTI_SZ, firstEmpty, sizeof firstEmpty);
    // Two zeros are a list with one empty member, unlike a single zero, which is a list with no
    // members.
    const wchar_t oneEmpty[] = L"\0";
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"OneEmpty", REG_MULTI_SZ, oneEmpty, sizeof oneEmpty);
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"NoBytes", REG_BINARY, nullptr, 0);
    PutString(HKEY_LOCAL_MACHINE, kSub, L"NoText", L"", REG_EXPAND_SZ);
    PutString(HKEY_LOCAL_MACHINE, kSub, L"Other", L"o");
    {
        CCfgReader store(kPath, 257);
        // Changes another value, so that a save takes place while the empty ones are left alone.
        EXPECT_EQ(1, store.SetValue(L"\\", L"Other", L"p"));
    }
    struct Case {
        const wchar_t* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    // The two single empties differ: binary data has no bytes at all, while a string still has its
    // two-byte terminator.
    const Case cases[] = {
        {L"FirstEmpty", REG_MULTI_SZ, {0, 0, 'b', 0, 0, 0, 0, 0}},
        {L"OneEmpty", REG_MULTI_SZ, {0, 0, 0, 0}},
        {L"NoBytes", REG_BINARY, {}},
        {L"NoText", REG_EXPAND_SZ, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        DWORD type = 0;
        std::vector<BYTE> data;
        LONG rc = 0;
        Raw(kSub, c.name, type, data, rc);
        ASSERT_EQ(ERROR_SUCCESS, rc);
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(c.data, data);
    }
    // Later members are separate entries only inside the store. In the registry they belong to the
    // list's own data.
    for (const wchar_t* stray : {L"FirstEmpty_ArMember_1", L"OneEmpty_ArMember_1"}) {
        DWORD type = 0;
        std::vector<BYTE> data;
        LONG rc = 0;
        Raw(kSub, stray, type, data, rc);
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, rc) << "a member became a value of its own";
    }
}

TEST_F(CfgRegistryWrite, SectionsWithoutEntriesCreateNoSubkey)
{
    PutString(HKEY_LOCAL_MACHINE, kSub, L"v", L"1");
    {
        CCfgReader store(kPath, 257);
        // Adds the section with one entry and gives the index of the entry's line. Index 0 holds
        // the root header, so a new entry has to lie above it.
        const int p = store.AddEntry(L"Lonely", L"k");
        ASSERT_GT(p, 0);
        // With the entry's line turned into a comment, the section is a header with nothing to
        // write under it.
        store.Get_m_Data()[p] = L"; no entry any more";
        // A real change beside it, which the check at the end uses to show that the save did run.
        EXPECT_EQ(1, store.SetValue(L"\\", L"v", L"2"));
    }
    CRegKey lonely(OpenRegKey(HKEY_LOCAL_MACHINE, (std::wstring(kSub) + L"\\Lonely").c_str(), RegView::Bits64));
    // An empty handle: the key was not created.
    EXPECT_FALSE(lonely);
    std::wstring v;
    EXPECT_EQ(ERROR_SUCCESS, ReadRegString(v, kPath, L"v", RegView::Bits64));
    EXPECT_EQ(L"2", v);
}

TEST(CfgRegistryHex, HexToBytes)
{
    struct Case {
        std::wstring hex;
        std::vector<BYTE> bytes;
    };
    // An odd number of digits gives no bytes. A bad second digit counts as 0 ("1g" is 0x10), but a
    // bad first digit makes the whole byte 0, even with a good one after it. The last text needs
    // its length given because of the zero inside, and its literal is split because "\01" would be
    // read as one octal escape.
    const Case cases[] = {
        {L"01ab", {0x01, 0xAB}}, {L"01AB", {0x01, 0xAB}}, {L"", {}}, {L"abc", {}},
        {L"zz", {0x00}},         {L"1g", {0x10}},         {std::wstring(L"\0" L"1", 2), {0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.hex));
        EXPECT_EQ(c.bytes, CCfgReader::HexToBytes(c.hex));
    }
}

}  // namespace
}  // namespace vek

namespace vek {
namespace {

// A section or value the registry refuses is no save: the others are still written, but Save gives
// 0 and the store stays unsaved, so that the next Save tries again.
TEST_F(CfgRegistryWrite, AKeyOrValueTheRegistryRefusesFailsTheSave)
{
    const std::wstring longName(300, L'n');       // longer than a key name may be
    const std::wstring longValue(17000, L'v');    // longer than a value name may be
    struct Case {
        const char* name;
        std::wstring section, key;
    };
    // One case fails while the subkey is created, the other while a value is written under a
    // subkey that is acceptable.
    for (const Case& c : {Case{"key name", longName, L"k"}, Case{"value name", L"Good2", longValue}}) {
        SCOPED_TRACE(c.name);
        CCfgReader store(kPath, 257);
        // The entry that must reach the registry although the one after it cannot.
        ASSERT_EQ(1, store.SetValue(L"Good", L"k", L"v"));
        ASSERT_EQ(1, store.SetValue(c.section.c_str(), c.key.c_str(), L"x"));
        EXPECT_EQ(0, store.Save());
        // Would give 1 if the first attempt had cleared the changed flag.
        EXPECT_EQ(0, store.Save()) << "a failed save was taken for done";
        std::wstring out;
        EXPECT_EQ(ERROR_SUCCESS, ReadRegString(out, (std::wstring(kPath) + L"\\Good").c_str(), L"k", RegView::Bits64));
        EXPECT_EQ(L"v", out);
        // Drops the pending change, or the destructor would attempt the same failing save again.
        store.Get_m_HasChanged() = 0;
    }
}

// A key the process may only read: the save fails with the registry's reason, and the store keeps
// it for its caller (GetSaveError), from the store's own save and from SaveRegistry alike.
TEST_F(CfgRegistryWrite, AKeyThatMayNotBeWrittenGivesTheRegistrysReason)
{
    PutString(HKEY_LOCAL_MACHINE, kSub, L"k", L"v");
    CRegKey guard;
    // Opened before the access list is narrowed. Windows checks rights when a key is opened, so
    // this handle can still change the list once nobody may write to the key.
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSub, 0, READ_CONTROL | WRITE_DAC | KEY_WOW64_64KEY,
                                             guard.Put()));
    // Everyone may read the key and nobody may change it; the guard's handle puts full access back.
    const auto setDacl = [&](const wchar_t* sddl) {
        PSECURITY_DESCRIPTOR sd = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr));
        // The result is held back until the descriptor, which the conversion allocated, has been
        // freed, so that a failed assertion does not leak it.
        const LONG rc = ::RegSetKeySecurity(guard.Get(), DACL_SECURITY_INFORMATION, sd);
        ::LocalFree(sd);
        ASSERT_EQ(ERROR_SUCCESS, rc);
    };
    // "P" shuts out inherited entries, which could otherwise still grant write access. The one
    // entry gives Everyone (WD) read access (KR).
    setDacl(L"D:P(A;;KR;;;WD)");
    {
        CCfgReader store(kPath, 257);
        ASSERT_EQ(1, store.IsInit());
        // Succeeds although the key is read-only, since only the store's lines change at this
        // point.
        ASSERT_EQ(1, store.SetValue(L"\\", L"k", L"w"));
        EXPECT_EQ(0, store.Save());
        EXPECT_EQ(static_cast<unsigned long>(ERROR_ACCESS_DENIED), store.GetSaveError());
        EXPECT_EQ(0, store.SaveRegistry());
        EXPECT_EQ(static_cast<unsigned long>(ERROR_ACCESS_DENIED), store.GetSaveError());
        // The save can never succeed here, so the change is dropped before the destructor runs.
        store.Get_m_HasChanged() = 0;
    }
    // Full access (KA) comes back so that the key can be changed and removed again after the test.
    setDacl(L"D:P(A;;KA;;;WD)");
    std::wstring out;
    EXPECT_EQ(ERROR_SUCCESS, ReadRegString(out, kPath, L"k", RegView::Bits64));
    EXPECT_EQ(L"v", out);
}

// A save writes the values the store changed and no other: values the lines cannot hold exactly
// (a zero inside a string, outer blanks, data of no length) and names they would not give back
// keep their bytes, and nothing appears under a name cut from another.
TEST_F(CfgRegistryWrite, ValuesNobodyChangedAreNeverWritten)
{
    // Eight bytes: a, zero, b, zero. As text the string would end after "a", so writing it back
    // from its line would lose the rest.
    const BYTE withZero[] = {'a', 0, 0, 0, 'b', 0, 0, 0};
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"Zero", REG_SZ, withZero, sizeof withZero);
    PutString(HKEY_LOCAL_MACHINE, kSub, L"Padded", L"  padded  ");
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"NoDword", REG_DWORD, nullptr, 0);
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"NoQword", REG_QWORD, nullptr, 0);
    PutValue(HKEY_LOCAL_MACHINE, kSub, L"NoExpand", REG_EXPAND_SZ, nullptr, 0);
    PutString(HKEY_LOCAL_MACHINE, kSub, L"SimpleList", L"1");
    PutString(HKEY_LOCAL_MACHINE, kSub, L"Eq=Name", L"v");
    PutString(HKEY_LOCAL_MACHINE, kSub, L" Spacey ", L"s");
    // Has the very name the store uses for the unnamed value set next. Both must keep their own
    // data, and the store shows only the unnamed one.
    PutString(HKEY_LOCAL_MACHINE, kSub, L"RegDefaultValue", L"named");
    PutString(HKEY_LOCAL_MACHINE, kSub, nullptr, L"default");
    // In a header line this name would end at its first "]" and read as section "a".
    PutString(HKEY_LOCAL_MACHINE, std::wstring(kSub) + L"\\a]b", L"in", L"1");
    // Hides the fixture's function of the same name inside this test, which is why the calls below
    // are qualified with the class.
    struct Raw {
        const wchar_t* sub;
        const wchar_t* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    // A copy of each value's type and bytes from before the store exists, compared with the
    // registry after the save.
    std::vector<Raw> before;
    const std::wstring bracket = std::wstring(kSub) + L"\\a]b";
    for (const wchar_t* name : {L"Zero", L"Padded", L"NoDword", L"NoQword", L"NoExpand", L"SimpleList", L"Eq=Name",
                                L" Spacey ", L"RegDefaultValue", static_cast<const wchar_t*>(nullptr)}) {
        Raw r{kSub, name, 0, {}};
        LONG rc = 0;
        CfgRegistryWrite::Raw(kSub, name, r.type, r.data, rc);
        ASSERT_EQ(ERROR_SUCCESS, rc);
        before.push_back(r);
    }
    {
        CCfgReader store(kPath, 257);
        ASSERT_EQ(1, store.IsInit());
        // Names the lines cannot hold are not in the store; the default value is its own entry.
        EXPECT_EQ(L"default", Value(store, L"\\", L"RegDefaultValue"));
        int found = -1;
        Value(store, L"\\", L"Eq", &found);
        EXPECT_EQ(0, found);
        Value(store, L"\\", L"Spacey", &found);
        EXPECT_EQ(0, found);
        // The value under "a]b" must not be found under the shortened section name.
        Value(store, L"a", L"in", &found);
        EXPECT_EQ(0, found);
        // The only change, so the save has something to write and any other difference would be
        // its mistake.
        EXPECT_EQ(1, store.SetValue(L"\\", L"Added", L"1"));
        EXPECT_EQ(1, store.Save());
    }
    for (const Raw& r : before) {
        SCOPED_TRACE(testing::Message() << (r.name != nullptr ? r.name : L"(default)"));
        DWORD type = 0;
        std::vector<BYTE> data;
        LONG rc = 0;
        CfgRegistryWrite::Raw(r.sub, r.name, type, data, rc);
        ASSERT_EQ(ERROR_SUCCESS, rc);
        EXPECT_EQ(r.type, type);
        EXPECT_EQ(r.data, data);
    }
    std::wstring text;
    EXPECT_EQ(ERROR_SUCCESS, ReadRegString(text, kPath, L"Added", RegView::Bits64));
    EXPECT_EQ(L"1", text);
    // The names that would result from cutting "Eq=Name" at the "=" and trimming " Spacey ".
    for (const wchar_t* cut : {L"Eq", L"Spacey"})
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadRegString(text, kPath, cut, RegView::Bits64)) << cut;
    EXPECT_FALSE(OpenRegKey(HKEY_LOCAL_MACHINE, (std::wstring(kSub) + L"\\a").c_str(), RegView::Bits64));
}

// Sections and keys a registry store could only write under another name are refused, and the
// store stays as it was.
TEST_F(CfgRegistryWrite, NamesWrittenElsewhereAreRefused)
{
    PutString(HKEY_LOCAL_MACHINE, kSub, L"v", L"1");
    CCfgReader store(kPath, 257);
    // A copy, not a reference, since it has to show the lines as they were before the refused
    // calls.
    const std::vector<std::wstring> lines = store.Get_m_Data().Items();
    // The keys would be cut at "=", lose outer blanks, or read as a comment or a header. The
    // sections have a leading, trailing or doubled backslash, a "]" that would end the header
    // early, or an outer blank.
    const struct {
        const wchar_t* section;
        const wchar_t* key;
    } refused[] = {
        {L"\\", L"a=b"},   {L"\\", L" blank"}, {L"\\", L"blank "}, {L"\\", L";comment"}, {L"\\", L"[x"},
        {L"\\evil", L"k"}, {L"x]y", L"k"},     {L"x\\", L"k"},     {L"x\\\\y", L"k"},    {L" x", L"k"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << r.section << " / " << r.key);
        EXPECT_EQ(0, store.SetValue(r.section, r.key, L"v"));
        EXPECT_EQ(lines, store.Get_m_Data().Items());
    }
    // A refused call must not mark the store as changed, or the destructor would save without
    // cause.
    EXPECT_EQ(0, store.Get_m_HasChanged());
}

}  // namespace
}  // namespace vek

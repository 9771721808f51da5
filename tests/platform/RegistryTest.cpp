#include "platform/Registry.h"

#include "tests/support/Process.h"
#include "tests/support/RegistryFixture.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

using test::RegistryTest;

constexpr wchar_t kKey[] = L"SOFTWARE\\VekTest";

// Expected outcome of one SplitRegistryPath call. With a result of 0, root stays null and subkey
// keeps the marker that the loop put there.
struct SplitCase {
    const wchar_t* path;
    int result;
    HKEY root;
    const wchar_t* subkey;
};

TEST(SplitRegistryPath, RecognisesTheFiveRootsWithBackslashOnly)
{
    const SplitCase cases[] = {
        {L"hkey_local_machine\\Software\\X", 1, HKEY_LOCAL_MACHINE, L"Software\\X"},
        {L"HKEY_CURRENT_USER\\Software\\X\\", 1, HKEY_CURRENT_USER, L"Software\\X\\"},
        {L"HKEY_CLASSES_ROOT\\.txt", 1, HKEY_CLASSES_ROOT, L".txt"},
        {L"HKEY_CURRENT_CONFIG\\System", 1, HKEY_CURRENT_CONFIG, L"System"},
        {L"HKEY_USERS\\", 1, HKEY_USERS, L""},
        {L"HKEY_LOCAL_MACHINE", 0, nullptr, L"unchanged"},
        {L"HKLM\\Software", 0, nullptr, L"unchanged"},
        {L"HKEY_LOCAL_MACHINEX\\Software", 0, nullptr, L"unchanged"},
        {L"C:\\Data\\x.ini", 0, nullptr, L"unchanged"},
        {L"", 0, nullptr, L"unchanged"},
        {nullptr, 0, nullptr, L"unchanged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "path " << (c.path ? c.path : L"(null)"));
        HKEY root = nullptr;
        std::wstring subkey = L"unchanged";
        EXPECT_EQ(c.result, SplitRegistryPath(c.path, root, subkey));
        EXPECT_EQ(c.root, root);
        EXPECT_EQ(c.subkey, subkey);
    }
}

TEST(SplitRootKey, CutsOneTrailingBackslashAndEmptiesOnFailure)
{
    struct Case {
        const wchar_t* path;
        HKEY root;
        const wchar_t* rootName;
        const wchar_t* subkey;
    };
    const Case cases[] = {
        {L"HKEY_CURRENT_USER\\Software\\X\\", HKEY_CURRENT_USER, L"HKEY_CURRENT_USER", L"Software\\X"},
        {L"HKEY_USERS", HKEY_USERS, L"HKEY_USERS", L""},
        {L"hkey_local_machine\\A\\\\", HKEY_LOCAL_MACHINE, L"hkey_local_machine", L"A\\"},
        {L"Software\\X", nullptr, L"", L""},
        {L"HKLM\\Software", nullptr, L"", L""},
        {L"", nullptr, L"", L""},
        {nullptr, nullptr, L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "path " << (c.path ? c.path : L"(null)"));
        // Non-empty start values make the clearing on a failed split visible.
        std::wstring rootName = L"x", subkey = L"y";
        EXPECT_EQ(c.root, SplitRootKey(c.path, rootName, subkey));
        EXPECT_EQ(c.rootName, rootName);
        EXPECT_EQ(c.subkey, subkey);
    }
}

// A DWORD is rendered as a signed decimal, so 0xFFFFFFFF reads -1, and REG_EXPAND_SZ has its
// variables replaced. An existing value of an unsupported type empties the output, while a missing
// value leaves it alone.
TEST_F(RegistryTest, QueryRegStringRendersByType)
{
    PutString(HKEY_LOCAL_MACHINE, kKey, L"Text", L"hello");
    PutDword(HKEY_LOCAL_MACHINE, kKey, L"Minus", 0xFFFFFFFFu);
    PutString(HKEY_LOCAL_MACHINE, kKey, L"Expand", L"%SystemRoot%\\x", REG_EXPAND_SZ);
    const BYTE blob[] = {1, 0xAB};
    PutValue(HKEY_LOCAL_MACHINE, kKey, L"Blob", REG_BINARY, blob, sizeof blob);
    // The literal adds its own terminator after the second written zero, so the data ends in the
    // double zero that closes a multi-string: five characters, 10 bytes.
    const wchar_t multi[] = L"a\0b\0";
    PutValue(HKEY_LOCAL_MACHINE, kKey, L"Multi", REG_MULTI_SZ, multi, sizeof multi);
    // A null name stands for the key's unnamed default value, here and when the table reads it
    // back.
    PutString(HKEY_LOCAL_MACHINE, kKey, nullptr, L"default");

    wchar_t root[MAX_PATH];
    // The expected expansion is built from this process's own SystemRoot, since the Windows folder
    // can differ between machines.
    ASSERT_GT(::GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH), 0u);

    struct Case {
        const wchar_t* name;
        LONG result;
        std::wstring text;
    };
    const Case cases[] = {
        {L"Text", ERROR_SUCCESS, L"hello"},
        {L"Minus", ERROR_SUCCESS, L"-1"},
        {L"Expand", ERROR_SUCCESS, std::wstring(root) + L"\\x"},
        {L"Blob", ERROR_UNSUPPORTED_TYPE, L""},
        {L"Multi", ERROR_UNSUPPORTED_TYPE, L""},
        {nullptr, ERROR_SUCCESS, L"default"},
        {L"Missing", ERROR_FILE_NOT_FOUND, L"untouched"},
    };
    CRegKey key(OpenRegKey(HKEY_LOCAL_MACHINE, kKey, RegView::Bits64));
    ASSERT_TRUE(key);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << (c.name ? c.name : L"(default)"));
        std::wstring out = L"untouched";
        EXPECT_EQ(c.result, QueryRegString(out, key.Get(), c.name));
        EXPECT_EQ(c.text, out);
    }
}

// Differs from QueryRegString in that expandable text comes back as stored, a number counts only
// when the caller asks for it, and an unsupported type leaves the output as it was instead of
// emptying it.
TEST_F(RegistryTest, QueryRegPathTextKeepsTextRawAndBoundedAndOutUntouchedOnFailure)
{
    PutString(HKEY_LOCAL_MACHINE, kKey, L"Text", L"C:\\x");
    PutString(HKEY_LOCAL_MACHINE, kKey, L"Expand", L"%SystemRoot%\\x", REG_EXPAND_SZ);
    PutDword(HKEY_LOCAL_MACHINE, kKey, L"Minus", 0xFFFFFFFFu);
    // With its terminator, 259 characters exactly fill a buffer of MAX_PATH, which is 260. One
    // character more is refused, not cut short.
    PutString(HKEY_LOCAL_MACHINE, kKey, L"Fits", std::wstring(259, L'a'));
    PutString(HKEY_LOCAL_MACHINE, kKey, L"TooLong", std::wstring(260, L'a'));
    PutString(HKEY_LOCAL_MACHINE, kKey, L"Empty", L"");
    // Read as UTF-16 these bytes would spell ab, so the refusal has to rest on the stored type and
    // not on the content.
    const BYTE blob[] = {'a', 0, 'b', 0};
    PutValue(HKEY_LOCAL_MACHINE, kKey, L"Blob", REG_BINARY, blob, sizeof blob);

    struct Case {
        const wchar_t* name;
        // Passed as the last argument: whether a DWORD may be returned as decimal text.
        bool numbers;
        bool result;
        std::wstring text;
    };
    const Case cases[] = {
        {L"Text", false, true, L"C:\\x"},
        {L"Expand", false, true, L"%SystemRoot%\\x"},  // stored text, not expanded
        {L"Minus", true, true, L"-1"},
        {L"Minus", false, false, L"untouched"},
        {L"Fits", false, true, std::wstring(259, L'a')},
        {L"TooLong", false, false, L"untouched"},  // would not fit a path buffer with its terminator
        {L"Empty", false, true, L""},
        {L"Blob", true, false, L"untouched"},
        {L"Missing", true, false, L"untouched"},
    };
    CRegKey key = OpenRegKeyWithRights(HKEY_LOCAL_MACHINE, kKey, kRegReadRights, RegView::Bits64);
    ASSERT_TRUE(key);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.name << (c.numbers ? " with numbers" : ""));
        std::wstring out = L"untouched";
        EXPECT_EQ(c.result, QueryRegPathText(key.Get(), c.name, out, c.numbers));
        EXPECT_EQ(c.text, out);
    }
    std::wstring out = L"untouched";
    // A null key fails in the same way as a missing value, with the output kept.
    EXPECT_FALSE(QueryRegPathText(nullptr, L"Text", out, true));
    EXPECT_EQ(L"untouched", out);
    EXPECT_FALSE(OpenRegKeyWithRights(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\Missing", kRegReadRights, RegView::Bits64));
}

// The registry stores the type and byte count it is given without checking the text, so the reader
// has to find the end of a string itself. Each of these values must still read as a success.
TEST_F(RegistryTest, QueryRegStringToleratesDataAsTheWorldWritesIt)
{
    // No terminator, an odd byte count, an embedded zero, a short number.
    const wchar_t ab[] = {L'a', L'b'};
    // Four bytes of text and no zero after them: the end must come from the byte count.
    PutValue(HKEY_LOCAL_MACHINE, kKey, L"NoZero", REG_SZ, ab, sizeof ab);
    // Five bytes are two whole characters and half of the c; the odd byte is dropped, which leaves
    // ab.
    PutValue(HKEY_LOCAL_MACHINE, kKey, L"Odd", REG_SZ, L"abc", 5);
    // Twelve bytes cover the inner zero and the literal's own terminator. The text ends at the
    // first zero, so cd is not returned.
    PutValue(HKEY_LOCAL_MACHINE, kKey, L"Inner", REG_SZ, L"ab\0cd", 12);
    // Not even a terminator is stored, and the value still reads as empty text and not as an
    // error.
    PutValue(HKEY_LOCAL_MACHINE, kKey, L"Empty", REG_SZ, L"", 0);
    // Low byte first and with the absent high bytes taken as zero, 0x05 0x01 becomes 0x0105, which
    // is 256 + 5 = 261.
    const BYTE two[] = {0x05, 0x01};
    PutValue(HKEY_LOCAL_MACHINE, kKey, L"ShortDword", REG_DWORD, two, sizeof two);
    // 80,000 bytes before the terminator, so reading it takes a buffer that fits the data and not
    // one of path length.
    const std::wstring big(40000, L'x');
    PutString(HKEY_LOCAL_MACHINE, kKey, L"Big", big);

    CRegKey key(OpenRegKey(HKEY_LOCAL_MACHINE, kKey, RegView::Bits64));
    ASSERT_TRUE(key);
    struct Case {
        const wchar_t* name;
        std::wstring text;
    };
    const Case cases[] = {
        {L"NoZero", L"ab"}, {L"Odd", L"ab"}, {L"Inner", L"ab"}, {L"Empty", L""}, {L"ShortDword", L"261"}, {L"Big", big},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.name);
        std::wstring out = L"untouched";
        EXPECT_EQ(ERROR_SUCCESS, QueryRegString(out, key.Get(), c.name));
        EXPECT_EQ(c.text, out);
    }
}

// Here the output is cleared even for a missing value, where QueryRegString keeps it. A path
// without a recognised root gives the same ERROR_FILE_NOT_FOUND as a missing key or value, so the
// code alone does not tell these apart. One trailing backslash on the path is accepted.
TEST_F(RegistryTest, ReadRegStringEmptiesOutputOnEveryFailure)
{
    PutString(HKEY_LOCAL_MACHINE, kKey, L"Name", L"value");
    PutString(HKEY_LOCAL_MACHINE, kKey, nullptr, L"default");
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
        LONG result;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\VekTest", L"Name", ERROR_SUCCESS, L"value"},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\VekTest\\", L"Name", ERROR_SUCCESS, L"value"},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\VekTest", L"", ERROR_SUCCESS, L"default"},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\VekTest", nullptr, ERROR_SUCCESS, L"default"},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\VekTest", L"Missing", ERROR_FILE_NOT_FOUND, L""},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing", L"Name", ERROR_FILE_NOT_FOUND, L""},
        {L"HKLM\\SOFTWARE\\VekTest", L"Name", ERROR_FILE_NOT_FOUND, L""},
        {L"", L"Name", ERROR_FILE_NOT_FOUND, L""},
        {nullptr, L"Name", ERROR_FILE_NOT_FOUND, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.path ? c.path : L"(null)") << " / " << (c.name ? c.name : L"(null)"));
        std::wstring out = L"stale";
        EXPECT_EQ(c.result, ReadRegString(out, c.path, c.name, RegView::Bits64));
        EXPECT_EQ(c.text, out);
    }
}

TEST_F(RegistryTest, CreateRegKeyCreatesNestedKeysAndSetRegValueSizesByType)
{
    // One call covers both levels: A need not be created before B.
    const CRegKey key = CreateRegKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\A\\B", RegView::Bits64);
    ASSERT_TRUE(key);

    // The size given for strings is ignored: the terminator decides.
    EXPECT_EQ(ERROR_SUCCESS, SetRegValue(key.Get(), L"S", 0, REG_SZ, L"abc", 1));
    // A multi-string's size counts characters.
    EXPECT_EQ(ERROR_SUCCESS, SetRegValue(key.Get(), L"M", 0, REG_MULTI_SZ, L"a\0bc\0", 6));
    const std::uint32_t n = 7;
    EXPECT_EQ(ERROR_SUCCESS, SetRegValue(key.Get(), L"D", 0, REG_DWORD, &n, sizeof n));
    EXPECT_EQ(ERROR_SUCCESS, SetRegValue(key.Get(), nullptr, 0, REG_SZ, L"def", 0));

    // The raw bytes show what SetRegValue stored: abc and its zero are 4 characters, 8 bytes,
    // although a size of 1 was passed, and the multi-string's 6 characters became 12 bytes.
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(ERROR_SUCCESS, QueryRegValueBytes(key.Get(), L"S", type, data));
    EXPECT_EQ(REG_SZ, type);
    EXPECT_EQ(8u, data.size());
    ASSERT_EQ(ERROR_SUCCESS, QueryRegValueBytes(key.Get(), L"M", type, data));
    EXPECT_EQ(REG_MULTI_SZ, type);
    EXPECT_EQ(12u, data.size());
    std::wstring out;
    EXPECT_EQ(ERROR_SUCCESS, ReadRegString(out, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\VekTest\\A\\B", L"D", RegView::Bits64));
    EXPECT_EQ(L"7", out);
    EXPECT_EQ(ERROR_SUCCESS, ReadRegString(out, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\VekTest\\A\\B", nullptr, RegView::Bits64));
    EXPECT_EQ(L"def", out);

    EXPECT_FALSE(CreateRegKey(nullptr, L"X", RegView::Bits64));
}

TEST_F(RegistryTest, OpenRegKeyForWriteSetsValuesOfAnExistingKeyOnly)
{
    // The key has to be created first, because OpenRegKeyForWrite fails on a missing key instead
    // of making it.
    ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\W", RegView::Bits64));
    const CRegKey key = OpenRegKeyForWrite(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\W", RegView::Bits64);
    ASSERT_TRUE(key);
    EXPECT_EQ(ERROR_SUCCESS, SetRegValue(key.Get(), L"V", 0, REG_SZ, L"x", 0));
    std::wstring out;
    EXPECT_EQ(ERROR_SUCCESS, ReadRegString(out, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\VekTest\\W", L"V", RegView::Bits64));
    EXPECT_EQ(L"x", out);

    EXPECT_FALSE(OpenRegKeyForWrite(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\W\\Missing", RegView::Bits64));
    EXPECT_FALSE(OpenRegKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\W\\Missing", RegView::Bits64));  // nothing was created
    EXPECT_FALSE(OpenRegKeyForWrite(nullptr, L"SOFTWARE", RegView::Bits64));
}

// The number after the array picks both depth and form: 0 gives the bare names of the direct
// subkeys, 1 the full paths of all descendants. Results are appended to what the array already
// holds, as the kept entry shows.
TEST_F(RegistryTest, ListRegSubkeysNamesOrFullPathsOfAllDescendants)
{
    PutKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\A\\A1");
    PutKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\A\\A2\\A21");
    PutKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\B");
    PutKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\B\\Empty");

    CStringArray names{L"kept"};
    EXPECT_EQ(ERROR_SUCCESS, ListRegSubkeys(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\VekTest", names, 0, RegView::Bits64));
    EXPECT_EQ((std::vector<std::wstring>{L"kept", L"A", L"B"}), names.Items());

    CStringArray full;
    EXPECT_EQ(ERROR_SUCCESS, ListRegSubkeys(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\VekTest\\", full, 1, RegView::Bits64));
    const std::wstring p = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\VekTest\\";
    // The subkeys of one key are listed together before the walk goes below any of them: A and B,
    // then everything under A, then what lies under B. A strict level-by-level walk would put
    // B\Empty before A\A2\A21.
    EXPECT_EQ((std::vector<std::wstring>{p + L"A", p + L"B", p + L"A\\A1", p + L"A\\A2", p + L"A\\A2\\A21",
                                         p + L"B\\Empty"}),
              full.Items());

    // A key without subkeys reports ERROR_NO_MORE_ITEMS, which differs from the code for a missing
    // key or a path without a root. None of the three calls may change the array.
    CStringArray none{L"kept"};
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, ListRegSubkeys(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\VekTest\\B\\Empty", none, 1, RegView::Bits64));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ListRegSubkeys(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing", none, 0, RegView::Bits64));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ListRegSubkeys(L"SOFTWARE\\VekTest", none, 0, RegView::Bits64));
    EXPECT_EQ((std::vector<std::wstring>{L"kept"}), none.Items());
}

TEST_F(RegistryTest, ListRegSubkeysOfARootNameGivesSingleBackslashPaths)
{
    PutKey(HKEY_CURRENT_USER, L"Only");
    CStringArray full;
    EXPECT_EQ(ERROR_SUCCESS, ListRegSubkeys(L"HKEY_CURRENT_USER", full, 1, RegView::Process));
    ASSERT_FALSE(full.IsEmpty());
    EXPECT_EQ(L"HKEY_CURRENT_USER\\Only", full[0]);
}

TEST_F(RegistryTest, ForEachSubkeyVisitsEveryNameOnceAndStopsWhenAsked)
{
    // Windows holds a key name to 255 characters; Wine takes 256, which no 256-character room
    // holds with its terminator: the walk must grow for it rather than stop or skip it.
    std::vector<std::wstring> made = {L"b", L"A", L"c d", std::wstring(255, L'm')};
    PutKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\Empty");
    for (const std::wstring& name : made)
        PutKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\Walk\\" + name);
    {
        const std::wstring longer(256, L'z');
        CRegKey parent(OpenRegKeyWithRights(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\Walk", kRegAllRights, RegView::Bits64));
        CRegKey child;
        if (::RegCreateKeyExW(parent.Get(), longer.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, child.Put(), nullptr) ==
            ERROR_SUCCESS)
            made.push_back(longer);
    }
    // What the registry lists, in its order, read with room for any name.
    const CRegKey key(OpenRegKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\Walk", RegView::Bits64));
    ASSERT_TRUE(key);
    std::vector<std::wstring> listed;
    for (DWORD i = 0;; ++i) {
        std::vector<wchar_t> name(4096);
        DWORD chars = static_cast<DWORD>(name.size());
        if (::RegEnumKeyExW(key.Get(), i, name.data(), &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        listed.emplace_back(name.data(), chars);
    }
    ASSERT_EQ(made.size(), listed.size());

    std::vector<std::wstring> walked;
    EXPECT_EQ(ERROR_SUCCESS, ForEachSubkey(key, [&](std::wstring_view name) { walked.emplace_back(name); }));
    EXPECT_EQ(listed, walked);
    walked.clear();
    EXPECT_EQ(ERROR_SUCCESS, ForEachSubkey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\Walk", RegView::Bits64,
                                           [&](std::wstring_view name) { walked.emplace_back(name); }));
    EXPECT_EQ(listed, walked);

    // A visit that answers false ends the walk after it.
    int visits = 0;
    EXPECT_EQ(ERROR_SUCCESS, ForEachSubkey(key.Get(), [&](std::wstring_view) { return ++visits < 2; }));
    EXPECT_EQ(2, visits);

    struct Case {
        const char* what;
        LONG result;
        CRegKey key;
    };
    Case cases[] = {
        {"a key without subkeys", ERROR_SUCCESS, OpenRegKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\Empty", RegView::Bits64)},
        {"a key that was not there", ERROR_FILE_NOT_FOUND, OpenRegKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VekTest\\No", RegView::Bits64)},
        {"a key refused its open", ERROR_ACCESS_DENIED, CRegKey::Failed(ERROR_ACCESS_DENIED)},
        {"a key never asked for", ERROR_INVALID_PARAMETER, CRegKey()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        visits = 0;
        EXPECT_EQ(c.result, ForEachSubkey(c.key, [&](std::wstring_view) { ++visits; }));
        EXPECT_EQ(0, visits);
    }
    EXPECT_EQ(ERROR_INVALID_PARAMETER, ForEachSubkey(static_cast<HKEY>(nullptr), [&](std::wstring_view) { ++visits; }));
    EXPECT_EQ(0, visits);
}

TEST_F(RegistryTest, ReadRegValueGivesTypeAndBytesOfAnySizeUpToItsLimit)
{
    struct Case {
        const wchar_t* name;
        DWORD type;
        std::vector<BYTE> bytes;
    };
    const auto filled = [](std::size_t n) {
        std::vector<BYTE> b(n);
        for (std::size_t i = 0; i < n; ++i)
            b[i] = static_cast<BYTE>(i * 7 + 1);
        return b;
    };
    const Case cases[] = {
        {L"Small", REG_BINARY, {1, 2, 3}},
        {L"Empty", REG_BINARY, {}},
        {L"Fits", REG_BINARY, filled(CRegValue::kInlineBytes)},           // the object's own room, exactly
        {L"Beyond", REG_BINARY, filled(CRegValue::kInlineBytes + 1)},     // one byte more: grown
        {L"Big", REG_BINARY, filled(80000)},
        {L"Number", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases)
        PutValue(HKEY_LOCAL_MACHINE, kKey, c.name, c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
    const CRegKey key(OpenRegKey(HKEY_LOCAL_MACHINE, kKey, RegView::Bits64));
    ASSERT_TRUE(key);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.name);
        CRegValue value;
        ASSERT_EQ(ERROR_SUCCESS, ReadRegValue(key.Get(), c.name, value));
        EXPECT_EQ(c.type, value.Type());
        EXPECT_EQ(c.bytes, std::vector<BYTE>(value.Data(), value.Data() + value.Size()));
        // At its limit it is read; one byte under, it is refused, the value left empty.
        ASSERT_EQ(ERROR_SUCCESS, ReadRegValue(key.Get(), c.name, value, c.bytes.size()));
        EXPECT_EQ(c.bytes.size(), value.Size());
        if (!c.bytes.empty()) {
            EXPECT_EQ(ERROR_MORE_DATA, ReadRegValue(key.Get(), c.name, value, c.bytes.size() - 1));
            EXPECT_EQ(static_cast<DWORD>(REG_NONE), value.Type());
            EXPECT_EQ(0u, value.Size());
        }
    }
    CRegValue value;
    ASSERT_EQ(ERROR_SUCCESS, ReadRegValue(key.Get(), L"Big", value));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadRegValue(key.Get(), L"Missing", value));
    EXPECT_EQ(0u, value.Size());
    EXPECT_EQ(ERROR_INVALID_PARAMETER, ReadRegValue(nullptr, L"Small", value));
}

TEST(RegValueText, GivesTheTextOfAStoresLineByType)
{
    const auto bytes = [](std::initializer_list<int> list) {
        std::vector<BYTE> b;
        for (int v : list)
            b.push_back(static_cast<BYTE>(v));
        return b;
    };
    struct Case {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
        bool result;
        std::wstring text;
    };
    const Case cases[] = {
        {"string", REG_SZ, bytes({'a', 0, 'b', 0, 0, 0}), true, L"ab"},
        {"string without terminator", REG_SZ, bytes({'a', 0, 'b', 0}), true, L"ab"},
        {"string of an odd byte count", REG_SZ, bytes({'a', 0, 'b'}), true, L"a"},
        {"string cut at its first zero", REG_SZ, bytes({'a', 0, 0, 0, 'b', 0}), true, L"a"},
        {"expandable string, not expanded", REG_EXPAND_SZ, bytes({'%', 0, 'X', 0, '%', 0}), true, L"%X%"},
        {"32-bit number, signed", REG_DWORD, bytes({0xFF, 0xFF, 0xFF, 0xFF}), true, L"-1"},
        {"32-bit number of two bytes", REG_DWORD, bytes({0x05, 0x01}), true, L"261"},
        {"32-bit number of no bytes", REG_DWORD, {}, true, L"0"},
        {"64-bit number, signed", REG_QWORD, bytes({0, 0, 0, 0, 0, 0, 0, 0x80}), true, L"-9223372036854775808"},
        {"64-bit number of four bytes", REG_QWORD, bytes({0xFF, 0xFF, 0xFF, 0xFF}), true, L"4294967295"},
        {"binary data", REG_BINARY, bytes({0x01, 0xAB, 0x00, 0xF0}), true, L"01ab00f0"},
        {"no binary data", REG_BINARY, {}, true, L""},
        {"multi-string", REG_MULTI_SZ, bytes({'a', 0, 0, 0, 0, 0}), false, L"untouched"},
        {"no type", REG_NONE, bytes({1}), false, L"untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring text = L"untouched";
        EXPECT_EQ(c.result, RegValueText(c.type, c.data.data(), c.data.size(), text));
        EXPECT_EQ(c.text, text);
    }
}

// Outside the override: real machine keys, one written to each view only. Each RegView reads the
// view it names; Process is the 64-bit view in a 64-bit process and the 32-bit one in a 32-bit
// process. A 32-bit Windows has one view, which every RegView reads.
TEST(RegistryViews, EachViewReadsWhatWasWrittenToIt)
{
    const bool win64 = test::Is64BitWindows();
    // Asked apart from win64, because a 32-bit process can run on a 64-bit Windows.
    const bool process64 = sizeof(void*) == 8;
    // The process id keeps the key names of test processes running at the same time apart.
    const std::wstring tag = std::to_wstring(::GetCurrentProcessId());
    struct Written {
        REGSAM view;
        std::wstring sub;
    };
    const Written keys[] = {{KEY_WOW64_32KEY, L"SOFTWARE\\VekViewTest32-" + tag},
                            {KEY_WOW64_64KEY, L"SOFTWARE\\VekViewTest64-" + tag}};
    for (const Written& w : keys) {
        CRegKey key;
        // Created by a direct call with an explicit view flag, so the helpers being checked take
        // no part in preparing the data.
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, w.sub.c_str(), 0, nullptr, 0,
                                                   KEY_ALL_ACCESS | w.view, nullptr, key.Put(), nullptr));
        // Four bytes are the one character and its terminator.
        ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(key.Get(), L"V", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"v"), 4));
    }
    struct Case {
        RegView view;
        const char* name;
        // Whether this view should find the key written to the 32-bit view; sees64 says the same
        // of the other key.
        bool sees32;
        bool sees64;
    };
    // For a 32-bit process on a 64-bit Windows, win64 is true and process64 false, so Process
    // finds the 32-bit key and misses the 64-bit one. With win64 false all six flags come out
    // true.
    const Case cases[] = {
        {RegView::Bits32, "Bits32", true, !win64},
        {RegView::Bits64, "Bits64", !win64, true},
        {RegView::Process, "Process", !win64 || !process64, !win64 || process64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring out;
        EXPECT_EQ(c.sees32 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND, ReadRegString(out, (L"HKEY_LOCAL_MACHINE\\" + keys[0].sub).c_str(), L"V", c.view));
        EXPECT_EQ(c.sees64 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND, ReadRegString(out, (L"HKEY_LOCAL_MACHINE\\" + keys[1].sub).c_str(), L"V", c.view));
    }
    // These keys would outlive the process, so each is deleted in the view it was created in.
    for (const Written& w : keys)
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, w.sub.c_str(), w.view, 0);
}

// A key opened below another is opened in the parent's view: the same path written to each view
// with its own content reads as the parent's view has it. A view named for a child that differs
// from the parent's is refused, and nothing is created in it.
TEST(RegistryViews, ChildKeysKeepTheirParentsView)
{
    const bool win64 = test::Is64BitWindows();
    const std::wstring sub = L"SOFTWARE\\VekChildView-" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring child = sub + L"\\Child";
    struct Written {
        REGSAM view;
        const wchar_t* text;
    };
    // On a 32-bit Windows both land in its one view, the last one written staying.
    const Written writes[] = {{KEY_WOW64_64KEY, L"64"}, {KEY_WOW64_32KEY, L"32"}};
    for (const Written& w : writes) {
        CRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, child.c_str(), 0, nullptr, 0,
                                                   KEY_ALL_ACCESS | w.view, nullptr, key.Put(), nullptr));
        // Six bytes hold the two digits and the terminator, whichever text is written.
        ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(key.Get(), L"V", 0, REG_SZ, reinterpret_cast<const BYTE*>(w.text), 6));
    }
    struct Case {
        RegView view;
        const char* name;
        const wchar_t* text;
    };
    const Case cases[] = {{RegView::Bits32, "Bits32", L"32"}, {RegView::Bits64, "Bits64", win64 ? L"64" : L"32"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRegKey parent(OpenRegKey(HKEY_LOCAL_MACHINE, sub.c_str(), c.view));
        ASSERT_TRUE(parent) << parent.Error();
        EXPECT_TRUE(parent.HasView());
        EXPECT_EQ(c.view, parent.View());

        // With no view named, the child must take its parent's. On a 64-bit Windows the text then
        // shows which of the two copies was really opened.
        const CRegKey inherited(OpenRegKey(parent, L"Child"));
        ASSERT_TRUE(inherited) << inherited.Error();
        EXPECT_EQ(c.view, inherited.View());
        std::wstring text;
        EXPECT_EQ(ERROR_SUCCESS, QueryRegString(text, inherited.Get(), L"V"));
        EXPECT_EQ(c.text, text);
        // Naming the parent's own view is the same open.
        const CRegKey named(OpenRegKey(parent, L"Child", c.view));
        ASSERT_TRUE(named);
        EXPECT_EQ(ERROR_SUCCESS, QueryRegString(text, named.Get(), L"V"));
        EXPECT_EQ(c.text, text);

        const RegView other = c.view == RegView::Bits32 ? RegView::Bits64 : RegView::Bits32;
        // Process is refused along with the opposite view. One of the two parent views is the
        // process's own, so the RegView itself has to match, not merely the view it would lead to.
        for (RegView asked : {other, RegView::Process}) {
            const CRegKey refused(OpenRegKey(parent, L"Child", asked));
            EXPECT_FALSE(refused);
            EXPECT_EQ(ERROR_INVALID_PARAMETER, refused.Error());
            const CRegKey notCreated(CreateRegKey(parent, L"Made", asked));
            EXPECT_FALSE(notCreated);
            EXPECT_EQ(ERROR_INVALID_PARAMETER, notCreated.Error());
        }
        // Has to come before the create below, which makes a key of this very name.
        EXPECT_FALSE(OpenRegKey(parent, L"Made")) << "a refused create made the key";
        const CRegKey made(CreateRegKey(parent, L"Made"));
        ASSERT_TRUE(made) << made.Error();
        EXPECT_EQ(c.view, made.View());
        // Opening it from the root with the view named confirms that the inherited view was used
        // and not only reported.
        EXPECT_TRUE(OpenRegKey(HKEY_LOCAL_MACHINE, (sub + L"\\Made").c_str(), c.view));
        // On a 32-bit Windows the next view is this one: it must find no key made here.
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (sub + L"\\Made").c_str(), c.view == RegView::Bits64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY, 0);
    }
    // RegDeleteKeyExW refuses a key that still has subkeys, so Made and Child go before their
    // parent. A call for a key that is already gone just fails, and the results are not checked.
    for (const Written& w : writes) {
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (sub + L"\\Made").c_str(), w.view, 0);
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, child.c_str(), w.view, 0);
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), w.view, 0);
    }
}

// An empty key says why it is empty; a key of no known view (one a caller opened itself, as a
// predefined root has none) lets its children name their view.
TEST_F(RegistryTest, AnEmptyKeyKeepsTheRegistrysReason)
{
    // A missing key and an unrecognised root name share ERROR_FILE_NOT_FOUND, a null root gives
    // ERROR_INVALID_PARAMETER, and an empty parent key gives ERROR_INVALID_HANDLE.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, OpenRegKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Missing", RegView::Bits64).Error());
    EXPECT_EQ(ERROR_INVALID_PARAMETER, OpenRegKey(nullptr, L"SOFTWARE", RegView::Bits64).Error());
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, OpenRegKeyByPath(L"HKLM\\SOFTWARE", RegView::Bits64).Error());
    EXPECT_EQ(ERROR_INVALID_HANDLE, OpenRegKey(CRegKey(), L"SOFTWARE").Error());
    EXPECT_EQ(ERROR_INVALID_PARAMETER, CreateRegKey(nullptr, L"X", RegView::Bits64).Error());
    // The thread's last error must carry the reason too. It is read directly after the failed
    // create, since another Windows call could replace it.
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), ::GetLastError());

    PutString(HKEY_LOCAL_MACHINE, std::wstring(kKey) + L"\\Sub", L"Name", L"value");
    CRegKey own;
    // The view flag goes to Windows alone: a handle stored through Put() tells the key object
    // nothing about its view.
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | KEY_WOW64_64KEY, own.Put()));
    EXPECT_FALSE(own.HasView());
    for (RegView view : {RegView::Process, RegView::Bits32, RegView::Bits64}) {
        const CRegKey sub(OpenRegKey(own, L"Sub", view));
        ASSERT_TRUE(sub) << sub.Error();
        EXPECT_EQ(view, sub.View());
    }
    // The failure is recorded in the child that could not be opened, while the parent keeps its
    // own success.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, OpenRegKey(own, L"Missing").Error());
    EXPECT_EQ(ERROR_SUCCESS, own.Error());
}

}  // namespace
}  // namespace vek

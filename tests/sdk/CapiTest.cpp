// The C interface against bad input: null pointers, sizes of 0 and 1, unterminated texts, closed
// and foreign handles, long registry paths and locked files. Every call gives its documented code,
// writes nothing past the stated size and loses nothing in the store.
#include "vek/VekSupport.h"

#include "tests/support/FileHolder.h"
#include "tests/support/Process.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipWriter.h"

#include "platform/Handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vek {
namespace {

constexpr wchar_t kSentinel = 0xBDBD;
constexpr unsigned kGuard = 8;

// A caller buffer of `stated` characters followed by sentinels.
struct Buffer {
    explicit Buffer(unsigned stated) : size(stated), chars(stated + kGuard, kSentinel) {}
    wchar_t* Data() { return chars.data(); }
    bool GuardIntact() const
    {
        for (std::size_t i = chars.size() - kGuard; i < chars.size(); ++i)
            if (chars[i] != kSentinel)
                return false;
        return true;
    }
    std::wstring Text() const { return std::wstring(chars.data()); }
    unsigned size;
    std::vector<wchar_t> chars;
};

using TextCall = std::function<VEK_RESULT(wchar_t*, unsigned int*)>;

class Capi : public test::RegistryTest {
protected:
    void SetUp() override
    {
        test::RegistryTest::SetUp();
        m_Menpack.Reset(::LoadLibraryW(test::BuildFile(L"companions\\menpack\\menpack.dll").c_str()));
        ASSERT_TRUE(m_Menpack);
        m_Cfg = m_Dir.File(L"store.cfg");
        test::WriteBytes(m_Cfg, "[Settings]\r\nName=Vek Tessary\r\nCount=12\r\n[Empty]\r\n");
        ASSERT_EQ(VekCfgOpen(m_Cfg.c_str(), 0, &m_Store), VEK_OK);
        ASSERT_EQ(VekCfgListSections(m_Store, &m_List), VEK_OK);
    }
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
        const unsigned needed = static_cast<unsigned>(expected.size() + 1);
        {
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
    VekStore m_Store = nullptr;
    VekList m_List = nullptr;
    CModule m_Menpack;
};

TEST_F(Capi, TextOutputsAreWholeOrNothingAndNeverPastTheStatedSize)
{
    wchar_t appdata[MAX_PATH];
    ASSERT_GT(::GetEnvironmentVariableW(L"APPDATA", appdata, MAX_PATH), 0u);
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
        std::vector<wchar_t> whole(VEK_MAX_TEXT);
        unsigned size = VEK_MAX_TEXT;
        ASSERT_EQ(row.call(whole.data(), &size), VEK_OK) << row.name;
        CheckTextOut(row.name, row.call, whole.data());
    }
}

TEST_F(Capi, NullPointersAndBadNumbersGiveInvalidArgument)
{
    wchar_t b[64];
    unsigned size = 64;
    int n = 0;
    VekList list = nullptr;
    VekStore store = nullptr;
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
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(), VEK_E_INVALID_ARG);
    }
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
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(), VEK_E_INVALID_ARG);
    }
    // The store is unchanged by the refused set.
    unsigned s = 64;
    EXPECT_EQ(VekCfgGet(m_Store, L"Settings", L"Name", nullptr, b, &s), VEK_OK);
    EXPECT_STREQ(b, L"Vek Tessary");
    // One character less fits the limit and is an ordinary text.
    std::vector<wchar_t> longest(VEK_MAX_TEXT, L'a');
    longest.back() = L'\0';
    EXPECT_EQ(VekCfgSet(m_Store, L"Settings", L"Long", longest.data()), VEK_OK);
    std::vector<wchar_t> back(VEK_MAX_TEXT);
    s = VEK_MAX_TEXT;
    EXPECT_EQ(VekCfgGet(m_Store, L"Settings", L"Long", nullptr, back.data(), &s), VEK_OK);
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
    ASSERT_NE(reused, closed);
    VekList closedList = nullptr;
    ASSERT_EQ(VekCfgListSections(m_Store, &closedList), VEK_OK);
    ASSERT_EQ(VekListClose(closedList), VEK_OK);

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
        EXPECT_EQ(VekListClose(h), VEK_E_INVALID_HANDLE);
    }
    EXPECT_EQ(out, nullptr);
    // The live handles still work, and so does the one that took a slot.
    size = 64;
    EXPECT_EQ(VekCfgGet(reused, L"Settings", L"Name", nullptr, b, &size), VEK_OK);
    EXPECT_EQ(VekListCount(m_List, &n), VEK_OK);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(VekCfgDiscard(reused), VEK_OK);
}

TEST_F(Capi, ListIndicesAndFieldsOutsideTheItemGiveNoMoreItems)
{
    wchar_t b[16];
    int value = 77;
    VekList children = nullptr;
    for (const auto& [index, field] : {std::pair{-1, 0}, {2, 0}, {0, 1}, {0, -1}, {1000000, 0}}) {
        SCOPED_TRACE(index);
        unsigned size = 16;
        b[0] = L'x';
        EXPECT_EQ(VekListGetField(m_List, index, field, b, &size), VEK_E_NO_MORE_ITEMS);
        EXPECT_EQ(b[0], L'\0');
        EXPECT_EQ(VekListGetNumber(m_List, index, field, &value), VEK_E_NO_MORE_ITEMS);
    }
    EXPECT_EQ(value, 77);
    EXPECT_EQ(VekListGetChildren(m_List, 2, &children), VEK_E_NO_MORE_ITEMS);
    // A section without entries is there, empty; a missing one is not found.
    VekList entries = nullptr;
    ASSERT_EQ(VekCfgListEntries(m_Store, L"Empty", 1, &entries), VEK_OK);
    int count = -1;
    EXPECT_EQ(VekListCount(entries, &count), VEK_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(VekListClose(entries), VEK_OK);
    EXPECT_EQ(VekCfgListEntries(m_Store, L"Missing", 1, &entries), VEK_E_NOT_FOUND);
    // Entries keep empty values: the reason lists are handles, not double-NUL text.
    ASSERT_EQ(VekCfgSet(m_Store, L"Settings", L"Blank", L""), VEK_OK);
    ASSERT_EQ(VekCfgListEntries(m_Store, L"Settings", 1, &entries), VEK_OK);
    EXPECT_EQ(VekListCount(entries, &count), VEK_OK);
    EXPECT_EQ(count, 3);
    int blank = -1;
    for (int i = 0; i < count; ++i) {
        unsigned size = 16;
        if (VekListGetField(entries, i, 0, b, &size) == VEK_OK && std::wstring(b) == L"Blank")
            blank = i;
    }
    ASSERT_GE(blank, 0);
    unsigned size = 16;
    EXPECT_EQ(VekListGetField(entries, blank, 1, b, &size), VEK_OK);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(VekListClose(entries), VEK_OK);
}

TEST_F(Capi, LongRegistryPathsKeepTheirValues)
{
    // 300 characters in components the registry accepts: saved and read back whole.
    std::wstring path = L"HKEY_CURRENT_USER\\Software\\VekCapi";
    while (path.size() < 300)
        path += L"\\" + std::wstring(std::min<std::size_t>(60, 300 - path.size() - 1), L'k');
    ASSERT_EQ(path.size(), 300u);
    VekStore store = nullptr;
    ASSERT_EQ(VekCfgOpen(path.c_str(), 0, &store), VEK_OK);
    ASSERT_EQ(VekCfgSet(store, L"Section", L"Key", L"long path"), VEK_OK);
    const VEK_RESULT saved = VekCfgClose(store);
    if (saved == VEK_OK) {
        ASSERT_EQ(VekCfgOpen(path.c_str(), 0, &store), VEK_OK);
        wchar_t b[32];
        unsigned size = 32;
        EXPECT_EQ(VekCfgGet(store, L"Section", L"Key", nullptr, b, &size), VEK_OK);
        EXPECT_STREQ(b, L"long path");
        EXPECT_EQ(VekCfgDiscard(store), VEK_OK);
    } else {
        // Not written: then the store is still open with the value.
        EXPECT_EQ(saved, VEK_E_FAILED);
        wchar_t b[32];
        unsigned size = 32;
        EXPECT_EQ(VekCfgGet(store, L"Section", L"Key", nullptr, b, &size), VEK_OK);
        EXPECT_EQ(VekCfgDiscard(store), VEK_OK);
    }

    // One component of 300 characters is no key name: the write fails and nothing is lost.
    const std::wstring bad = L"HKEY_CURRENT_USER\\Software\\" + std::wstring(300 - 27, L'x');
    ASSERT_EQ(bad.size(), 300u);
    ASSERT_EQ(VekCfgOpen(bad.c_str(), 0, &store), VEK_OK);
    ASSERT_EQ(VekCfgSet(store, L"Section", L"Key", L"kept"), VEK_OK);
    EXPECT_EQ(VekCfgSave(store), VEK_E_FAILED);
    EXPECT_EQ(VekCfgClose(store), VEK_E_FAILED);
    wchar_t b[32];
    unsigned size = 32;
    EXPECT_EQ(VekCfgGet(store, L"Section", L"Key", nullptr, b, &size), VEK_OK);
    EXPECT_STREQ(b, L"kept");
    EXPECT_EQ(VekCfgDiscard(store), VEK_OK);
}

TEST_F(Capi, ALockedFileFailsTheSaveAndLosesNothing)
{
    ASSERT_EQ(VekCfgSet(m_Store, L"Settings", L"Name", L"changed"), VEK_OK);
    {
        test::FileHolder holder(m_Cfg, 15000);
        ASSERT_TRUE(holder.Holding());
        EXPECT_EQ(VekCfgSave(m_Store), VEK_E_FAILED);
        // The handle stays open with the value: a failed write is never a silent loss.
        EXPECT_EQ(VekCfgClose(m_Store), VEK_E_FAILED);
        wchar_t b[32];
        unsigned size = 32;
        EXPECT_EQ(VekCfgGet(m_Store, L"Settings", L"Name", nullptr, b, &size), VEK_OK);
        EXPECT_STREQ(b, L"changed");
    }
    EXPECT_EQ(VekCfgClose(m_Store), VEK_OK);
    m_Store = nullptr;
    EXPECT_NE(test::ReadBytes(m_Cfg).find("Name=changed"), std::string::npos);
    EXPECT_EQ(test::FilesIn(m_Dir.Path()).size(), 1u) << "a temporary file stayed";
}

TEST_F(Capi, SixteenThreadsShareTheTableAndTheirHandles)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                VekStore s = nullptr;
                VekList l = nullptr;
                int n = 0;
                wchar_t b[64];
                unsigned size = 64;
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
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < 16; ++t) {
        int n = -1;
        EXPECT_EQ(VekCfgGetInt(m_Store, L"Shared", std::to_wstring(t).c_str(), -1, 0, &n), VEK_OK);
        EXPECT_EQ(n, 49);
    }
}

TEST_F(Capi, InstallationsAndCuixListsCarryTheirRecords)
{
    const std::string workspaces =
        "<WorkspaceRoot><Workspace><Name>Vek Zeichnen</Name><WSRibbonRoot>"
        "<WSRibbonTabSourceReference MenuGroup=\"_VekTessary\" TabId=\"T1\"/></WSRibbonRoot></Workspace>"
        "</WorkspaceRoot>";
    const std::wstring cuix = m_Dir.File(L"m.cuix");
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
    EXPECT_EQ(VekCuixPartialMenus(m_Cfg.c_str(), &list), VEK_E_NOT_FOUND);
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
    EXPECT_STREQ(b, L"R23.1");
}

TEST_F(Capi, InstallationsComeWithTheirProfilesAsChildLists)
{
    const std::wstring release = L"SOFTWARE\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409";
    const std::wstring folder = m_Dir.File(L"3001");
    ::CreateDirectoryW(folder.c_str(), nullptr);
    test::WriteBytes(folder + L"\\Acad.exe", "");
    PutString(HKEY_LOCAL_MACHINE, release, L"ProductName", L"AutoCAD 2020 - English");
    PutString(HKEY_LOCAL_MACHINE, release, L"AcadLocation", folder);
    PutString(HKEY_LOCAL_MACHINE, release, L"UPILocation", folder + L"\\VEK\\x");
    PutString(HKEY_LOCAL_MACHINE, release, L"SerialNumber", L"123-45678901");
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
    const auto field = [](VekList l, int index, int f) {
        wchar_t b[512];
        unsigned size = 512;
        return VekListGetField(l, index, f, b, &size) == VEK_OK ? std::wstring(b) : std::wstring(L"(none)");
    };
    EXPECT_EQ(field(list, 0, VEK_INSTALL_KEY_NAME), L"ACAD-3001:409");
    EXPECT_EQ(field(list, 0, VEK_INSTALL_NAME), L"AutoCAD 2020 - English");
    EXPECT_EQ(field(list, 0, VEK_INSTALL_EXE), folder + L"\\Acad.exe");
    EXPECT_EQ(field(list, 0, VEK_INSTALL_PRODUCT_KEY), release);
    EXPECT_EQ(field(list, 0, VEK_INSTALL_PRODUCT_CODE), L"VEK");
    EXPECT_EQ(field(list, 0, VEK_INSTALL_SERIAL_NUMBER), L"123-45678901");
    int state = -5;
    EXPECT_EQ(VekListGetNumber(list, 0, VEK_STATE, &state), VEK_OK);
    EXPECT_EQ(state, 1);

    VekList profiles = nullptr;
    ASSERT_EQ(VekListGetChildren(list, 0, &profiles), VEK_OK);
    // The child list outlives its parent's handle.
    EXPECT_EQ(VekListClose(list), VEK_OK);
    ASSERT_EQ(VekListCount(profiles, &count), VEK_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(field(profiles, 0, VEK_PROFILE_NAME), L"Erstes");
    EXPECT_EQ(field(profiles, 1, VEK_PROFILE_NAME), L"Zweites");
    EXPECT_EQ(field(profiles, 0, VEK_PROFILE_MENU_FILE), m_Dir.File(L"none.cuix"));
    int pure = -5;
    EXPECT_EQ(VekListGetNumber(profiles, 0, VEK_PROFILE_IS_PURE, &pure), VEK_OK);
    EXPECT_TRUE(pure == 0 || pure == 1) << pure;
    VekList workspaces = nullptr;
    ASSERT_EQ(VekListGetChildren(profiles, 0, &workspaces), VEK_OK);
    EXPECT_EQ(VekListCount(workspaces, &count), VEK_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(VekListClose(workspaces), VEK_OK);
    EXPECT_EQ(VekListClose(profiles), VEK_OK);
}

}  // namespace
}  // namespace vek

#include "config/CfgReader.h"

#include "tests/config/CfgTestSupport.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

using test::IndexIsConsistent;
using test::LoadLines;
using test::Value;

TEST(CfgValues, GetIntValueAsFlagAndNumber)
{
    CCfgReader store;
    LoadLines(store, {L"[S]", L"t=true", L"f=FALSE", L"seven=7", L"zero=0", L"abc=abc", L"empty=", L"null=_Null",
                      L"neg=-12", L"tail=12abc", L"blank=  +5", L"huge=99999999999", L"other=_NULL"});
    struct Case {
        const wchar_t* key;
        int flagMode;
        int def;
        int result;
        int value;
    };
    const Case cases[] = {
        {L"t", 1, 0, 1, 1},        {L"f", 1, 1, 1, 0},         {L"seven", 1, 0, 1, 1},      {L"zero", 1, 1, 1, 0},
        {L"abc", 1, 1, 1, 0},      {L"empty", 1, 1, 1, 1},     {L"null", 1, 1, 1, 1},       {L"missing", 1, 5, 1, 0},
        {L"missing", 0, 5, 1, 5},  {L"neg", 0, 0, 1, -12},     {L"tail", 0, 0, 1, 12},      {L"blank", 0, 0, 1, 5},
        {L"abc", 0, 9, 1, 0},      {L"empty", 0, 9, 1, 9},     {L"null", 0, 9, 1, 9},       {L"huge", 0, 0, 1, INT32_MAX},
        {L"other", 0, 9, 1, 0},  // only "_Null" exactly stands for a missing value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " flag mode " << c.flagMode);
        int out = -99;
        EXPECT_EQ(c.result, store.GetIntValue(out, L"S", c.key, c.def, c.flagMode));
        EXPECT_EQ(c.value, out);
    }
    // A missing key of a present section takes the default through the lookup (result 1); a
    // missing section gives 0.
    int out = -99;
    EXPECT_EQ(0, store.GetIntValue(out, L"Nosuch", L"t", 4, 0));
    EXPECT_EQ(4, out);
    EXPECT_EQ(0, store.GetIntValue(out, L"Nosuch", L"t", 4, 1));
    EXPECT_EQ(0, out);
}

TEST(CfgValues, SetIntValueWritesTextsAndFlags)
{
    CCfgReader store;
    LoadLines(store, {L"[S]"});
    EXPECT_EQ(1, store.SetIntValue(L"S", L"f", 0, 1));
    EXPECT_EQ(1, store.SetIntValue(L"S", L"t", 7, 1));
    EXPECT_EQ(1, store.SetIntValue(L"S", L"n", -3, 0));
    EXPECT_EQ(L"False", Value(store, L"S", L"f"));
    EXPECT_EQ(L"True", Value(store, L"S", L"t"));
    EXPECT_EQ(L"-3", Value(store, L"S", L"n"));
}

TEST(CfgValues, SetValueKeepsPlacesAndInsertsBelowTheHeader)
{
    CCfgReader store;
    LoadLines(store, {L"; head", L"[Main]", L"Name = old", L"b=2", L"", L"[Other]", L"x=1"});
    EXPECT_EQ(1, store.SetValue(L"main", L"NAME", L"new"));
    EXPECT_EQ(L"Name =new", store.Get_m_Data()[2]);
    EXPECT_EQ(1, store.Get_m_HasChanged());

    EXPECT_EQ(1, store.SetValue(L"Main", L"Key", L"value"));
    EXPECT_EQ(1, store.SetValue(L"Main", L"Alpha", L"a"));
    EXPECT_EQ((std::vector<std::wstring>{L"; head", L"[Main]", L"Alpha=a", L"Key=value", L"Name =new", L"b=2", L"",
                                         L"[Other]", L"x=1"}),
              store.Get_m_Data().Items());
    ASSERT_TRUE(IndexIsConsistent(store));
    for (const auto& [s, k, v] : {std::tuple{L"Main", L"Name", L"new"}, std::tuple{L"Main", L"b", L"2"},
                                  std::tuple{L"Other", L"x", L"1"}, std::tuple{L"Main", L"Key", L"value"}}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(v, Value(store, s, k));
    }
    // File order: the latest new key first.
    CStringArray keys, values;
    store.GetSection(keys, values, L"Main", 0);
    EXPECT_EQ((std::vector<std::wstring>{L"Alpha", L"Key", L"Name", L"b"}), keys.Items());
    std::wstring name;
    EXPECT_EQ(1, store.GetSectionName(name, 1));
    EXPECT_EQ(L"Other", name);
}

TEST(CfgValues, NewSectionsAreAppendedAfterAnEmptyLine)
{
    CCfgReader store;
    LoadLines(store, {L"[A]", L"x=1"});
    EXPECT_EQ(1, store.SetValue(L"New", L"k", L"v"));
    EXPECT_EQ(1, store.SetValue(L"Newer", L"k", nullptr));
    EXPECT_EQ((std::vector<std::wstring>{L"[A]", L"x=1", L"", L"[New]", L"k=v", L"", L"[Newer]", L"k="}),
              store.Get_m_Data().Items());
    ASSERT_TRUE(IndexIsConsistent(store));
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"New", L"Newer"}), store.Get_m_KeyStrings().Items());

    CCfgReader empty;
    LoadLines(empty, {});
    EXPECT_EQ(1, empty.AddEntry(L"S", L"k"));
    EXPECT_EQ((std::vector<std::wstring>{L"[S]", L"k="}), empty.Get_m_Data().Items());
}

TEST(CfgValues, EqualValuesChangeNothing)
{
    auto* central = new CCfgReader;
    LoadLines(*central, {L"[S]", L"k=central"});
    CCfgReader store;
    LoadLines(store, {L"[S]", L"own=1"});
    store.SetCentral(central);
    EXPECT_EQ(1, store.SetValue(L"S", L"k", L"central"));
    EXPECT_EQ(1, store.SetValue(L"S", L"own", L"1"));
    EXPECT_EQ(0, store.Get_m_HasChanged());
    EXPECT_EQ(2, store.Get_m_Data().GetSize());
    // A different case is a different value.
    EXPECT_EQ(1, store.SetValue(L"S", L"k", L"Central"));
    EXPECT_EQ(1, store.Get_m_HasChanged());
    EXPECT_EQ(L"Central", Value(store, L"S", L"k"));
    EXPECT_EQ(L"central", Value(*central, L"S", L"k"));
}

TEST(CfgValues, CommentKeysAreUpdatedInPlace)
{
    CCfgReader store;
    LoadLines(store, {L"[A]", L";;Note=a", L"[S]", L"x=1", L";;note=old", L"//Memo=m", L"[T]", L";;Note=t"});
    EXPECT_EQ(1, store.SetValue(L"S", L";;Note", L"new"));
    EXPECT_EQ(L";;Note=new", store.Get_m_Data()[4]);
    EXPECT_EQ(L";;Note=a", store.Get_m_Data()[1]);
    EXPECT_EQ(L";;Note=t", store.Get_m_Data()[7]);
    EXPECT_EQ(1, store.SetValue(L"S", L"//Memo", L"m"));
    EXPECT_EQ(8, store.Get_m_Data().GetSize());
    // No such comment line: an entry of that name, as any key.
    EXPECT_EQ(1, store.SetValue(L"T", L";;Other", L"o"));
    EXPECT_EQ(L";;Other=o", store.Get_m_Data()[7]);
    ASSERT_TRUE(IndexIsConsistent(store));
}

TEST(CfgValues, BadArgumentsChangeNothing)
{
    CCfgReader store;
    LoadLines(store, {L"[S]", L"k=v"});
    EXPECT_EQ(0, store.SetValue(nullptr, L"k", L"v"));
    EXPECT_EQ(0, store.SetValue(L"", L"k", L"v"));
    EXPECT_EQ(0, store.SetValue(L"S", nullptr, L"v"));
    EXPECT_EQ(0, store.SetValue(L"S", L"", L"v"));
    EXPECT_EQ(-1, store.AddEntry(L"", L"k"));
    EXPECT_EQ(-1, store.AddEntry(L"S", L""));
    EXPECT_EQ(0, store.Get_m_HasChanged());
    EXPECT_EQ(1, store.AddEntry(L"S", L"K"));
}

// A file store refuses what would read back as other sections or entries; nothing changes.
TEST(CfgValues, FileStoresRefuseWhatWouldChangeTheFileShape)
{
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
    };
    const Case refused[] = {
        {L"S", L"k", L"x\r\n[Admin]\r\nallow=1"},
        {L"S", L"k", L"x\ny"},
        {L"S", L"k", L"x\ry"},
        {L"S", L"k=evil", L"1"},
        {L"S", L"[Admin]", L"1"},
        {L"S", L"a\r\nb", L"1"},
        {L"S", L" k", L"1"},
        {L"S", L"k\t", L"1"},
        {L"S]x", L"k", L"1"},
        {L"New\r\n[Admin", L"allow", L"1"},
        {L"S", L";;Note", L"a\r\n[Admin]"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.section)) << " "
                                        << testing::PrintToString(std::wstring(c.key)) << " "
                                        << testing::PrintToString(std::wstring(c.value)));
        CCfgReader store;
        LoadLines(store, {L"[S]", L"k=v", L";;Note=n", L"[Admin]", L"allow=0"});
        const std::vector<std::wstring> before = store.Get_m_Data().Items();
        EXPECT_EQ(0, store.SetValue(c.section, c.key, c.value));
        EXPECT_EQ(before, store.Get_m_Data().Items());
        EXPECT_EQ(0, store.Get_m_HasChanged());
    }
    // Comment keys and ordinary values keep working.
    CCfgReader store;
    LoadLines(store, {L"[S]", L"k=v", L";;Note=n"});
    EXPECT_EQ(1, store.SetValue(L"S", L";;Note", L"a = b [c]"));
    EXPECT_EQ(L";;Note=a = b [c]", store.Get_m_Data()[2]);
    EXPECT_EQ(1, store.SetValue(L"S", L"//Memo", L"m"));
    EXPECT_EQ(1, store.SetValue(L"S", L"k", L"x=y [z]"));
    EXPECT_EQ(L"x=y [z]", Value(store, L"S", L"k"));
}

TEST(CfgValues, ShiftLineIndicesMovesEveryPositionFromTheFirst)
{
    CCfgReader store;
    LoadLines(store, {L"[A]", L"a=1", L"[B]", L"b=1"});
    store.ShiftLineIndices(2, 3);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 5}), store.Get_m_KeyIndex().Items());
    EXPECT_EQ((std::vector<std::uint32_t>{1}), store.Get_m_VariablesIndexArrays()[0]->Items());
    EXPECT_EQ((std::vector<std::uint32_t>{6}), store.Get_m_VariablesSortedIndexArrays()[1]->Items());
}

}  // namespace
}  // namespace vek

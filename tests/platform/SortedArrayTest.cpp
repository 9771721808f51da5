/*
 * Checks the searches and insertions that keep arrays sorted and free of duplicates, for texts,
 * unsigned numbers and the two array templates. A search returns 1 or 0 and sets a position: the
 * first equal element on a hit, otherwise the index where the value belongs. An insertion returns
 * the index of the element, whether it is new or was already there.
 */
#include "platform/SortedArray.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vek {
namespace {

// Both operators ignore case and so agree: "DEFAULT" and "Default" are equal and neither is less.
struct Named {
    std::wstring name;
    bool operator<(const Named& o) const { return _wcsicmp(name.c_str(), o.name.c_str()) < 0; }
    bool operator==(const Named& o) const { return _wcsicmp(name.c_str(), o.name.c_str()) == 0; }
};

TEST(FindSortedString, GivesFirstEqualOrInsertionPosition)
{
    struct Case {
        std::vector<std::wstring> array;
        const wchar_t* text;
        int result;
        int pos;
    };
    // With five equal elements the answer is 0, so a search may not stop at the first hit it
    // happens on, such as the middle one.
    const Case cases[] = {
        {{L"a", L"B", L"b", L"c"}, L"b", 1, 1},
        {{L"a", L"B", L"b", L"c"}, L"B", 1, 1},
        {{L"b", L"b", L"b", L"b", L"b"}, L"B", 1, 0},
        {{L"a", L"c"}, L"d", 0, 2},
        {{L"a", L"c"}, L"0", 0, 0},
        {{L"a", L"c"}, L"b", 0, 1},
        {{}, L"x", 0, 0},
        {{L"x"}, L"x", 1, 0},
        {{L"x"}, L"y", 0, 1},
        {{L"", L"a"}, L"", 1, 0},
        // Linguistic order: umlauts next to their base letter, "ß" equal to "ss".
        {{L"a", L"ä", L"b", L"z"}, L"Ä", 1, 1},
        {{L"a", L"b", L"z"}, L"ä", 0, 1},
        {{L"sr", L"ss", L"st"}, L"ß", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << c.text << " in " << c.array.size() << " elements");
        CStringArray a;
        for (const auto& s : c.array)
            a.Add(s);
        // -1 is no valid position, so a search that leaves it unset fails.
        int pos = -1;
        EXPECT_EQ(c.result, FindSortedString(c.text, a, pos));
        EXPECT_EQ(c.pos, pos);
        int fast = -1;
        EXPECT_EQ(c.result, FindSortedStringForInsert(c.text, a, fast));
        EXPECT_EQ(c.pos, fast);
    }
}

TEST(InsertSortedString, KeepsOrderAndDoesNotDuplicate)
{
    CStringArray a;
    // Nine insertions give eight elements: "ALPHA" meets "Alpha", and the spelling that came first
    // stays.
    for (const wchar_t* s : {L"delta", L"Alpha", L"charlie", L"bravo", L"ALPHA", L"Ärger", L"_x", L"10", L"9"})
        InsertSortedString(s, a);
    // "10" stands before "9" because digits compare as characters, not as numbers.
    EXPECT_EQ((std::vector<std::wstring>{L"_x", L"10", L"9", L"Alpha", L"Ärger", L"bravo", L"charlie", L"delta"}),
              a.Items());
    EXPECT_EQ(3, InsertSortedString(L"alpha", a));
    EXPECT_EQ(8, a.GetSize());
}

TEST(FindSortedNumber, FirstEqualAndUnsignedOrder)
{
    const CDWordArray a{1, 5, 5, 9};
    int pos = -1;
    EXPECT_EQ(1, FindSortedNumber(5, a, pos));
    EXPECT_EQ(1, pos);
    // As a signed number this would be -1 and belong at 0; unsigned, it belongs behind both
    // elements.
    EXPECT_EQ(0, FindSortedNumber(4294967295u, CDWordArray{1, 2}, pos));
    EXPECT_EQ(2, pos);
    EXPECT_EQ(0, FindSortedNumber(0, a, pos));
    EXPECT_EQ(0, pos);
    EXPECT_EQ(0, FindSortedNumber(6, a, pos));
    EXPECT_EQ(3, pos);
    EXPECT_EQ(0, FindSortedNumber(6, CDWordArray{}, pos));
    EXPECT_EQ(0, pos);
    EXPECT_EQ(1, FindSortedNumber(7, CDWordArray{7, 7, 7, 7, 7, 7, 7}, pos));
    EXPECT_EQ(0, pos);
}

TEST(CSortedArray, AddSkipsEqualValues)
{
    CSortedArray<Named> a;
    EXPECT_EQ(0, a.Add({L"DEFAULT"}));
    // "Alt" goes in front and moves "DEFAULT" to index 1, which the next Add then reports.
    EXPECT_EQ(0, a.Add({L"Alt"}));
    EXPECT_EQ(1, a.Add({L"Default"}));
    EXPECT_EQ(2, a.GetSize());
    EXPECT_EQ(L"DEFAULT", a[1].name);
    int pos = -1;
    EXPECT_EQ(0, a.Find({L"zz"}, pos));
    EXPECT_EQ(2, pos);
    EXPECT_EQ(1, a.Find({L"alt"}, pos));
    EXPECT_EQ(0, pos);
}

TEST(CSortedPtrArray, TextsCompareOrdinallyWithCase)
{
    // Order goes by character code: 'C' (0x43) comes before 'c' (0x63), so paths that differ only
    // in case are two elements.
    CSortedPtrArray<const wchar_t*> a;
    EXPECT_EQ(0, a.Add(L"C:\\A.cuix"));
    EXPECT_EQ(1, a.Add(L"c:\\a.cuix"));
    EXPECT_EQ(0, a.Add(L"C:\\A.cuix"));
    EXPECT_EQ(2, a.GetSize());
    int pos = -1;
    EXPECT_EQ(1, a.Find(L"c:\\a.cuix", pos));
    EXPECT_EQ(1, pos);
    EXPECT_EQ(0, a.Find(L"C:\\B.cuix", pos));
    EXPECT_EQ(1, pos);
}

TEST(CSortedArray, StaysSortedAndUniqueUnderManyInsertions)
{
    CSortedArray<std::uint32_t> a;
    std::set<std::uint32_t> expected;
    std::uint32_t x = 12345;
    for (int i = 0; i < 2000; ++i) {
        x = x * 1103515245u + 12345u;
        // The shift drops the low bits, which repeat quickly in such a generator. At most 500
        // different values in 2000 rounds means at least 1500 duplicates.
        const std::uint32_t v = (x >> 8) % 500;
        expected.insert(v);
        const int pos = a.Add(v);
        ASSERT_EQ(v, a[pos]);
    }
    EXPECT_EQ(std::vector<std::uint32_t>(expected.begin(), expected.end()), a.Items());
}

}  // namespace
}  // namespace vek

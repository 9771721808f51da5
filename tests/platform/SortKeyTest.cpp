/*
 * Checks binary sort keys against the system's own text comparison. Pairs of texts go two ways,
 * through CompareNoCase and through a byte comparison of two MakeSortKey results, and the signs
 * must match. Composed keys must also equal those of MakeSystemSortKey, and a search over keys
 * must land where the search over texts does. The random tests use fixed seeds, so a failing input
 * comes up again on the next run.
 */
#include "platform/SortKey.h"
#include "platform/SortedArray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwctype>
#include <random>

namespace vek {
namespace {

// string::compare promises only the sign of its result, so it is reduced to -1, 0 or 1 before it
// is set against ViaCompareString.
int Sign(int v) { return (v > 0) - (v < 0); }

int ViaCompareString(const std::wstring& a, const std::wstring& b)
{
    switch (CompareNoCase(a, b)) {
    case Order::Less: return -1;
    case Order::Equal: return 0;
    case Order::Greater: return 1;
    // 99 lies outside the range of Sign, so a comparison that yields no order counts as a
    // disagreement.
    default: return 99;
    }
}

std::wstring RandomText(std::mt19937& rng)
{
    static const std::wstring pool = L"aAbBzZ\u00e4\u00c4\u00f6\u00d6\u00fc\u00dc\u00dfs09_-.,;:\\/ []=#'e\u00e9\u00c9";
    static const wchar_t* pieces[] = {L"ss", L"SS", L"ae", L"Ae", L"co-op", L"coop", L"R23.1", L"R23.10", L"x"};
    std::wstring s;
    // Zero to six rounds, so empty texts occur too.
    const int n = static_cast<int>(rng() % 7);
    for (int i = 0; i < n; ++i) {
        if (rng() % 4 == 0)
            s += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        else
            s += pool[rng() % pool.size()];
    }
    return s;
}

// Sort keys must order and equate texts exactly as the system comparison does.
TEST(SortKey, AgreesWithCompareStringOnRandomPairs)
{
    std::mt19937 rng(20201218);
    const char* env = std::getenv("VEK_SORTKEY_PAIRS");
    const int pairs = env != nullptr ? std::atoi(env) : 20000;
    int disagreements = 0;
    for (int i = 0; i < pairs; ++i) {
        std::wstring a = RandomText(rng);
        // About a third of the pairs start as copies; independent random texts would seldom reach
        // the equal case.
        std::wstring b = (rng() % 3 == 0) ? a : RandomText(rng);
        if (rng() % 3 == 0)  // a case variant of the other
            for (wchar_t& c : b)
                c = static_cast<wchar_t>(rng() % 2 ? std::towupper(c) : std::towlower(c));
        const int expected = ViaCompareString(a, b);
        const int got = Sign(MakeSortKey(a).compare(MakeSortKey(b)));
        // The counter moves only on a mismatch. The first ten are printed, the rest only counted
        // for the final check.
        if (expected != got && ++disagreements <= 10)
            ADD_FAILURE() << "\"" << a << "\" vs \"" << b << "\": CompareStringW " << expected << ", sort keys " << got;
    }
    EXPECT_EQ(0, disagreements);
}

TEST(SortKey, FixedCases)
{
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
    };
    for (const Case& c : {Case{L"", L""}, Case{L"", L"a"}, Case{L"B", L"b"}, Case{L"\u00df", L"ss"}, Case{L"a", L"\u00e4"},
                          Case{L"\u00e4", L"b"}, Case{L"_x", L"10"}, Case{L"9", L"10"}, Case{L"z", L"\u00e4b"}}) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        EXPECT_EQ(ViaCompareString(c.a, c.b), Sign(MakeSortKey(c.a).compare(MakeSortKey(c.b))));
    }
    const std::wstring longText(5000, L'\u00e4');
    EXPECT_EQ(0, MakeSortKey(longText).compare(MakeSortKey(std::wstring(5000, L'\u00c4'))));
}

// The keys composed from the character table are the system's own, byte for byte.
TEST(SortKey, ComposedKeysEqualTheSystemKeys)
{
    std::mt19937 rng(4711);
    // ASCII alone, then mixed with the Latin letters that carry diacritics or expand (e.g. "\u00df").
    for (const wchar_t high : {L'\x7f', L'\u0250'}) {
        // For 0x7f the span is 95, giving characters 0x20 to 0x7e; for 0x250 it is 560, giving
        // 0x20 to 0x24f.
        const auto span = static_cast<unsigned>(high - 0x20);
        for (int i = 0; i < 20000; ++i) {
            std::wstring s;
            const int n = static_cast<int>(rng() % 12);
            for (int k = 0; k < n; ++k)
                s += static_cast<wchar_t>(0x20 + rng() % span);
            ASSERT_EQ(MakeSystemSortKey(s), MakeSortKey(s)) << testing::PrintToString(s);
        }
    }
}

TEST(FindSortedKey, MatchesFindSortedString)
{
    // Must be listed in the order the comparison gives, since both searches expect sorted input.
    // "Alpha" and "alpha" are equal without case, so a hit there must name the first.
    const std::vector<std::wstring> texts = {L"_x", L"10", L"9", L"Alpha", L"alpha", L"\u00c4rger", L"bravo", L"z"};
    std::vector<std::string> keys;
    CStringArray array;
    for (const auto& t : texts) {
        keys.push_back(MakeSortKey(t));
        array.Add(t);
    }
    for (const wchar_t* probe : {L"", L"_", L"10", L"ALPHA", L"\u00e4rger", L"b", L"zz", L"z", L"0"}) {
        SCOPED_TRACE(probe);
        int want = -1, got = -1;
        const int wantFound = FindSortedString(probe, array, want);
        EXPECT_EQ(wantFound, FindSortedKey(MakeSortKey(probe), keys, got));
        EXPECT_EQ(want, got);
    }
}

}  // namespace
}  // namespace vek

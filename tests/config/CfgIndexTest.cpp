// The index build: the same lists as inserting line by line, on random files of every shape,
// and the same core run with a stand-in order.
#include "config/CfgIndex.h"
#include "config/CfgLines.h"
#include "config/CfgReader.h"
#include "platform/SortKey.h"
#include "platform/Text.h"
#include "tests/config/CfgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <random>
#include <string>
#include <vector>

namespace vek {
namespace {

// What the index consists of, in plain lists.
struct Index {
    // sections is in sort order, not file order; sortedHeaders, keys, sorted and fileOrder all run
    // parallel to it, so one index reaches everything about a section.
    std::vector<std::wstring> lines, sections;
    // Both hold line numbers of headers: sortedHeaders[i] belongs to sections[i], while
    // fileHeaders has the same numbers in the order the sections first appear.
    std::vector<std::uint32_t> sortedHeaders, fileHeaders;
    std::vector<std::vector<std::wstring>> keys;
    // sorted[i][j] is the line of keys[i][j]; fileOrder[i] has the same line numbers, but
    // ascending.
    std::vector<std::vector<std::uint32_t>> sorted, fileOrder;
};

// Copies the store's lists out, so that the result stays as it is whatever is done to the store
// afterwards.
Index IndexOf(CCfgReader& s)
{
    Index x;
    x.lines = s.Get_m_Data().Items();
    x.sections = s.Get_m_KeyStrings().Items();
    x.sortedHeaders = s.Get_m_KeySortedIndex().Items();
    x.fileHeaders = s.Get_m_KeyIndex().Items();
    for (int i = 0; i < s.Get_m_KeyStrings().GetSize(); ++i) {
        x.keys.push_back(s.Get_m_VariablesStringArrays()[i]->Items());
        x.sorted.push_back(s.Get_m_VariablesSortedIndexArrays()[i]->Items());
        x.fileOrder.push_back(s.Get_m_VariablesIndexArrays()[i]->Items());
    }
    return x;
}

// The index as it used to be built: every key inserted, line by line, into the middle of its
// section's sorted lists (quadratic in the worst order; kept to check the new build against).
Index InsertLineByLine(std::vector<std::wstring> lines)
{
    Index x;
    // The sort keys of x.sections and x.keys, kept parallel by inserting at the same position, so
    // that a search need not compute them again.
    std::vector<std::string> sectionKeys;
    std::vector<std::vector<std::string>> keyKeys;
    // No section is open until the first header; an entry above it may still be rewritten but is
    // not indexed.
    int current = -1;
    bool simpleList = false;
    int counter = 0;
    for (std::size_t p = 0; p < lines.size(); ++p) {
        // Empty lines and comments count too, which leaves gaps in list numbers: "alpha", ";
        // note", "beta" after the switch become 00001 and 00003.
        ++counter;
        std::wstring& line = lines[p];
        if (line.empty())
            continue;
        if (line[0] == L'[') {
            const std::size_t close = line.find(L']');
            const std::wstring_view inner =
                std::wstring_view(line).substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
            // A copy, not a view, because the line it is cut from is replaced just below. "[ S ]x"
            // becomes "[S]x", and "[Open" becomes "[Open]".
            const std::wstring name(TrimLine(inner));
            if (close == std::wstring::npos)
                line = L"[" + name + L"]";
            else if (name.size() < inner.size())
                line = L"[" + name + line.substr(close);
            const std::string key = MakeSortKey(name);
            int pos = 0;
            // A name already known adds nothing: the later header line is not recorded, and pos
            // leads its entries into the earlier section.
            if (!FindSortedKey(key, sectionKeys, pos)) {
                const auto at = static_cast<std::ptrdiff_t>(pos);
                x.sections.insert(x.sections.begin() + at, name);
                sectionKeys.insert(sectionKeys.begin() + at, key);
                x.sortedHeaders.insert(x.sortedHeaders.begin() + at, static_cast<std::uint32_t>(p));
                x.fileHeaders.push_back(static_cast<std::uint32_t>(p));
                x.keys.insert(x.keys.begin() + at, std::vector<std::wstring>());
                keyKeys.insert(keyKeys.begin() + at, std::vector<std::string>());
                x.sorted.insert(x.sorted.begin() + at, std::vector<std::uint32_t>());
                x.fileOrder.insert(x.fileOrder.begin() + at, std::vector<std::uint32_t>());
            }
            // An insertion can shift the sections behind it, so the position is taken anew at each
            // header and never carried over from the last one.
            current = pos;
            counter = 0;
            continue;
        }
        if (line[0] == L';' || line[0] == L'/' || line[0] == L':')
            continue;
        std::wstring_view key, value;
        // Declared outside the branch because key becomes a view into it and is still read when
        // the entry is inserted.
        std::wstring listKey;
        if (!SplitEntry(line, key, value)) {
            if (!simpleList)
                continue;
            listKey = MakeListKey(counter);
            line = listKey + L"=" + line;
            key = listKey;
        }
        // The switch works once per text and stays on across later headers. The line itself
        // becomes "SimpleList=0", so indexing the rewritten text does not switch again.
        if (!simpleList && EqualsOrdinalNoCase(key, L"SimpleList") &&
            (EqualsOrdinalNoCase(value, L"True") || value == L"1")) {
            line = std::wstring(key) + L"=0";
            // The assignment above replaced the text key pointed into, so the view is taken again;
            // dropping the two characters of "=0" from "SimpleList=0" leaves the key.
            key = std::wstring_view(line).substr(0, line.size() - 2);
            simpleList = true;
            counter = 0;
        }
        if (current >= 0 && !key.empty()) {
            const auto c = static_cast<std::size_t>(current);
            const std::string k = MakeSortKey(key);
            int pos = 0;
            // A duplicate goes directly behind the match the search reports, not behind the whole
            // run of equal keys. The order within a run therefore depends on the search, and the
            // build under test has to give that same order.
            if (FindSortedKey(k, keyKeys[c], pos))
                ++pos;
            const auto at = static_cast<std::ptrdiff_t>(pos);
            x.keys[c].insert(x.keys[c].begin() + at, std::wstring(key));
            keyKeys[c].insert(keyKeys[c].begin() + at, k);
            x.sorted[c].insert(x.sorted[c].begin() + at, static_cast<std::uint32_t>(p));
            // Lines are visited from top to bottom, so appending is enough to keep this list
            // ascending.
            x.fileOrder[c].push_back(static_cast<std::uint32_t>(p));
        }
    }
    x.lines = std::move(lines);
    return x;
}

// Compares list by list without stopping, so that a failure shows which of the lists differ.
void ExpectSameIndex(const Index& want, const Index& got)
{
    EXPECT_EQ(want.lines, got.lines);
    EXPECT_EQ(want.sections, got.sections);
    EXPECT_EQ(want.sortedHeaders, got.sortedHeaders);
    EXPECT_EQ(want.fileHeaders, got.fileHeaders);
    EXPECT_EQ(want.keys, got.keys);
    EXPECT_EQ(want.sorted, got.sorted);
    EXPECT_EQ(want.fileOrder, got.fileOrder);
}

// Random lines of one shape; small alphabets, so that keys and section names repeat, differ
// only in case, or in umlauts and their spelled-out forms.
std::vector<std::wstring> RandomLines(std::mt19937& rng, int shape, int count)
{
    // No bracket, equals sign or comment sign is in here, so a word cannot change the kind of line
    // it is put into. Blanks are, which gives words that trimming shortens.
    static const std::wstring alphabet = L"aAbB\u00e4\u00c4eE\u00df s_-1";
    const auto word = [&](int maxLen) {
        std::wstring w;
        const int n = 1 + static_cast<int>(rng() % static_cast<unsigned>(maxLen));
        for (int i = 0; i < n; ++i)
            w += alphabet[rng() % alphabet.size()];
        return w;
    };
    std::vector<std::wstring> lines;
    switch (shape) {
    // The values count up, so that lines with equal keys still differ.
    case 0:  // one section of one key, repeated, in case variants
        lines.push_back(L"[S]");
        for (int i = 0; i < count; ++i)
            lines.push_back((rng() % 2 ? L"a=" : L"A=") + std::to_wstring(i));
        break;
    // With 300 lines the keys run from k00300 down to k00001, so that line-by-line insertion puts
    // each new key at the front.
    case 1:  // one section, distinct keys descending
    case 2:  // and ascending
        lines.push_back(L"[S]");
        for (int i = 0; i < count; ++i) {
            wchar_t key[16];
            // Padding to five digits makes the order of the texts the order of the numbers.
            swprintf(key, 16, L"k%05d", shape == 1 ? count - i : i);
            lines.push_back(std::wstring(key) + L"=" + std::to_wstring(i));
        }
        break;
    default:  // everything mixed: repeated and blank-padded headers, comments, lists, stray lines
        for (int i = 0; i < count; ++i) {
            // Nine of sixteen draws give an ordinary entry. The list switch comes once in 128
            // lines on average, about three times in a file of 400, so stray lines are met both
            // before and after it.
            switch (rng() % 16) {
            case 0: lines.push_back(L"[" + word(3) + L"]"); break;
            case 1: lines.push_back(L"[ " + word(2) + L" ]x"); break;
            case 2: lines.push_back(L"[" + word(2)); break;
            case 3: lines.push_back(L";" + word(3) + L"=1"); break;
            case 4: lines.push_back(L""); break;
            case 5: lines.push_back(word(4)); break;
            case 6: lines.push_back(rng() % 8 == 0 ? L"SimpleList=True" : L"=v"); break;
            default: lines.push_back(word(3) + L" = " + word(5)); break;
            }
        }
    }
    return lines;
}

TEST(CfgIndex, SameListsAsInsertingLineByLine)
{
    std::mt19937 rng(20261218);
    for (int round = 0; round < 60; ++round) {
        // Rounds 0 to 5 run the three fixed shapes twice; the other 54 use the mixed one.
        const int shape = round < 6 ? round % 3 : 3;
        const std::vector<std::wstring> lines = RandomLines(rng, shape, shape == 3 ? 400 : 300);
        SCOPED_TRACE(testing::Message() << "round " << round << ", shape " << shape);
        CCfgReader store;
        // The lines go in directly, without the parser, so that both builds start from the same
        // text. InsertLineByLine takes its own copy, as it rewrites lines too.
        store.Get_m_Data().Items() = lines;
        store.Get_m_IsInit() = 1;
        ASSERT_EQ(1, store.BuildIndex());
        ExpectSameIndex(InsertLineByLine(lines), IndexOf(store));
        ASSERT_TRUE(test::IndexIsConsistent(store));
        // The comparisons do not end the test themselves; this stops at the first round that
        // differs instead of reporting the rest.
        if (HasFailure())
            return;
    }
}

TEST(CfgIndex, RepeatedBuildStartsFromTheLines)
{
    CCfgReader store;
    test::LoadLines(store, {L"[S]", L"a=1", L"b=2"});
    // LoadLines has indexed the lines already. A build that added to the old lists would leave
    // four keys here instead of two.
    ASSERT_EQ(1, store.BuildIndex());
    EXPECT_EQ(2, store.Get_m_VariablesStringArrays()[0]->GetSize());
    EXPECT_EQ(1, store.Get_m_KeyStrings().GetSize());
    EXPECT_TRUE(test::IndexIsConsistent(store));
}

// The core needs nothing of the system: an ordinal case fold can stand in for the sort keys.
class CaseFoldOrder final : public CfgTextOrder {
public:
    // Writes two bytes per character, high byte first, so that comparing keys byte by byte orders
    // them as their upper-case code units. The caller's buffer is reused and must be cleared.
    void SortKey(std::wstring_view text, std::string& key) override
    {
        key.clear();
        for (wchar_t c : text) {
            const auto u = static_cast<std::uint32_t>(std::towupper(c));
            key += static_cast<char>(u >> 8);
            key += static_cast<char>(u & 0xFF);
        }
    }
    // The lengths are compared first because std::equal takes no end for b and would read past a
    // shorter one.
    bool EqualsNoCase(std::wstring_view a, std::wstring_view b) override
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
                   return std::towupper(x) == std::towupper(y);
               });
    }
};

TEST(CfgIndex, CoreRunsWithAStandInOrder)
{
    CStringArray data{L"[b]", L"Z=1", L"y=2", L"z=3", L"[A]", L"x=4", L"[B]", L"w=5", L"simplelist=TRUE", L"item"};
    CDWordArray sortedHeaders, fileHeaders;
    CStringArray sections;
    COwnedArray<CDWordArray> sorted, fileOrder;
    COwnedArray<CStringArray> keyLists;
    CfgSortKeys keys;
    CaseFoldOrder order;
    EXPECT_TRUE(BuildCfgIndex({data, sortedHeaders, fileHeaders, sections, sorted, fileOrder, keyLists}, keys, order));
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"b"}), sections.Items());
    EXPECT_EQ((std::vector<std::uint32_t>{4, 0}), sortedHeaders.Items());
    EXPECT_EQ((std::vector<std::uint32_t>{0, 4}), fileHeaders.Items());
    // "[B]" continued "b": its keys joined the earlier ones; "z" went directly after "Z".
    EXPECT_EQ((std::vector<std::wstring>{L"00001", L"simplelist", L"w", L"y", L"Z", L"z"}), keyLists[1]->Items());
    EXPECT_EQ((std::vector<std::uint32_t>{9, 8, 7, 2, 1, 3}), sorted[1]->Items());
    EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 3, 7, 8, 9}), fileOrder[1]->Items());
    // The switch is recognised in any case, and the key keeps its spelling when the value is
    // rewritten.
    EXPECT_EQ(L"simplelist=0", data[8]);
    EXPECT_EQ(L"00001=item", data[9]);

    // A text renamed in place is keyed again when a search reaches it.
    int pos = -1;
    std::string key;
    order.SortKey(L"V", key);
    (*keyLists[1])[2] = L"v";
    EXPECT_EQ(1, FindCfgText(key, *keyLists[1], keys.keys[1], keys, order, pos, false, true));
    // The renamed text still sorts between "simplelist" and "y", so the bisection reaches its old
    // slot.
    EXPECT_EQ(2, pos);
    // The old name must be gone as well: an answer from the sort key cached for "w" would still
    // find it.
    order.SortKey(L"W", key);
    EXPECT_EQ(0, FindCfgText(key, *keyLists[1], keys.keys[1], keys, order, pos, false, true));
}

}  // namespace
}  // namespace vek

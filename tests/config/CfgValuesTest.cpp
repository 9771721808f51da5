#include "config/CfgReader.h"

#include "tests/config/CfgTestSupport.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <random>
#include <string>
#include <vector>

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
    // Defaults mostly differ from the expected value, so a parsed result can't be confused with a
    // fallback: "abc" as a number gives 0, not its default 9. An empty text or "_Null" takes the
    // default. Numbers are read from the front, so "12abc" gives 12, and 99999999999 stops at
    // INT32_MAX. A missing key with default 5 gives 5 as a number but 0 as a flag.
    const Case cases[] = {
        {L"t", 1, 0, 1, 1},        {L"f", 1, 1, 1, 0},         {L"seven", 1, 0, 1, 1},      {L"zero", 1, 1, 1, 0},
        {L"abc", 1, 1, 1, 0},      {L"empty", 1, 1, 1, 1},     {L"null", 1, 1, 1, 1},       {L"missing", 1, 5, 1, 0},
        {L"missing", 0, 5, 1, 5},  {L"neg", 0, 0, 1, -12},     {L"tail", 0, 0, 1, 12},      {L"blank", 0, 0, 1, 5},
        {L"abc", 0, 9, 1, 0},      {L"empty", 0, 9, 1, 9},     {L"null", 0, 9, 1, 9},       {L"huge", 0, 0, 1, INT32_MAX},
        {L"other", 0, 9, 1, 0},  // only "_Null" exactly stands for a missing value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " flag mode " << c.flagMode);
        // No row expects -99, so a call that leaves out unwritten fails its row.
        int out = -99;
        EXPECT_EQ(c.result, store.GetIntValue(out, L"S", c.key, c.def, c.flagMode));
        EXPECT_EQ(c.value, out);
    }
    // A missing key of a present section takes the default through the lookup (result 1); a
    // missing section gives 0.
    int out = -99;
    EXPECT_EQ(0, store.GetIntValue(out, L"Nosuch", L"t", 4, 0));
    EXPECT_EQ(4, out);
    // The variable still holds 4 from the call before, so the 0 expected below shows that flag
    // mode writes its result even when the section is missing.
    EXPECT_EQ(0, store.GetIntValue(out, L"Nosuch", L"t", 4, 1));
    EXPECT_EQ(0, out);
}

TEST(CfgValues, SetIntValueWritesTextsAndFlags)
{
    CCfgReader store;
    LoadLines(store, {L"[S]"});
    EXPECT_EQ(1, store.SetIntValue(L"S", L"f", 0, 1));
    // With the flag argument set, 7 is stored as the text "True", so the number itself can't be
    // read back.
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
    // Section and key are matched without regard to case, and the file's own spelling stays.
    // Everything up to and including the '=' is kept, so "Name = old" becomes "Name =new": the
    // space before the sign survives and the one after it goes with the old value.
    EXPECT_EQ(1, store.SetValue(L"main", L"NAME", L"new"));
    EXPECT_EQ(L"Name =new", store.Get_m_Data()[2]);
    EXPECT_EQ(1, store.Get_m_HasChanged());

    // Each new key goes directly under the header, so Alpha, added second, pushes Key down. The
    // two inserts move "x=1" from position 6 to 8.
    EXPECT_EQ(1, store.SetValue(L"Main", L"Key", L"value"));
    EXPECT_EQ(1, store.SetValue(L"Main", L"Alpha", L"a"));
    EXPECT_EQ((std::vector<std::wstring>{L"; head", L"[Main]", L"Alpha=a", L"Key=value", L"Name =new", L"b=2", L"",
                                         L"[Other]", L"x=1"}),
              store.Get_m_Data().Items());
    ASSERT_TRUE(IndexIsConsistent(store));
    // Reading keys from both sections shows that the positions of lines below the inserts were
    // moved along with them.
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
    // A null value is written like an empty one and leaves "k=".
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
    // The key exists only in the central store, with the same text. The call still reports 1 but
    // adds no line, so the store keeps its two lines and stays unchanged.
    EXPECT_EQ(1, store.SetValue(L"S", L"k", L"central"));
    EXPECT_EQ(1, store.SetValue(L"S", L"own", L"1"));
    EXPECT_EQ(0, store.Get_m_HasChanged());
    EXPECT_EQ(2, store.Get_m_Data().GetSize());
    // A different case is a different value.
    EXPECT_EQ(1, store.SetValue(L"S", L"k", L"Central"));
    EXPECT_EQ(1, store.Get_m_HasChanged());
    // The store's own line now wins over the central one, which keeps its value.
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
    // The section is found as lookups find it: by its header's name, compared as names compare.
    CCfgReader headers;
    LoadLines(headers, {L"[\u00c4rger] ; see [B]", L";;Note=a"});
    EXPECT_EQ(1, headers.SetValue(L"\u00e4RGER", L";;Note", L"b"));
    EXPECT_EQ(L";;Note=b", headers.Get_m_Data()[1]);
    EXPECT_EQ(2, headers.Get_m_Data().GetSize());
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
    // AddEntry returns a line position, so it reports a refusal as -1, not as the 0 that SetValue
    // uses.
    EXPECT_EQ(-1, store.AddEntry(L"", L"k"));
    EXPECT_EQ(-1, store.AddEntry(L"S", L""));
    EXPECT_EQ(0, store.Get_m_HasChanged());
    // "K" finds the existing "k=v" at position 1, since case doesn't matter.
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
    // Each row would break the one line per entry or header form. A line break in a value could
    // start a new section, "k=evil" would split at its first '=' into key "k" and value "evil=1",
    // and the key "[Admin]" would make a line that begins like a header. Blanks around a key would
    // not survive reading, as "Name = old" is found under "Name".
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
        // A fresh store for each row keeps one row's outcome from affecting the next.
        CCfgReader store;
        LoadLines(store, {L"[S]", L"k=v", L";;Note=n", L"[Admin]", L"allow=0"});
        // This must be a copy, since the list it is compared with is the one the call could alter.
        const std::vector<std::wstring> before = store.Get_m_Data().Items();
        EXPECT_EQ(0, store.SetValue(c.section, c.key, c.value));
        EXPECT_EQ(before, store.Get_m_Data().Items());
        EXPECT_EQ(0, store.Get_m_HasChanged());
    }
    // Comment keys and ordinary values keep working.
    CCfgReader store;
    LoadLines(store, {L"[S]", L"k=v", L";;Note=n"});
    // Brackets and further '=' signs are allowed inside a value: the first '=' ends the key, and a
    // bracket matters only where the line starts.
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
    // Adds 3 to every position from 2 on: "[B]" goes from 2 to 5 and "b=1" from 3 to 6, while
    // "[A]" at 0 and "a=1" at 1 stay.
    store.ShiftLineIndices(2, 3);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 5}), store.Get_m_KeyIndex().Items());
    EXPECT_EQ((std::vector<std::uint32_t>{1}), store.Get_m_VariablesIndexArrays()[0]->Items());
    EXPECT_EQ((std::vector<std::uint32_t>{6}), store.Get_m_VariablesSortedIndexArrays()[1]->Items());
}

// New keys wait to be settled; a caller who cuts the lines through a reference taken earlier
// must not make settling write outside them.
TEST(CfgValues, WaitingKeysSettleInsideLinesCutThroughAHeldReference)
{
    CCfgReader store;
    LoadLines(store, {L"[A]", L"a=1", L"[B]", L"b=2"});
    CStringArray& lines = store.Get_m_Data();
    ASSERT_EQ(1, store.SetValue(L"B", L"new", L"x"));  // waits before the line "b=2"
    ASSERT_EQ(1, store.SetValue(L"A", L"first", L"y"));
    // Only "[A]" is left, so the place where "new" waits is now past the end. Both keys must land
    // after the last line, ordered by their places and not by the order of the calls, which set
    // "new" first.
    lines.RemoveAt(1, 3);  // "a=1", "[B]" and "b=2" go behind the store's back
    const CStringArray& settled = store.Get_m_Data();
    EXPECT_EQ((std::vector<std::wstring>{L"[A]", L"first=y", L"new=x"}), settled.Items());
    store.Get_m_HasChanged() = 0;
}

// A plain model of what SetValue does to the lines: an existing key's value replaced in place,
// a new key right under its section's header, a new section appended after an empty line.
class LinesModel {
public:
    std::vector<std::wstring> lines;

    void Set(const std::wstring& s, const std::wstring& k, const std::wstring& v)
    {
        // Header reports a missing section as lines.size(), while Entry reports a missing key as
        // 0. No entry can be at 0, because the search starts below a header.
        const std::size_t h = Header(s);
        if (h == lines.size()) {
            // The separator is skipped when the list is empty or already ends in an empty line.
            if (!lines.empty() && !lines.back().empty())
                lines.emplace_back();
            lines.push_back(L"[" + s + L"]");
            lines.push_back(k + L"=" + v);
            return;
        }
        // An existing entry keeps its text through the first '=', so "K1=a" set to "v7" becomes
        // "K1=v7" even when the caller writes "k1".
        const std::size_t e = Entry(h, k);
        if (e == 0)
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(h + 1), k + L"=" + v);
        else
            lines[e] = lines[e].substr(0, lines[e].find(L'=') + 1) + v;
    }
    // 1 and the value of the first entry of k in s, or 0.
    int Get(const std::wstring& s, const std::wstring& k, std::wstring& v) const
    {
        const std::size_t h = Header(s);
        const std::size_t e = h == lines.size() ? 0 : Entry(h, k);
        if (e == 0)
            return 0;
        v = lines[e].substr(lines[e].find(L'=') + 1);
        return 1;
    }
    // The section's entries in file order, as key=value lines.
    std::vector<std::wstring> Section(const std::wstring& s) const
    {
        std::vector<std::wstring> out;
        const std::size_t h = Header(s);
        // A missing section gives an empty list through the h check. Every non-empty line below a
        // header counts as an entry, so a model must hold comments only above its first header.
        for (std::size_t i = h + 1; h < lines.size() && i < lines.size() && !IsHeader(lines[i]); ++i)
            if (!lines[i].empty())
                out.push_back(lines[i]);
        return out;
    }

private:
    static bool Same(std::wstring_view a, std::wstring_view b)
    {
        // The sizes are compared first because std::equal reads as many characters from b as a
        // has.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
                   return std::towlower(x) == std::towlower(y);
               });
    }
    static bool IsHeader(const std::wstring& l) { return !l.empty() && l[0] == L'['; }
    std::size_t Header(const std::wstring& s) const
    {
        // The substr strips the brackets, so "[s1]" is compared as "s1". If a name occurs twice,
        // the first header wins.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (IsHeader(lines[i]) && Same(std::wstring_view(lines[i]).substr(1, lines[i].size() - 2), s))
                return i;
        return lines.size();
    }
    std::size_t Entry(std::size_t h, const std::wstring& k) const
    {
        // Stopping at the next header keeps the search in one section. An empty line has no '='
        // and compares as an empty name, so it never matches a real key.
        for (std::size_t i = h + 1; i < lines.size() && !IsHeader(lines[i]); ++i)
            if (Same(std::wstring_view(lines[i]).substr(0, lines[i].find(L'=')), k))
                return i;
        return 0;
    }
};

// Inserts, lookups and reads of the exported arrays interleaved at random: whatever waits to
// be settled is never visible, and every read sees what the plain model holds.
TEST(CfgValues, InsertsLookupsAndArrayReadsInterleavedMatchAPlainModel)
{
    // The fixed seed repeats the same steps on every run, so a reported round and step can be
    // reached again. An added or removed draw changes all the steps after it.
    std::mt19937 rng(42);
    const auto name = [&](const wchar_t* base, int choices) {
        std::wstring n = base + std::to_wstring(rng() % static_cast<unsigned>(choices));
        // About one name in three gets a capital first letter, so the same key arrives in both
        // spellings and matching without case is tested throughout.
        if (rng() % 3 == 0)
            n[0] = static_cast<wchar_t>(std::towupper(n[0]));
        return n;
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        LinesModel model;
        model.lines = {L"; head", L"[s0]", L"k1=a", L"k2=b", L"", L"[s1]", L"k1=c", L"[s2]"};
        CCfgReader store;
        store.Clear();
        // Does the same as LoadLines, which takes only a braced list, so that store and model
        // start from identical lines.
        store.Get_m_Data().Items() = model.lines;
        store.Get_m_IsInit() = 1;
        store.BuildIndex();
        for (int step = 0; step < 300; ++step) {
            // Sections run from s0 to s4, but only s0 to s2 exist at the start, so some writes
            // have to append a section.
            const std::wstring s = name(L"s", 5), k = name(L"k", 40);
            // Values 4 to 7 fall to the default, so about half the steps write and several new
            // keys can be waiting when a read comes.
            switch (rng() % 8) {
            case 0: {  // a whole read through the accessors
                ASSERT_EQ(model.lines, store.Get_m_Data().Items()) << "step " << step;
                ASSERT_TRUE(IndexIsConsistent(store)) << "step " << step;
                break;
            }
            case 1: {  // one section listed in file order
                CStringArray keys, values;
                store.GetSection(keys, values, s.c_str(), 0);
                std::vector<std::wstring> listed;
                // Joining key and value with a bare '=' rebuilds the model's lines, because no
                // generated entry has blanks around the sign.
                for (int i = 0; i < keys.GetSize(); ++i)
                    listed.push_back(keys[i] + L"=" + values[i]);
                ASSERT_EQ(model.Section(s), listed) << "step " << step;
                break;
            }
            case 2: {  // a position handed out by AddEntry names the key's line
                std::wstring ignored;
                // The model is set only if the key is missing, since AddEntry keeps the value of
                // an existing entry and Set would blank it.
                if (model.Get(s, k, ignored) == 0)
                    model.Set(s, k, L"");
                const int p = store.AddEntry(s.c_str(), k.c_str());
                ASSERT_GE(p, 0);
                ASSERT_LT(p, store.Get_m_Data().GetSize());
                // The '=' is part of the comparison, so "k1=" can't pass for "k12=". Both sides
                // are lowered because the line may hold an earlier spelling.
                std::wstring key = store.Get_m_Data()[p].substr(0, k.size() + 1), want = k + L"=";
                for (wchar_t& c : key)
                    c = static_cast<wchar_t>(std::towlower(c));
                for (wchar_t& c : want)
                    c = static_cast<wchar_t>(std::towlower(c));
                ASSERT_EQ(want, key) << "step " << step;
                break;
            }
            case 3: {  // a single element read through a position array
                const int n = store.Get_m_KeyStrings().GetSize();
                // The division is sound because three sections exist from the start and no step
                // removes one.
                const int i = static_cast<int>(rng() % static_cast<unsigned>(n));
                for (std::uint32_t p : *store.Get_m_VariablesIndexArrays()[i])
                    ASSERT_LT(p, static_cast<std::uint32_t>(store.Get_m_Data().GetSize()));
                break;
            }
            default: {
                // The step number makes each value unique within a round, so a stale value can't
                // pass as the current one.
                const std::wstring v = L"v" + std::to_wstring(step);
                ASSERT_EQ(1, store.SetValue(s.c_str(), k.c_str(), v.c_str()));
                model.Set(s, k, v);
                std::wstring want, got;
                // The probe is drawn separately from k, so the lookup usually asks for a key other
                // than the one just written, whose line may have been moved by the insert.
                const std::wstring probe = name(L"k", 40);
                const int expected = model.Get(s, probe, want);
                ASSERT_EQ(expected, store.GetValue(got, s.c_str(), probe.c_str())) << "step " << step;
                if (expected == 1) {
                    ASSERT_EQ(want, got) << "step " << step;
                }
            }
            }
        }
        // A round may end on writes that no full read has followed, so it closes with one.
        EXPECT_EQ(model.lines, store.Get_m_Data().Items());
        EXPECT_TRUE(IndexIsConsistent(store));
        store.Get_m_HasChanged() = 0;
    }
}

}  // namespace
}  // namespace vek

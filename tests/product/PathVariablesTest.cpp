// The path variable tables are built once per process; every test here is a process of its own
// and sets up the environment and registry before the first use.
#include "product/PathVariables.h"

#include "product/PathExpansion.h"

#include "config/CfgReader.h"
#include "platform/SortedArray.h"
#include "platform/Text.h"
#include "tests/config/CfgTestSupport.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace vek {
namespace {

// Turns texts holding %NAME% tokens into full paths and full paths back into tokens, and checks
// both directions. The fixture's tests go through the public calls, whose table comes from the
// environment and registry values set here, so a test must put its values in place before its
// first expansion. The PathExpansion tests hand a VariableTable its names and folders directly and
// need no environment. There a reference that rewrites the text in place gives the expected result
// for random tables, and a short list of traced cases pins the length bound.
class PathVariables : public test::RegistryTest {
protected:
    // The values are picked so that different rules apply. VEKROOT lies inside APPDATA, which
    // makes two folders match one path, and its trailing backslash has to be trimmed: otherwise
    // the portable form would read %VEKROOT%a.ini. DRIVEONLY, A, HOMEPATH and NOSLASH are there to
    // be filtered out.
    void SetUp() override
    {
        RegistryTest::SetUp();
        ::SetEnvironmentVariableW(L"APPDATA", L"C:\\Users\\u\\AppData\\Roaming");
        ::SetEnvironmentVariableW(L"VEKROOT", L"C:\\Users\\u\\AppData\\Roaming\\Vekto\\");
        ::SetEnvironmentVariableW(L"DRIVEONLY", L"C:\\");
        ::SetEnvironmentVariableW(L"A", L"C:\\Short");
        ::SetEnvironmentVariableW(L"HOMEPATH", L"\\Users\\u");
        ::SetEnvironmentVariableW(L"NOSLASH", L"plainvalue");
        ::SetEnvironmentVariableW(L"ProgramFiles", L"C:\\Program Files");
    }
};

// Both public calls get each text and must agree on the expansion. The portable form takes the
// table's spelling, not the caller's: %appdata%\x comes back as %APPDATA%\x.
TEST_F(PathVariables, ExpansionAndPortableForm)
{
    // Written before the first resolve, because the table is filled then. The final backslash is
    // trimmed, so %VekTessary_2020%\Help gives C:\VT\Help with a single separator.
    PutString(HKEY_LOCAL_MACHINE, L"Software\\Vekto\\Vek Tessary 2020", L"InstallDir", L"C:\\VT\\", REG_SZ, RegView::Bits32);
    struct Case {
        const wchar_t* text;
        const wchar_t* expanded;
        const wchar_t* portable;
    };
    // In "a%b%c" the two percent signs enclose b, an unknown name, so the whole token goes and
    // "ac" is left. In "100%" no second percent sign closes a token and the text stays. A leading
    // quotation mark is stepped over when a folder is matched.
    const Case cases[] = {
        {L"%APPDATA%\\x.cfg", L"C:\\Users\\u\\AppData\\Roaming\\x.cfg", L"%APPDATA%\\x.cfg"},
        {L"%appdata%\\x", L"C:\\Users\\u\\AppData\\Roaming\\x", L"%APPDATA%\\x"},
        // The longest folder wins.
        {L"C:\\Users\\u\\AppData\\Roaming\\Vekto\\a.ini", L"C:\\Users\\u\\AppData\\Roaming\\Vekto\\a.ini", L"%VEKROOT%\\a.ini"},
        {L"%NOSUCHVAR%\\x", L"\\x", L"\\x"},
        {L"100%", L"100%", L"100%"},
        {L"a%b%c", L"ac", L"ac"},
        {L"\"C:\\Users\\u\\AppData\\Roaming\\y\"", L"\"C:\\Users\\u\\AppData\\Roaming\\y\"", L"\"%APPDATA%\\y\""},
        // Filtered away: a drive root, a name of three characters, HOMEPATH, a path without backslash.
        {L"%DRIVEONLY%x", L"x", L"x"},
        {L"%A%\\x", L"\\x", L"\\x"},
        {L"%HOMEPATH%\\x", L"\\x", L"\\x"},
        {L"%NOSLASH%", L"", L""},
        {L"%VekTessary_2020%\\Help", L"C:\\VT\\Help", L"%VekTessary_HELP%"},
        {L"%PROG%\\x", L"\\x", L"\\x"},  // aliases only for table choice 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::wstring portable, expanded;
        EXPECT_EQ(1, ResolvePathVariables(portable, expanded, c.text, 0));
        EXPECT_EQ(c.expanded, expanded);
        EXPECT_EQ(c.portable, portable);
        // The old content shows that the call replaces the output and does not append to it.
        std::wstring out = L"stale";
        EXPECT_EQ(1, ExpandPathVariables(c.text, out));
        EXPECT_EQ(c.expanded, out);
    }
    // Empty and null input both give 0 but differ in what they leave: an empty text clears the two
    // outputs, a null text keeps the output as it was.
    std::wstring portable = L"p", expanded = L"e";
    EXPECT_EQ(0, ResolvePathVariables(portable, expanded, L"", 0));
    EXPECT_EQ(L"", portable);
    EXPECT_EQ(L"", expanded);
    std::wstring out = L"kept";
    EXPECT_EQ(0, ExpandPathVariables(nullptr, out));
    EXPECT_EQ(L"kept", out);
    // The output may be the input's own text.
    out = L"%APPDATA%\\self";
    EXPECT_EQ(1, ExpandPathVariables(out.c_str(), out));
    EXPECT_EQ(L"C:\\Users\\u\\AppData\\Roaming\\self", out);
}

// The same %PROG%\x gave \x under table choice 0, where the alias is unknown and erased. Under
// choice 1 it stands for the ProgramFiles value of the fixture.
TEST_F(PathVariables, AliasesForTableChoiceOne)
{
    std::wstring portable, expanded;
    EXPECT_EQ(1, ResolvePathVariables(portable, expanded, L"%PROG%\\x", 1));
    EXPECT_EQ(L"C:\\Program Files\\x", expanded);
}

// Calls the table builder directly, since it reads the registry again each time. The value written
// between the two calls therefore shows in the second table.
TEST_F(PathVariables, PirkFolderFromItsInstallationOrTheUserData)
{
    CStringArray names, paths;
    BuildPathVariableTable(names, paths, 0);
    int pos = 0;
    // pos is an index into both arrays and means something only after a hit, so a miss must end
    // the test before paths[pos] is read.
    ASSERT_EQ(1, FindSortedString(L"%VekPirk_2020_U%", names, pos));
    EXPECT_EQ(L"C:\\Users\\u\\AppData\\Roaming\\Vekto\\Vek Pirk 2020", paths[pos]);
    PutString(HKEY_LOCAL_MACHINE, L"Software\\Vekto\\Vek Pirk 2020", L"InstallDir", L"D:\\Pirk\\", REG_SZ, RegView::Bits32);
    BuildPathVariableTable(names, paths, 0);
    ASSERT_EQ(1, FindSortedString(L"%VekPirk_2020_U%", names, pos));
    EXPECT_EQ(L"D:\\Pirk", paths[pos]);
}

// The filter's length limits, met by shell folders: a path of three characters (a drive's root) and
// a name of one letter are dropped, one character more is kept. Trailing blanks are gone first.
TEST_F(PathVariables, ShellFoldersAtTheLengthLimits)
{
    const wchar_t* shell = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    struct Case {
        const wchar_t* name;
        const wchar_t* data;
        const wchar_t* kept;  // the path, or null when the variable is dropped
    };
    // The lengths include the percent signs for names: V becomes %V%, three characters, and is
    // dropped, while VW becomes %VW%, four, and is kept. For paths the count is taken after
    // trimming, so "D:\b  " counts as four.
    const Case cases[] = {
        {L"Vek Root", L"C:\\", nullptr},
        {L"Vek Root Blanks", L"D:\\   ", nullptr},
        {L"Vek Drive", L"C:", nullptr},
        {L"Vek Four", L"D:\\a", L"D:\\a"},
        {L"Vek Four Blanks", L"D:\\b  ", L"D:\\b"},
        {L"V", L"D:\\Folder", nullptr},
        {L"VW", L"D:\\Folder", L"D:\\Folder"},
    };
    for (const Case& c : cases)
        PutString(HKEY_LOCAL_MACHINE, shell, c.name, c.data, REG_SZ, RegView::Bits32);
    CStringArray names, paths;
    BuildPathVariableTable(names, paths, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.name)));
        int pos = 0;
        const bool found = FindSortedString(L"%" + std::wstring(c.name) + L"%", names, pos) != 0;
        EXPECT_EQ(c.kept != nullptr, found);
        // A variable kept against expectation has already failed the check above; its path is not
        // compared with a null pointer.
        if (found && c.kept != nullptr) {
            EXPECT_EQ(c.kept, paths[pos]);
        }
    }
}

// The source has 5000 times 9, or 45,000 characters, and would expand to 5000 times 26, or
// 130,000. The cut text is still reported with 1, so callers cannot tell a cut from the return
// value.
TEST_F(PathVariables, AnExpansionLargerThanTheWorkingBufferIsCut)
{
    const std::wstring many = [] {
        std::wstring s;
        for (int i = 0; i < 5000; ++i)
            s += L"%APPDATA%";
        return s;
    }();
    std::wstring out;
    EXPECT_EQ(1, ExpandPathVariables(many.c_str(), out));
    EXPECT_EQ(kExpansionChars - 1, out.size());
}

TEST_F(PathVariables, FolderListStoreKeepsThePortableForm)
{
    test::TempDir dir;
    const std::wstring file = dir.File(L"Ordner.ini");
    {
        CCfgReader store(file.c_str(), 0);
        EXPECT_EQ(1, store.SetValue(L"Ordner", L"Daten", L"C:\\Users\\u\\AppData\\Roaming\\Daten"));
        // The stored line reads Daten=%APPDATA%\Daten; dropping six characters removes the key and
        // the equals sign.
        EXPECT_EQ(L"%APPDATA%\\Daten", std::wstring(store.Get_m_Data()[1]).substr(6));
        std::wstring v;
        store.GetValue(v, L"Ordner", L"Daten");
        EXPECT_EQ(L"C:\\Users\\u\\AppData\\Roaming\\Daten", v);
    }
    const std::wstring other = dir.File(L"other.ini");
    // The same section, key and value in a file of another name are stored as given, so the
    // portable form is tied to the file and not to the section.
    CCfgReader store(other.c_str(), 0);
    store.SetValue(L"Ordner", L"Daten", L"C:\\Users\\u\\AppData\\Roaming\\Daten");
    EXPECT_EQ(L"Daten=C:\\Users\\u\\AppData\\Roaming\\Daten", store.Get_m_Data()[1]);
    // Clears the changed mark, so the store no longer counts as changed when it goes out of scope.
    store.Get_m_HasChanged() = 0;

    std::wstring portable = L"untouched", expanded;
    // With nothing to replace, the result is still 1 and only the expansion is filled; portable
    // keeps its old content and must not be read as an answer.
    EXPECT_EQ(1, CCfgReader::GetPathWithoutVars(portable, expanded, L"C:\\plain", 0));
    EXPECT_EQ(L"untouched", portable);
    EXPECT_EQ(L"C:\\plain", expanded);
    EXPECT_EQ(0, CCfgReader::GetPathWithoutVars(portable, expanded, L"", 0));
    EXPECT_EQ(L"", expanded);
    EXPECT_EQ(1, CCfgReader::GetPathWithoutVars(portable, expanded, L"%APPDATA%\\z", 0));
    EXPECT_EQ(L"C:\\Users\\u\\AppData\\Roaming\\z", expanded);
}

// The expansion and the portable form as they were first written: the text rewritten in place
// token by token, the table searched by bisection and every folder tried, longest first. The
// table-driven code must give the same texts.
struct ReferenceTable {
    CStringArray names, paths;
    std::vector<int> byLength;  // shorter paths first, equal lengths latest first

    // Cuts the text to the bound, then walks it from left to right. After a hit pos moves past the
    // inserted folder, so percent signs inside a folder are not expanded again. After a miss pos
    // stays, because the following text has moved up to it. Passing the bound cuts once more and
    // ends the walk, leaving later tokens as they are.
    std::wstring Expand(std::wstring text, std::size_t bound) const
    {
        if (text.size() > bound)
            text.resize(bound);
        for (std::size_t pos = text.find(L'%'); pos != std::wstring::npos; pos = text.find(L'%', pos)) {
            const std::size_t end = text.find(L'%', pos + 1);
            if (end == std::wstring::npos)
                break;
            const std::wstring_view token = std::wstring_view(text).substr(pos, end - pos + 1);
            int at = 0;
            if (FindSortedString(token, names, at)) {
                const std::wstring& path = paths[at];
                text.replace(pos, token.size(), path);
                pos += path.size();
                if (text.size() > bound) {
                    text.resize(bound);
                    break;
                }
            } else {
                text.erase(pos, token.size());
            }
        }
        return text;
    }
    // Walks byLength backwards, so the longest folder comes first and, among equal lengths, the
    // lowest index. The loop goes on after a hit: shorter folders are then compared with the
    // rewritten text.
    std::wstring Portable(std::wstring out) const
    {
        for (auto it = byLength.rbegin(); it != byLength.rend(); ++it) {
            const std::wstring& path = paths[*it];
            // An empty folder is a prefix of any text and would put its name in front of it.
            if (path.empty())
                continue;
            // A quoted text is matched behind its quotation mark first; if that fails, the folder
            // is still tried from the very beginning.
            const std::size_t at = !out.empty() && out[0] == L'"' ? 1 : 0;
            if (at == 1 && MatchesAtNoCase(out, path, 1))
                out.replace(1, path.size(), names[*it]);
            else if (StartsWithNoCase(out, path))
                out.replace(0, path.size(), names[*it]);
        }
        return out;
    }
};

class SystemRules final : public pathvars::TextRules {
public:
    pathvars::TextOrder CompareNoCase(std::wstring_view a, std::wstring_view b) const override
    {
        // The qualifier is needed: the bare name would find this member function instead of the
        // platform's comparison.
        switch (vek::CompareNoCase(a, b)) {
        case Order::Less: return pathvars::TextOrder::Less;
        case Order::Equal: return pathvars::TextOrder::Equal;
        case Order::Greater: return pathvars::TextOrder::Greater;
        // Keeps a failed comparison apart from the three orders, so that it cannot pass for
        // equality.
        default: return pathvars::TextOrder::Failed;
        }
    }
    bool EqualsOrdinalNoCase(std::wstring_view a, std::wstring_view b) const override
    {
        return vek::EqualsOrdinalNoCase(a, b);
    }
};

// Each seed makes one table of 0 to 39 drawn variables and 40 texts. The generator is
// deterministic, so the seed in the trace is enough to repeat a failure.
TEST(PathExpansion, SameTextsAsTheInPlaceRewriteOverRandomTables)
{
    // Pieces that stress the lookup and the folder match: case, letters whose case is not ASCII,
    // characters the linguistic order treats specially, quotation marks and stray percent signs.
    const std::vector<std::wstring> letters = {L"a", L"B", L"c", L"\u00e4", L"\u00c4", L"\u00df", L"ss", L"\u0131",
                                               L"I", L"i", L"\u017f", L"S", L"-", L"_", L"1", L" ", L"\u00ad"};
    const std::vector<std::wstring> fragments = {L"\\", L"C:", L"%", L"\"", L"x", L".cfg", L"\\\\srv", L"%%"};
    const SystemRules rules;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // The size is used as a divisor, so callers must not pass an empty list; hence the empty
        // checks on folders below.
        const auto pick = [&](const std::vector<std::wstring>& from) { return from[rng() % from.size()]; };
        const auto word = [&](int most) {
            std::wstring w;
            for (int n = 1 + static_cast<int>(rng() % most); n > 0; --n)
                w += pick(letters);
            return w;
        };
        ReferenceTable ref;
        std::vector<std::wstring> folders;
        for (int v = static_cast<int>(rng() % 40); v > 0; --v) {
            const std::wstring name = L"%" + word(4) + L"%";
            // About one draw in three starts from an earlier folder, which yields nested folders,
            // the case in which the longest must win.
            std::wstring path = rng() % 3 == 0 && !folders.empty() ? pick(folders) : L"C:";
            for (int d = 1 + static_cast<int>(rng() % 3); d > 0; --d)
                path += L"\\" + word(3);
            if (rng() % 9 == 0)
                path.clear();
            int pos = 0;
            // A name already present is skipped. Otherwise pos is the place that keeps the names
            // sorted, and the folder goes in at the same index so the two arrays stay parallel.
            if (FindSortedStringForInsert(name, ref.names, pos))
                continue;
            ref.names.InsertAt(pos, name);
            ref.paths.InsertAt(pos, path);
            folders.push_back(path);
        }
        for (int i = 0; i < ref.paths.GetSize(); ++i) {
            const std::size_t len = ref.paths[i].size();
            // Inserting before the first entry at least as long gives the order the reference
            // needs: lengths 5, 3, 5 end as indices 1, 2, 0.
            const auto at = std::find_if(ref.byLength.begin(), ref.byLength.end(),
                                         [&](int p) { return ref.paths[p].size() >= len; });
            ref.byLength.insert(at, i);
        }
        const pathvars::VariableTable table(ref.names.Items(), ref.paths.Items(), rules);
        std::wstring out;
        for (int t = 0; t < 40; ++t) {
            std::wstring text;
            for (int n = static_cast<int>(rng() % 6); n > 0; --n) {
                switch (rng() % 4) {
                case 0: text += ref.names.IsEmpty() ? L"%x%" : ref.names[static_cast<int>(rng() % ref.names.GetSize())]; break;
                case 1: text += L"%" + word(4) + L"%"; break;
                case 2: text += folders.empty() ? L"C:\\" : pick(folders); break;
                default: text += pick(fragments) + word(2); break;
                }
            }
            // The first bound leaves these short texts whole; 24 and 5 force cuts ahead of and
            // inside variables.
            for (const std::size_t bound : {std::size_t{65535}, std::size_t{24}, std::size_t{5}}) {
                table.Expand(text, bound, out);
                ASSERT_EQ(ref.Expand(text, bound), out) << "text " << testing::PrintToString(text) << " bound " << bound;
            }
            std::wstring portable = text;
            table.MakePortable(portable);
            ASSERT_EQ(ref.Portable(text), portable) << "text " << testing::PrintToString(text);
        }
    }
}

TEST(PathExpansion, TheBoundHoldsForEveryCut)
{
    const SystemRules rules;
    // Names are listed in sorted order, %LONG% before %S%, as the lookup expects.
    const pathvars::VariableTable table({L"%LONG%", L"%S%"}, {std::wstring(50, L'L'), L"s"}, rules);
    struct Case {
        const wchar_t* text;
        std::size_t bound;
        const wchar_t* expected;
    };
    // With bound 5, "ab%S%cd" is first cut to "ab%S%" and then becomes "abs". With bound 52, the
    // 50 letters and the remaining "%S%" make 53 characters, so one is cut and the broken token
    // stays. With bound 6, "%S%%LONG%" is cut to "%S%%LO", which leaves "s%LO".
    const Case cases[] = {
        {L"ab%S%cd", 0, L""},
        {L"ab%S%cd", 3, L"ab%"},  // the text is cut first: no variable is left whole
        {L"ab%S%cd", 5, L"abs"},
        {L"%LONG%x", 7, L"LLLLLLL"},  // a path larger than the bound
        {L"%LONG%%S%", 52, L"LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL%S"},  // the rest is not expanded
        {L"%S%%LONG%", 6, L"s%LO"},
        {L"%unknown%%S%", 100, L"s"},
        {L"100%", 100, L"100%"},
    };
    std::wstring out = L"stale";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)) + " bound " + std::to_string(c.bound));
        table.Expand(c.text, c.bound, out);
        EXPECT_EQ(c.expected, out);
        EXPECT_LE(out.size(), c.bound);
    }
}

TEST_F(PathVariables, AnOutputsOwnTextMayBeExpanded)
{
    std::wstring text = L"%APPDATA%\\x";
    ASSERT_EQ(1, ExpandPathVariables(text.c_str(), text));
    EXPECT_EQ(L"C:\\Users\\u\\AppData\\Roaming\\x", text);
    std::wstring portable = L"\"%APPDATA%\\y", expanded;
    // The source text is the buffer of the first output, and below that of the second. The call
    // has to finish reading the text before it assigns either one.
    ASSERT_EQ(1, ResolvePathVariables(portable, expanded, portable.c_str(), 0));
    EXPECT_EQ(L"\"C:\\Users\\u\\AppData\\Roaming\\y", expanded);
    EXPECT_EQ(L"\"%APPDATA%\\y", portable);
    ASSERT_EQ(1, ResolvePathVariables(portable, expanded, expanded.c_str(), 0));
    EXPECT_EQ(L"\"%APPDATA%\\y", portable);
}

}  // namespace
}  // namespace vek

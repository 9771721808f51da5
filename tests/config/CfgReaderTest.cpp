/*
 * Checks a store's reading rules on small texts: lines go in through LoadLines or straight into
 * the data array, and lookups, section listings and the rewritten lines are compared with what the
 * syntax demands. A section's key list, its sorted positions and the data lines belong together,
 * since a lookup finds a key in the first, takes the line number from the second and reads the
 * value from the third. Later tests change these lists through the references the store hands out
 * and expect lookups to follow. Outputs are often filled beforehand, because a call that leaves
 * its output alone differs from one that empties it.
 */
#include "config/CfgReader.h"

#include "config/CfgLines.h"
#include "config/PathResolver.h"
#include "platform/SortedArray.h"

#include "tests/config/CfgTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace vek {
namespace {

using test::IndexIsConsistent;
using test::LoadLines;
using test::Value;

TEST(CfgReader, ConstructionDefaults)
{
    CCfgReader store;
    EXPECT_EQ(0, store.IsInit());
    EXPECT_EQ(0, store.Get_m_IsRegistry());
    EXPECT_EQ(TextFileType::Ansi, store.Get_m_FileType());
    EXPECT_EQ(5000, store.Get_m_Timeout());
    // Neither of the answers 0 and 1; the test for Ordner.ini finds one of those here after a
    // lookup.
    EXPECT_EQ(-1, store.Get_m_HasVarPath());
    EXPECT_EQ(0, store.IsLocked());
    EXPECT_EQ(nullptr, store.Get_m_Central());
    EXPECT_EQ(0, store.Load());  // nothing to reload
    // A marker that is compared but never dereferenced; it shows that a refused call leaves the
    // caller's pointer as it was.
    CStringArray* keys = reinterpret_cast<CStringArray*>(0x1);
    EXPECT_EQ(0, store.GetSortedKeyArray(keys));
    EXPECT_EQ(reinterpret_cast<CStringArray*>(0x1), keys);

    // Filled first, so that the empty result below proves the lookup cleared it.
    std::wstring out = L"x";
    EXPECT_EQ(0, store.GetValue(out, L"S", L"k"));
    EXPECT_EQ(L"", out);
}

TEST(CfgReader, LineSyntax)
{
    CCfgReader store;
    LoadLines(store, {
                         L"orphan=1",
                         L"[ Main ]",
                         L"Name = Value",
                         L"; a=1",
                         L"/b=1",
                         L":c=1",
                         L"no equals sign",
                         L"=nokey",
                         L"[Open",
                         L"x=1",
                         L"[ Spaced ]tail",
                         L"y=2",
                     });
    ASSERT_TRUE(IndexIsConsistent(store));
    // The headers are tidied in the stored lines themselves: blanks inside the brackets go, a
    // missing bracket is added, and text behind the bracket stays.
    EXPECT_EQ(L"[Main]", store.Get_m_Data()[1]);
    EXPECT_EQ(L"[Open]", store.Get_m_Data()[8]);
    EXPECT_EQ(L"[Spaced]tail", store.Get_m_Data()[10]);

    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        int result;
        const wchar_t* value;
    };
    // Two kinds of miss show here: an unknown section empties the output, while an unknown key in
    // a known section leaves it "<unset>". "orphan" stands above the first header and so belongs
    // to no section, not even one with an empty name.
    const Case cases[] = {
        {L"main", L"NAME", 1, L"Value"}, {L"Main", L"a", 0, L"<unset>"},   {L"Main", L"; a", 0, L"<unset>"},
        {L"Main", L"/b", 0, L"<unset>"}, {L"Main", L":c", 0, L"<unset>"},  {L"Main", L"", 0, L"<unset>"},
        {L"Open", L"x", 1, L"1"},        {L"Spaced", L"y", 1, L"2"},       {L"", L"orphan", 0, L""},
        {L"Main", L"orphan", 0, L"<unset>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << " / " << c.key);
        // Starts at a value no lookup is expected to give, so that a result never written is
        // noticed.
        int result = -1;
        EXPECT_EQ(c.value, Value(store, c.section, c.key, &result));
        EXPECT_EQ(c.result, result);
    }
}

TEST(CfgReader, DuplicateKeysLookUpTheFirstAndListInFileOrder)
{
    CCfgReader store;
    LoadLines(store, {L"[S]", L"a=1", L"b=x", L"A=2", L"a=3"});
    ASSERT_TRUE(IndexIsConsistent(store));
    // "a", "A" and "a" are one key to a lookup, and the topmost line wins, not the last.
    EXPECT_EQ(L"1", Value(store, L"S", L"a"));
    // The earlier element shows that GetSection appends to the arrays it is given; a caller that
    // reuses them has to empty them first.
    CStringArray keys, values{L"kept"};
    EXPECT_EQ(1, store.GetSection(keys, values, L"s", 0));
    // Duplicates are all listed, each spelled as in its own line.
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"A", L"a"}), keys.Items());
    EXPECT_EQ((std::vector<std::wstring>{L"kept", L"1", L"x", L"2", L"3"}), values.Items());
    EXPECT_EQ(0, store.GetSection(keys, values, L"missing", 1));
}

TEST(CfgReader, SimpleListNumbersLinesAcrossSections)
{
    CCfgReader store;
    // The number counts lines since the switch or the last header, whatever they hold. In S, alpha
    // is 1, the comment 2 and beta 3; in T the count starts over with gamma as 1.
    LoadLines(store, {L"[S]", L"SimpleList = true", L"alpha", L"; note", L"beta", L"[T]", L"gamma", L"k=v",
                      L"SimpleList=1", L"delta"});
    ASSERT_TRUE(IndexIsConsistent(store));
    const auto& d = store.Get_m_Data();
    EXPECT_EQ(L"SimpleList=0", d[1]);
    EXPECT_EQ(L"00001=alpha", d[2]);
    EXPECT_EQ(L"00003=beta", d[4]);
    EXPECT_EQ(L"00001=gamma", d[6]);
    // The switch happens once: a second switching line is an ordinary entry.
    EXPECT_EQ(L"SimpleList=1", d[8]);
    // "k=v" and the second switching line took the numbers 2 and 3.
    EXPECT_EQ(L"00004=delta", d[9]);
    EXPECT_EQ(L"0", Value(store, L"S", L"SimpleList"));
    EXPECT_EQ(L"alpha", Value(store, L"S", L"00001"));
    EXPECT_EQ(L"gamma", Value(store, L"T", L"00001"));
    // The text kept as loaded is the rewritten one.
    EXPECT_NE(std::wstring::npos, store.Get_m_Original().find(L"00001=alpha\r\n"));
}

TEST(CfgReader, ListKeysArePaddedToFiveDigits)
{
    CCfgReader store;
    // The lines are put in by hand here, so the test sets the init flag and builds the index
    // itself.
    store.Clear();
    store.Get_m_Data().Add(L"[L]");
    store.Get_m_Data().Add(L"SimpleList=True");
    for (int i = 1; i <= 10001; ++i)
        store.Get_m_Data().Add(L"v" + std::to_wstring(i));
    store.Get_m_IsInit() = 1;
    store.BuildIndex();
    struct Case {
        const wchar_t* key;
        const wchar_t* value;
    };
    // The keys lie on both sides of each change in the number of digits, from 9 to 10 up to 9999
    // to 10000, where wrong padding would show.
    for (const Case& c : {Case{L"00009", L"v9"}, Case{L"00010", L"v10"}, Case{L"00099", L"v99"},
                          Case{L"00100", L"v100"}, Case{L"00999", L"v999"}, Case{L"01000", L"v1000"},
                          Case{L"09999", L"v9999"}, Case{L"10000", L"v10000"}, Case{L"10001", L"v10001"}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.value, Value(store, L"L", c.key));
    }
}

TEST(CfgReader, RepeatedHeaderContinuesTheEarlierSection)
{
    CCfgReader store;
    LoadLines(store, {L"[A]", L"a=1", L"[B]", L"b=1", L"[a]", L"c=1"});
    ASSERT_TRUE(IndexIsConsistent(store));
    // Names match without regard to case, so "[a]" opens no third section.
    EXPECT_EQ(2, store.Get_m_KeyStrings().GetSize());
    EXPECT_EQ(L"1", Value(store, L"A", L"c"));
    int result = -1;
    // "[B]" is the section just before the repeated header; its entries must not take in what
    // follows "[a]".
    Value(store, L"B", L"c", &result);
    EXPECT_EQ(0, result);
}

TEST(CfgReader, DefaultsAndMissingEntries)
{
    CCfgReader store;
    LoadLines(store, {L"[S]", L"k=v", L"empty="});
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* def;
        int result;
        const wchar_t* out;
    };
    // A default fills the output in both kinds of miss, but the result is 1 for a missing key and
    // 0 for a missing section. Without a default, a missing key leaves the output alone and a
    // missing section empties it. An entry that is present but empty beats the default.
    const Case cases[] = {
        {L"Missing", L"k", L"x", 0, L"x"},   {L"Missing", L"k", nullptr, 0, L""},
        {L"S", L"missing", L"x", 1, L"x"},   {L"S", L"missing", nullptr, 0, L"<unset>"},
        {L"S", L"k", L"x", 1, L"v"},         {L"S", L"empty", L"x", 1, L""},
        {nullptr, nullptr, nullptr, 0, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.section ? c.section : L"(null)") << " / " << (c.key ? c.key : L"(null)"));
        std::wstring out = L"<unset>";
        EXPECT_EQ(c.result, store.GetValue(out, c.section, c.key, c.def));
        EXPECT_EQ(c.out, out);
    }
}

TEST(CfgReader, CentralChainLookupOrder)
{
    // Allocated with new because SetCentral by default hands the store over to the one that refers
    // to it, which then destroys it.
    auto* central2 = new CCfgReader;
    LoadLines(*central2, {L"[Deep]", L"d=2", L"[S]", L"k=deep", L"only2=2"});
    auto* central = new CCfgReader;
    LoadLines(*central, {L"[S]", L"k=c", L"only=c", L"[C]", L"x=1"});
    central->SetCentral(central2);
    CCfgReader store;
    LoadLines(store, {L"[S]", L"k=", L"[Own]", L"o=1"});
    store.SetCentral(central);

    // A key found here hides the central value, even when empty.
    EXPECT_EQ(L"", Value(store, L"S", L"k"));
    // A section present in the store does not end the search; a key it lacks is looked for in the
    // same section of the central store.
    EXPECT_EQ(L"c", Value(store, L"S", L"only"));
    // A key the first central store lacks in a section it has goes on down the chain.
    EXPECT_EQ(L"2", Value(store, L"S", L"only2"));
    // Here the section itself is missing in both nearer stores.
    EXPECT_EQ(L"2", Value(store, L"Deep", L"d"));

    CStringArray keys, values;
    // With 1 as last argument the chain's entries are appended, nearest store first, and nothing
    // is merged: "k" comes three times, and the first one is the value a lookup gives.
    EXPECT_EQ(1, store.GetSection(keys, values, L"S", 1));
    EXPECT_EQ((std::vector<std::wstring>{L"k", L"k", L"only", L"k", L"only2"}), keys.Items());
    CStringArray ownKeys, ownValues;
    EXPECT_EQ(1, store.GetSection(ownKeys, ownValues, L"S", 0));
    EXPECT_EQ(1, ownKeys.GetSize());
    CStringArray ck, cv;
    // A section that exists just in the chain counts as found when the chain is asked for, and as
    // missing otherwise.
    EXPECT_EQ(1, store.GetSection(ck, cv, L"C", 1));
    EXPECT_EQ(0, store.GetSection(ck, cv, L"C", 0));

    // Sections: own in file order, then the chain's that this store lacks.
    std::vector<std::wstring> names;
    std::wstring name;
    // Numbers run on from the store's own sections into the chain, and the first 0 marks the end.
    for (int n = 0; store.GetSectionName(name, n); ++n)
        names.push_back(name);
    EXPECT_EQ((std::vector<std::wstring>{L"S", L"Own", L"C", L"Deep"}), names);
    name = L"stale";
    // Four names exist, so 4 is the first number past the end; the old text must not survive the
    // failed call.
    EXPECT_EQ(0, store.GetSectionName(name, 4));
    EXPECT_EQ(L"", name);
    EXPECT_EQ(0, store.GetSectionName(name, -1));
}

TEST(CfgReader, GetSectionNameFollowsFileOrderAndRepairsItsIndex)
{
    CCfgReader store;
    LoadLines(store, {L"[Zeta]", L"a=1", L"[alpha]", L"[Mid]"});
    std::wstring name;
    // Sorted, the names would be alpha, Mid, Zeta; the number follows the file instead.
    EXPECT_EQ(1, store.GetSectionName(name, 0));
    EXPECT_EQ(L"Zeta", name);
    EXPECT_EQ(1, store.GetSectionName(name, 2));
    EXPECT_EQ(L"Mid", name);
    EXPECT_EQ(0, store.GetSectionName(name, 3));

    // A caller that moved lines leaves stale header positions; they are rebuilt from the lines.
    store.Get_m_Data().InsertAt(0, L"");
    EXPECT_EQ(1, store.GetSectionName(name, 1));
    EXPECT_EQ(L"alpha", name);

    CCfgReader empty;
    EXPECT_EQ(0, empty.GetSectionName(name, 0));
}

TEST(CfgReader, JoinLinesFoldsEmptyLines)
{
    struct Case {
        std::vector<std::wstring> lines;
        int length;
        std::wstring text;
    };
    // Runs of empty lines become one, and those at either end go. The first text has 5 + 5 + 2 + 5
    // = 17 characters, with CR LF counted as two. When no content is left, the result is 0 and the
    // output is not touched.
    const Case cases[] = {
        {{L"", L"", L"[S]", L"k=v", L"", L"", L"", L"[T]", L"", L""}, 17, L"[S]\r\nk=v\r\n\r\n[T]\r\n"},
        {{L"[S]", L"k=v", L""}, 10, L"[S]\r\nk=v\r\n"},
        {{L"", L""}, 0, L"unchanged"},
        {{}, 0, L"unchanged"},
    };
    for (const auto& c : cases) {
        CStringArray lines;
        for (const auto& l : c.lines)
            lines.Add(l);
        std::wstring text = L"unchanged";
        EXPECT_EQ(c.length, CCfgReader::JoinLines(lines, text));
        EXPECT_EQ(c.text, text);
    }
}

TEST(CfgReader, AccessorsAndSetters)
{
    CCfgReader store;
    // The setters return the value they replace, so a caller can put it back later.
    EXPECT_EQ(0, store.SetReadOnly(1));
    EXPECT_EQ(1, store.SetReadOnly(0));
    EXPECT_EQ(0, store.SetRegistryType(257));
    EXPECT_EQ(257, store.SetRegistryType(0));
    EXPECT_EQ(5000, store.SetTimeout(100));
    EXPECT_EQ(100, store.Get_m_Timeout());
    EXPECT_EQ(&store.GetDataArray(), &store.Get_m_Data());
    // An empty string gives a null pointer; otherwise the result is the string's own buffer, not a
    // copy, and is valid no longer than the string is left unchanged.
    EXPECT_EQ(nullptr, CCfgReader::Str(L""));
    const std::wstring t = L"abc";
    EXPECT_EQ(t.c_str(), CCfgReader::Str(t));

    LoadLines(store, {L"[B]", L"[A]"});
    CStringArray* keys = nullptr;
    EXPECT_EQ(1, store.GetSortedKeyArray(keys));
    // The caller gets the store's own list of section names, in sort order, so a change to it is a
    // change to the index.
    ASSERT_EQ(&store.Get_m_KeyStrings(), keys);
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"B"}), keys->Items());
}

TEST(CfgReader, DeleteDestroysCentralAndKeepsThePath)
{
    // Static because a local class cannot use the automatic variables of its function.
    static int destroyed = 0;
    struct Counted : CCfgReader {
        // Stores are destroyed through a CCfgReader pointer, so the count rises only because the
        // base destructor is virtual.
        ~Counted() override { ++destroyed; }
    };
    // The static outlives one run of the test and would carry its count into a repeated one.
    destroyed = 0;
    CCfgReader store;
    store.Get_m_File() = L"C:\\x\\y.ini";
    auto* central = new Counted;
    // Makes a chain of two, to show that destroying the first store takes the second with it.
    central->SetCentral(new Counted);
    store.SetCentral(central);
    store.SetCentral(central);  // the same store again stays alive
    EXPECT_EQ(0, destroyed);
    store.Delete();
    EXPECT_EQ(2, destroyed);
    EXPECT_EQ(nullptr, store.Get_m_Central());
    EXPECT_EQ(L"C:\\x\\y.ini", store.Get_m_File());
    EXPECT_EQ(0, store.IsInit());

    auto* kept = new Counted;
    store.SetCentral(kept);
    // The 0 leaves ownership with the caller, who therefore deletes the store below.
    store.SetCentral(nullptr, 0);  // let go, not destroyed
    EXPECT_EQ(2, destroyed);
    delete kept;
}

TEST(CfgReader, FileRouteWithoutFileOrFolder)
{
    test::TempDir dir;
    struct Case {
        std::wstring path;
        int init;
    };
    // A bare file name or an empty path leaves the store uninitialised. A full path gives an
    // initialised but empty store even when the file or its folder does not exist.
    const Case cases[] = {
        {L"config.ini", 0},
        {dir.File(L"missing.cfg"), 1},
        {dir.File(L"no\\such\\folder.cfg"), 1},
        {L"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CCfgReader store(c.path.c_str(), 0);
        EXPECT_EQ(c.init, store.IsInit());
        EXPECT_EQ(0, store.Get_m_IsRegistry());
        EXPECT_EQ(0, store.Get_m_Data().GetSize());
    }
}

TEST(CfgReader, OrdnerIniStoreIsMarkedForPathVariables)
{
    struct Case {
        const wchar_t* path;
        int hasVarPath;
    };
    // The file name is compared without regard to case, but a path without a folder is not marked
    // even when the name fits.
    for (const Case& c : {Case{L"C:\\Users\\u\\AppData\\Roaming\\Vekto\\ORDNER.INI", 1}, Case{L"C:\\x\\other.ini", 0},
                          Case{L"Ordner.ini", 0}}) {
        SCOPED_TRACE(c.path);
        CCfgReader store(c.path, 0);
        LoadLines(store, {L"[S]", L"k=v"});
        store.Get_m_File() = c.path;
        // The lookup comes before the flag is read; after it, the flag no longer has its initial
        // -1.
        EXPECT_EQ(L"v", Value(store, L"S", L"k"));
        EXPECT_EQ(c.hasVarPath, store.Get_m_HasVarPath());
    }
}

// The store reaches path variables only through the resolver it was handed; without one, a path
// keeps its variables and a folder list value is left as it stands.
TEST(CfgReader, PathVariablesGoThroughTheResolverHandedToTheStore)
{
    // The resolver is shared by the whole program, so the installed one is kept here and put back
    // by the destructor below, also when a failed ASSERT leaves the test early.
    const PathResolver installed = GetPathResolver();
    ASSERT_NE(nullptr, installed);  // the product's table registers itself when the module loads
    struct Restore {
        PathResolver r;
        ~Restore() { SetPathResolver(r); }
    } restore{installed};

    // Marks its two outputs differently, so that the checks can tell which of them a caller
    // received.
    SetPathResolver([](std::wstring& portable, std::wstring& expanded, const wchar_t* text, int) {
        expanded = L"expanded:" + std::wstring(text);
        portable = L"portable:" + std::wstring(text);
        return 1;
    });
    std::wstring portable, expanded;
    EXPECT_EQ(1, CCfgReader::GetPathWithoutVars(portable, expanded, L"%X%\\a", 0));
    EXPECT_EQ(L"expanded:%X%\\a", expanded);
    // This file name marks the store for path variables, so its values pass through the resolver.
    CCfgReader store(L"C:\\x\\Ordner.ini", 0);
    LoadLines(store, {L"[S]", L"k=%X%"});
    store.Get_m_File() = L"C:\\x\\Ordner.ini";
    EXPECT_EQ(L"expanded:%X%", Value(store, L"S", L"k"));

    SetPathResolver(nullptr);
    portable = L"untouched";
    // Without a resolver the call still succeeds: the expanded text is the input unchanged, and
    // the portable one is not written.
    EXPECT_EQ(1, CCfgReader::GetPathWithoutVars(portable, expanded, L"%X%\\a", 0));
    EXPECT_EQ(L"%X%\\a", expanded);
    EXPECT_EQ(L"untouched", portable);
    // The same store gave the expanded value before, so the resolver is asked at each lookup and
    // its answer is not kept in the store.
    EXPECT_EQ(L"%X%", Value(store, L"S", L"k"));
}

}  // namespace
}  // namespace vek

namespace vek {
namespace {

// Callers may extend the index through the member references; lookups still answer from it.
TEST(CfgReader, IndexExtendedByACallerIsStillSearched)
{
    CCfgReader store;
    test::LoadLines(store, {L"[S]", L"b=1"});
    // The new line has number 2, behind "[S]" and "b=1", and that number goes into both position
    // lists below. All three lists must grow together, and "zz" at the end keeps the key list
    // sorted.
    store.Get_m_Data().Add(L"zz=2");
    store.Get_m_VariablesStringArrays()[0]->Add(L"zz");
    store.Get_m_VariablesSortedIndexArrays()[0]->Add(2);
    store.Get_m_VariablesIndexArrays()[0]->Add(2);
    EXPECT_EQ(L"2", test::Value(store, L"S", L"ZZ"));
    EXPECT_EQ(L"1", test::Value(store, L"S", L"b"));
    // Adding a key inserts a line and can move others, so the position entered by hand has to be
    // corrected as well; "zz" still reading "2" below shows that it was.
    EXPECT_EQ(1, store.SetValue(L"S", L"a", L"0"));
    EXPECT_TRUE(test::IndexIsConsistent(store));
    EXPECT_EQ(L"0", test::Value(store, L"S", L"a"));
    EXPECT_EQ(L"2", test::Value(store, L"S", L"zz"));
}

// A caller that extends only one of a section's lists leaves them of different lengths; a new key
// then goes into each list at the position that list has, never past its end.
TEST(CfgReader, ListsOfDifferentLengthsTakeANewKeyWithinEach)
{
    CCfgReader store;
    test::LoadLines(store, {L"[S]", L"b=1"});
    // The key list now has two entries and the position lists one.
    store.Get_m_VariablesStringArrays()[0]->Add(L"zz");
    // "zzz" sorts behind "zz", at position 2 of the key list, which would lie past the end of the
    // one-entry position lists.
    EXPECT_EQ(1, store.SetValue(L"S", L"zzz", L"v"));
    EXPECT_EQ(3, store.Get_m_VariablesStringArrays()[0]->GetSize());
    EXPECT_EQ(2, store.Get_m_VariablesSortedIndexArrays()[0]->GetSize());
    EXPECT_EQ(2, store.Get_m_VariablesIndexArrays()[0]->GetSize());
    // The line of a new key goes directly below the section's header, above "b=1".
    EXPECT_EQ(L"zzz=v", store.Get_m_Data()[1]);
}

// A registry store's line "a=b=v" would read back as key "a": a key holding "=" is refused, and
// the store stays as it was.
TEST(CfgReader, AKeyHoldingAnEqualsSignIsRefusedByARegistryStore)
{
    CCfgReader store;
    test::LoadLines(store, {L"[S]", L"b=1"});
    // The path makes this a registry store; it is set after loading, so the lines come from the
    // test and not from the registry.
    store.Get_m_File() = L"HKEY_CURRENT_USER\\Software\\VekTest";
    EXPECT_EQ(0, store.SetValue(L"S", L"a=b", L"v"));
    EXPECT_EQ(std::vector<std::wstring>({L"[S]", L"b=1"}), store.Get_m_Data().Items());
    // A refused write must not mark the store as changed either.
    EXPECT_EQ(0, store.Get_m_HasChanged());
}

// Callers rename sections and keys in place through the member references; lookups answer
// from the lists as they are now, not from what was cached before.
TEST(CfgReader, LookupsFollowRenamesThroughTheReferences)
{
    CCfgReader store;
    LoadLines(store, {L"[S]", L"Alpha=1", L"Empty=2", L"Zulu=3", L"[T]", L"x=4"});
    // Looks up once before the renames, so that anything the store remembers from a search holds
    // the old names.
    ASSERT_EQ(L"2", Value(store, L"S", L"Empty"));
    (*store.Get_m_VariablesStringArrays()[0])[1] = L"Ember";
    (*store.Get_m_VariablesStringArrays()[0])[2].back() = L'n';  // "Zulu" -> "Zuln", same length
    // The new names keep both lists in sort order, so the bisection can still reach them.
    store.Get_m_KeyStrings()[1] = L"U";
    struct Case {
        const wchar_t *section, *key;
        int result;
        const wchar_t* value;
    };
    // The data lines still read "Empty=2" and "Zulu=3": the key list decides whether a name is
    // found, and the line supplies the value alone. "T" misses as a section and so gives an empty
    // text, while the old key names leave "<unset>".
    const Case cases[] = {
        {L"S", L"Ember", 1, L"2"}, {L"S", L"Empty", 0, L"<unset>"}, {L"S", L"Zuln", 1, L"3"},
        {L"S", L"Zulu", 0, L"<unset>"}, {L"S", L"alpha", 1, L"1"}, {L"U", L"x", 1, L"4"}, {L"T", L"x", 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << " " << c.key);
        int result = -1;
        EXPECT_EQ(c.value, Value(store, c.section, c.key, &result));
        EXPECT_EQ(c.result, result);
    }
}

// References taken before the lines were indexed again still reach the lists lookups search.
TEST(CfgReader, RenamesThroughReferencesHeldAcrossARebuild)
{
    CCfgReader store;
    // Taken while the store is still empty; loading must refill these same arrays rather than
    // replace them.
    auto& sections = store.Get_m_KeyStrings();
    auto& lists = store.Get_m_VariablesStringArrays();
    LoadLines(store, {L"[S]", L"Empty=2"});
    ASSERT_EQ(L"2", Value(store, L"S", L"Empty"));
    (*lists[0])[0] = L"Ember";
    sections[0] = L"T";
    // Finds the entry by both new names at once, which fails if either reference led to a list
    // that lookups no longer use.
    EXPECT_EQ(L"2", Value(store, L"T", L"ember"));
    int result = -1;
    Value(store, L"T", L"Empty", &result);
    EXPECT_EQ(0, result);
    Value(store, L"S", L"Ember", &result);
    EXPECT_EQ(0, result);
}

// The answer a lookup must give: the bisection of the sorted-array search over the lists as a
// caller left them (sorted or not), then the line the position array names.
int LookupByTheLists(CCfgReader& s, const std::wstring& section, const std::wstring& key, std::wstring& out)
{
    // In an unsorted list a bisection can miss a name that is there. The store has to miss it too,
    // so this search is the measure and not a scan of the whole list.
    int i = 0, j = 0;
    if (!FindSortedString(section, s.Get_m_KeyStrings(), i) ||
        !FindSortedString(key, *s.Get_m_VariablesStringArrays()[i], j))
        return 0;
    std::wstring_view k, v;
    // The position list is read at the same index as the key list, so the two must have been
    // extended together.
    if (!SplitEntry(s.Get_m_Data()[static_cast<int>((*s.Get_m_VariablesSortedIndexArrays()[i])[j])], k, v))
        return 0;
    out = v;
    return 1;
}

TEST(CfgReader, LookupsAfterRandomChangesThroughTheReferences)
{
    std::mt19937 rng(1218);
    // Holds names that differ in an umlaut and its spelled-out form, and others that share their
    // first letters, so that near matches are frequent. No name contains "=", which would split
    // its line elsewhere.
    const std::wstring names[] = {L"a", L"B", L"\u00e4", L"ae", L"Ember", L"Empty", L"k1", L"K2", L"z", L"\u00df"};
    const auto pick = [&] { return names[rng() % std::size(names)]; };
    CCfgReader store;
    LoadLines(store, {L"[a]", L"a=1", L"B=2", L"Empty=3", L"k1=4", L"[Ember]", L"z=5", L"ae=6", L"[K2]", L"K2=7"});
    // The changes add up over the steps, so the lists drift further from sort order, and lookups
    // in between give the store occasion to remember what the next step changes.
    for (int step = 0; step < 400; ++step) {
        // One change through a reference: rename a section or a key (the lists may end up unsorted),
        // or add a key at the end.
        auto& sections = store.Get_m_KeyStrings();
        auto& lists = store.Get_m_VariablesStringArrays();
        const int i = static_cast<int>(rng() % static_cast<unsigned>(sections.GetSize()));
        // One draw in four renames a section, one adds a key, and the other two rename a key.
        switch (rng() % 4) {
        case 0: sections[i] = pick(); break;
        case 3: {
            const std::wstring key = pick();
            // The step number makes the value unique, so an answer taken from the wrong line is
            // noticed even when the key is the same.
            store.Get_m_Data().Add(key + L"=n" + std::to_wstring(step));
            lists[i]->Add(key);
            // The line was just added at the end, so its number is the size less one; it goes into
            // both position lists to keep them parallel to the keys.
            store.Get_m_VariablesSortedIndexArrays()[i]->Add(static_cast<std::uint32_t>(store.Get_m_Data().GetSize() - 1));
            store.Get_m_VariablesIndexArrays()[i]->Add(static_cast<std::uint32_t>(store.Get_m_Data().GetSize() - 1));
            break;
        }
        default:
            // An empty list would make the remainder below a division by zero.
            if (lists[i]->GetSize() > 0)
                (*lists[i])[static_cast<int>(rng() % static_cast<unsigned>(lists[i]->GetSize()))] = pick();
        }
        for (int probe = 0; probe < 8; ++probe) {
            const std::wstring section = pick(), key = pick();
            SCOPED_TRACE(testing::Message() << "step " << step << " probe " << probe);
            std::wstring want, got;
            const int expected = LookupByTheLists(store, section, key, want);
            // Hit or miss must agree as well, so a name the bisection cannot reach must not be
            // found by the store either.
            ASSERT_EQ(expected, store.GetValue(got, section.c_str(), key.c_str()));
            // After a miss the texts are not comparable: want stays empty, while what GetValue
            // leaves in its output depends on the kind of miss.
            if (expected == 1) {
                ASSERT_EQ(want, got);
            }
        }
    }
}

}  // namespace
}  // namespace vek

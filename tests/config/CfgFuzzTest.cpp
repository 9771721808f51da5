// Mutated and random texts through the parser, the index, the export converter and the file
// decoder; after every write the index must still describe the lines. Random files saved and
// loaded again must hold what the store held, their untouched lines byte for byte. A fixed seed
// keeps it repeatable; VEK_FUZZ_ITERATIONS sets a longer run by hand.
#include "config/CfgReader.h"
#include "config/CfgText.h"

#include "platform/Handle.h"
#include "platform/SortKey.h"
#include "platform/TextFile.h"
#include "tests/config/CfgTestSupport.h"
#include "tests/support/FileHolder.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <tuple>

namespace vek {
namespace {

int Iterations(int normal)
{
    const char* env = std::getenv("VEK_FUZZ_ITERATIONS");
    return env != nullptr ? std::atoi(env) : normal;
}

const wchar_t* const kPieces[] = {
    L"[", L"]", L"=", L"\r\n", L"\r", L"\n", L" ", L"\t", L";", L"/", L":", L"SimpleList=True", L"SimpleList=1",
    L"[S]", L"[ s ]", L"k=v", L"K = V ", L"REGEDIT4", L"\"a\"=hex(2):43,3a,5c,00", L"\\", L"hex(2):", L"ff,",
    L"\u00e4", L"\u00df", L"ss", L"_Null", L"\0", L"\xD800", L"\xDFFF", L"\xFFFF", L"x", L"0",
};

std::wstring RandomText(std::mt19937& rng)
{
    std::wstring s;
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
        if (rng() % 5 == 0)
            s += static_cast<wchar_t>(rng() % 0x10000);
        else
            s += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
    }
    if (rng() % 4 == 0)
        s = L"REGEDIT4\r\n" + s;
    return s;
}

// JoinLines' text: the lines with outer empty ones dropped and runs of empty ones folded, CR LF after
// each, so that splitting it again gives those lines, trimmed as a read trims them (a value set with
// outer blanks keeps them in its line), and the empty one after the last line end.
void ExpectJoinedAsWritten(const CStringArray& lines)
{
    std::vector<std::wstring> expected;
    for (const std::wstring& l : lines.Items()) {
        if (l.empty() && (expected.empty() || expected.back().empty()))
            continue;
        expected.push_back(l);
    }
    if (!expected.empty() && expected.back().empty())
        expected.pop_back();
    std::wstring joined = L"untouched";
    const int length = CCfgReader::JoinLines(lines, joined);
    if (expected.empty()) {
        EXPECT_EQ(0, length);
        EXPECT_EQ(L"untouched", joined) << "nothing to write leaves the text as it was";
        return;
    }
    ASSERT_GT(length, 0);
    EXPECT_EQ(static_cast<std::size_t>(length), joined.size());
    EXPECT_TRUE(joined.ends_with(L"\r\n")) << testing::PrintToString(joined);
    std::vector<std::wstring> again;
    SplitTextLines(joined, again);
    for (std::wstring& l : expected)
        l = std::wstring(TrimLine(l));
    expected.emplace_back();
    EXPECT_EQ(expected, again) << testing::PrintToString(joined);
}

TEST(CfgFuzz, ParseIndexAndWriteKeepTheInvariants)
{
    std::mt19937 rng(1218);
    const int iterations = Iterations(3000);
    for (int i = 0; i < iterations; ++i) {
        std::wstring text = RandomText(rng);
        SCOPED_TRACE(testing::Message() << "iteration " << i << ": " << testing::PrintToString(text));
        CCfgReader::ConvertRegedit4(text);
        CCfgReader store;
        store.Get_m_IsInit() = 1;
        store.ParseText(text.c_str());
        ASSERT_TRUE(test::IndexIsConsistent(store));
        for (int w = 0; w < 4; ++w) {
            const std::wstring s = RandomText(rng).substr(0, 6), k = RandomText(rng).substr(0, 6),
                               v = RandomText(rng).substr(0, 8);
            const int set = store.SetValue(s.c_str(), k.c_str(), v.c_str());
            ASSERT_TRUE(test::IndexIsConsistent(store)) << "after SetValue " << testing::PrintToString(s) << " "
                                                        << testing::PrintToString(k);
            // What was set reads back, trimmed as every value is (a comment key is a line, not an entry).
            const std::wstring_view key(k.c_str());
            if (set == 1 && !key.starts_with(L";;") && !key.starts_with(L"//")) {
                std::wstring got = L"untouched";
                EXPECT_EQ(1, store.GetValue(got, s.c_str(), k.c_str()))
                    << "set " << testing::PrintToString(s) << " " << testing::PrintToString(k);
                EXPECT_EQ(std::wstring(TrimLine(v.c_str())), got)
                    << "set " << testing::PrintToString(s) << " " << testing::PrintToString(k);
            }
            std::wstring name;
            for (int n = 0; store.GetSectionName(name, n) && n < 100; ++n) {
            }
        }
        ExpectJoinedAsWritten(store.Get_m_Data());
    }
}

TEST(CfgFuzz, DecodingRandomBytesStaysInsideTheBuffer)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"bytes.bin");
    std::mt19937 rng(77);
    const char* marks[] = {"", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF", "<?xml"};
    const int iterations = Iterations(3000) / 3;
    for (int i = 0; i < iterations; ++i) {
        std::string bytes = marks[rng() % 5];
        const int n = static_cast<int>(rng() % 64);
        for (int b = 0; b < n; ++b)
            bytes += static_cast<char>(rng() % 256);
        test::WriteBytes(path, bytes);
        CKernelHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        std::vector<wchar_t> buf(bytes.size() + 4, 0xBDBD);
        DWORD chars = 0;
        TextFileType::Type type = TextFileType::None;
        ReadTextFile(f.Get(), buf.data(), static_cast<DWORD>(bytes.size()), &chars, &type);
        ASSERT_LE(chars, bytes.size());
        // A request for no bytes writes one terminator, nothing else.
        for (std::size_t k = bytes.empty() ? 1 : bytes.size(); k < buf.size(); ++k)
            ASSERT_EQ(wchar_t(0xBDBD), buf[k]) << "iteration " << i << ", type " << type << ", " << chars
                                                << " characters from " << testing::PrintToString(bytes);
    }
}

// Every section's entries in file order, the store's own only.
std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> Entries(CCfgReader& store)
{
    std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> all;
    std::wstring name;
    for (int n = 0; store.GetSectionName(name, n); ++n) {
        CStringArray keys, values;
        store.GetSection(keys, values, name.c_str(), 0);
        for (int i = 0; i < keys.GetSize(); ++i)
            all.emplace_back(name, keys[i], values[i]);
    }
    return all;
}

// Units of one encoding: a byte, or a UTF-16 code unit as two bytes.
struct Units {
    TextFileType::Type type;
    std::size_t width;  // bytes per unit
    bool big;
    std::string Unit(unsigned u) const
    {
        if (width == 1)
            return std::string(1, static_cast<char>(u));
        const char a = static_cast<char>(u >> 8), b = static_cast<char>(u & 0xFF);
        return big ? std::string{a, b} : std::string{b, a};
    }
    std::string Ascii(const std::string& s) const
    {
        std::string out;
        for (char c : s)
            out += Unit(static_cast<unsigned char>(c));
        return out;
    }
};

// A line's content: random units that are no line end, zero or outer blank.
std::string RandomContent(std::mt19937& rng, const Units& u, int maxUnits)
{
    std::string out;
    const int n = static_cast<int>(rng() % static_cast<unsigned>(maxUnits + 1));
    for (int i = 0; i < n; ++i) {
        unsigned c = 0;
        const unsigned pick = rng() % 4;
        if (u.width == 2)
            c = pick == 0 ? rng() % 0x10000 : pick == 1 ? 0x20 + rng() % 0x5F : 0xA0 + rng() % 0x300;
        else
            c = pick == 0 ? 0x20 + rng() % 0x5F : 0x80 + rng() % 0x80;
        if (c == '\r' || c == '\n' || c == 0 || c == ' ' || c == '\t')
            c = 'q';
        out += u.Unit(c);
    }
    return out;
}

TEST(CfgFuzz, SavedFilesLoadAgainAsTheyWereAndKeepUntouchedLines)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"fuzz.ini");
    std::mt19937 rng(2024);
    const Units encodings[] = {
        {TextFileType::Ansi, 1, false},   {TextFileType::Utf8Bom, 1, false}, {TextFileType::Utf16LE, 2, false},
        {TextFileType::Utf16BE, 2, true}, {TextFileType::Utf8Xml, 1, false},
    };
    const int iterations = Iterations(3000) / 10;
    for (int i = 0; i < iterations; ++i) {
        const Units& u = encodings[rng() % 5];
        const bool regedit = u.type == TextFileType::Ansi && rng() % 3 == 0;
        // The file's lines as bytes of its encoding, without line ends.
        std::vector<std::string> lines;
        if (u.type == TextFileType::Utf8Xml)
            lines.push_back(u.Ascii("<?xml version=\"1.0\"?>"));
        if (regedit)
            lines.push_back(u.Ascii("REGEDIT4"));
        const int count = static_cast<int>(rng() % 12);
        for (int l = 0; l < count; ++l) {
            switch (rng() % 6) {
            case 0: lines.push_back(u.Ascii("[S" + std::to_string(rng() % 4) + "]")); break;
            case 1: lines.push_back(std::string()); break;
            case 2: lines.push_back(u.Ascii(";") + RandomContent(rng, u, 6)); break;
            default: {
                // Appended, not "k" + a temporary: gcc 12 reads that insert as an overlapping copy (-Wrestrict).
                std::string key = "k";
                key += std::to_string(rng() % 5);
                key += '=';
                lines.push_back(u.Ascii(key) + RandomContent(rng, u, 10));
                break;
            }
            }
        }
        const std::string mark = u.type == TextFileType::Utf8Bom   ? "\xEF\xBB\xBF"
                                 : u.type == TextFileType::Utf16LE ? "\xFF\xFE"
                                 : u.type == TextFileType::Utf16BE ? "\xFE\xFF"
                                                                   : "";
        const std::string crlf = u.Ascii("\r\n");
        std::string bytes = mark;
        for (const std::string& l : lines)
            bytes += l + crlf;
        test::WriteBytes(path, bytes);
        SCOPED_TRACE(testing::Message() << "iteration " << i << ", type " << u.type << ": "
                                        << testing::PrintToString(bytes));

        std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> held;
        std::wstring heldText;
        std::vector<std::wstring> heldTrimmed;
        std::set<std::wstring> touched;  // keys set somewhere
        {
            CCfgReader store(path.c_str(), 0);
            ASSERT_EQ(1, store.IsInit());
            ASSERT_EQ(u.type, store.Get_m_FileType());
            const int writes = static_cast<int>(rng() % 4);
            for (int w = 0; w < writes; ++w) {
                const std::wstring s = L"S" + std::to_wstring(rng() % 5);
                const std::wstring k = (rng() % 2 ? L"k" : L"n") + std::to_wstring(rng() % 5);
                // Characters every encoding holds (a code page writes others as its default character).
                static constexpr std::wstring_view kAlphabet = L" =[];\\\"ax:/#";
                std::wstring v;
                for (int c = static_cast<int>(rng() % 8); c > 0; --c)
                    v += kAlphabet[rng() % kAlphabet.size()];
                if (u.width == 2 || u.type != TextFileType::Ansi)
                    v += static_cast<wchar_t>(0xA0 + rng() % 0x2000);
                if (rng() % 3 == 0)
                    v += L"\\";  // a value ending in a backslash, as folder values do
                if (store.SetValue(s.c_str(), k.c_str(), v.c_str()))
                    touched.insert(k);
            }
            const int saved = store.Save();
            CCfgReader::JoinLines(store.Get_m_Data(), heldText);
            for (const std::wstring& l : store.Get_m_Data())
                heldTrimmed.emplace_back(TrimLine(l));
            held = Entries(store);
            // Only a zero character, which a value cannot hold, keeps a file store from being saved.
            ASSERT_EQ(1, saved) << testing::PrintToString(heldText);
        }
        CCfgReader again(path.c_str(), 0);
        ASSERT_EQ(1, again.IsInit());
        EXPECT_EQ(held, Entries(again)) << "saved: " << testing::PrintToString(test::ReadBytes(path));
        if (!regedit) {
            // Blanks that end a written value are no part of it when it is read.
            const auto trimmed = [](CCfgReader& store) {
                std::vector<std::wstring> lines;
                for (const std::wstring& l : store.Get_m_Data())
                    lines.emplace_back(TrimLine(l));
                return lines;
            };
            std::vector<std::wstring> heldLines = trimmed(again);
            std::wstring text, expected;
            JoinTextLines(heldLines, text);
            JoinTextLines(heldTrimmed, expected);
            EXPECT_EQ(expected, text);
        }
        if (heldText.empty()) {
            EXPECT_EQ(bytes, test::ReadBytes(path)) << "a store without content writes nothing";
            continue;
        }

        // Every line no write touched is in the saved file as it was, in its order.
        const std::string out = test::ReadBytes(path);
        ASSERT_EQ(mark, out.substr(0, mark.size()));
        std::vector<std::string> outLines;
        for (std::size_t at = mark.size(); at < out.size();) {
            std::size_t end = at;
            while (end < out.size() && out.compare(end, crlf.size(), crlf) != 0)
                end += u.width;
            outLines.push_back(out.substr(at, end - at));
            at = end + crlf.size();
        }
        std::size_t next = 0;
        for (const std::string& l : lines) {
            // An export's comments are not part of the store it becomes.
            if (l.empty() || (regedit && l[0] == ';'))
                continue;
            bool isTouched = false;
            for (const std::wstring& k : touched)
                isTouched = isTouched || l.starts_with(u.Ascii(test::WideToUtf8(k) + "="));
            if (isTouched)
                continue;
            while (next < outLines.size() && outLines[next] != l)
                ++next;
            ASSERT_LT(next, outLines.size()) << "a line was lost or changed: " << testing::PrintToString(l);
            ++next;
        }
    }
}

// Random merges under the system's own comparison: a store loads a file, changes some of it (sets,
// sets of the value it holds, deletes of values and sections), another program meanwhile rewrites
// the file (values, the case of names in letters the system folds, "ß" for "ss", indentation, line
// ends, its encoding, new entries and sections, deleted entries), and the store saves. A reload must
// give each name the store changed as the store held it and every other one as the other program
// left it, read by the store's own lookups. VEK_FUZZ_SECONDS runs it for that long instead.
TEST(CfgFuzz, MergesIntoAnotherProgramsRewriteKeepWhatEachHeld)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"merge.ini"), side = dir.File(L"side.ini");
    const wchar_t* const sections[] = {L"A", L"a", L"\u00c4rger", L"\u00e4RGER", L"Stra\u00dfe", L"STRASSE", L"B", L"\u00ff"};
    const wchar_t* const keys[] = {L"k", L"K", L"\u00df", L"ss", L"\u00e9", L"\u00c9", L"x", L"\u0178"};
    const wchar_t* const values[] = {L"1", L"2", L"v", L"\u00e9", L"", L"a b", L"\u00c4\u00df"};
    const TextFileType::Type types[] = {TextFileType::Ansi, TextFileType::Utf16LE, TextFileType::Utf8Bom};
    std::mt19937 rng(30);
    const auto pick = [&](const auto& pool) { return pool[rng() % std::size(pool)]; };
    // Another spelling of a name that the system's comparison finds equal.
    const auto recase = [](std::wstring_view name) {
        std::wstring out;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const wchar_t c = name[i];
            if (c == 0xDF)
                out += L"SS";
            else if ((c == L's' || c == L'S') && i + 1 < name.size() && (name[i + 1] == L's' || name[i + 1] == L'S'))
                out += wchar_t(0xDF), ++i;
            else if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
                out += static_cast<wchar_t>(c - 32);
            else if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
                out += static_cast<wchar_t>(c + 32);
            else if (c == 0xFF || c == 0x178)
                out += static_cast<wchar_t>(c == 0xFF ? 0x178 : 0xFF);
            else
                out += c;
        }
        return out;
    };
    const auto encode = [](const std::wstring& text, TextFileType::Type type) {
        std::string bytes;
        EXPECT_TRUE(EncodeText(text, type, bytes));
        return bytes;
    };
    const char* seconds = std::getenv("VEK_FUZZ_SECONDS");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds != nullptr ? std::atoi(seconds) : 0);
    long merges = 0, refused = 0;
    for (int i = 0; seconds != nullptr ? std::chrono::steady_clock::now() < until : i < Iterations(150); ++i) {
        std::vector<std::wstring> loaded;
        for (int n = static_cast<int>(rng() % 14); n > 0; --n) {
            switch (rng() % 6) {
            case 0: loaded.push_back(L"[" + std::wstring(pick(sections)) + L"]"); break;
            case 1:
            case 2: loaded.push_back(std::wstring(pick(keys)) + L"=" + pick(values)); break;
            case 3: loaded.push_back(L";c"); break;
            case 4: loaded.emplace_back(); break;
            default: loaded.push_back(L"t"); break;
            }
        }
        std::wstring loadedText;
        for (const std::wstring& l : loaded)
            loadedText += l + L"\r\n";
        test::WriteBytes(path, encode(loadedText, pick(types)));
        SCOPED_TRACE(testing::Message() << "iteration " << i << ": " << testing::PrintToString(loadedText));

        // The store's reads of every name, the store's lines of them, and the names it set again.
        using Name = std::pair<std::wstring, std::wstring>;
        std::vector<Name> names;
        for (const wchar_t* s : sections)
            for (const wchar_t* k : keys)
                names.emplace_back(s, k);
        names.emplace_back(L"N", L"k");
        const auto read = [&](CCfgReader& store) {
            std::vector<std::optional<std::wstring>> got;
            for (const auto& [s, k] : names) {
                std::wstring v;
                got.push_back(store.GetValue(v, s.c_str(), k.c_str()) == 1 ? std::optional<std::wstring>(v) : std::nullopt);
            }
            return got;
        };
        // The key of an entry as the store holds it (with its value: its line), for each name.
        const auto lines = [&](CCfgReader& store) {
            std::vector<std::optional<std::wstring>> got;
            for (const auto& [s, k] : names) {
                CStringArray ks, vs;
                store.GetSection(ks, vs, s.c_str(), 0);
                std::optional<std::wstring> line;
                for (int j = 0; j < ks.GetSize() && !line; ++j)
                    if (MakeSortKey(ks[j]) == MakeSortKey(k))
                        line = ks[j] + L"=" + vs[j];
                got.push_back(line);
            }
            return got;
        };
        std::vector<std::optional<std::wstring>> was, is, mineLines, wasLines;
        std::set<Name> setAgain;
        bool wide = false;
        std::string other;
        {
            CCfgReader store(path.c_str(), 0);
            ASSERT_EQ(1, store.IsInit());
            was = read(store);
            wasLines = lines(store);
            for (int n = static_cast<int>(rng() % 5); n > 0; --n) {
                const wchar_t* s = pick(sections);
                const wchar_t* k = pick(keys);
                std::wstring v = pick(values), current;
                switch (rng() % 5) {
                case 0:
                    if (rng() % 4 == 0)
                        v = L"\u4e2d";  // no code page of the tests holds it: an ANSI store refuses it
                    [[fallthrough]];
                case 1:
                    if (store.GetValue(current, s, k) == 1) {
                        if (rng() % 2 == 0)
                            v = current;
                        if (v == current)
                            for (const Name& name : names)
                                if (MakeSortKey(name.first) == MakeSortKey(s) && MakeSortKey(name.second) == MakeSortKey(k))
                                    setAgain.insert(name);
                    }
                    if (store.SetValue(s, k, v.c_str()) == 1)
                        wide = wide || v == L"\u4e2d";
                    else
                        EXPECT_TRUE(v == L"\u4e2d" && store.Get_m_FileType() == TextFileType::Ansi);
                    break;
                case 2: EXPECT_LE(0, store.DeleteValue(s, k)); break;
                default: EXPECT_LE(0, store.DeleteSection(s)); break;
                }
            }
            is = read(store);
            mineLines = lines(store);

            // The other program's file, in an encoding of its own.
            std::wstring file;
            int fresh = 0;
            const auto end = [&] { file += rng() % 8 == 0 ? L"\r" : L"\r\n"; };
            for (const std::wstring& l : loaded) {
                const unsigned edit = rng() % 7;
                const std::size_t eq = l.find(L'=');
                const bool entry = !l.empty() && l[0] != L'[' && l[0] != L';' && eq != std::wstring::npos;
                std::wstring line = l;
                if (edit == 1 && entry)
                    line = l.substr(0, eq + 1) + pick(values);
                else if (edit == 2 && entry)
                    line = recase(l.substr(0, eq)) + l.substr(eq);
                else if (edit == 2 && !l.empty() && l[0] == L'[')
                    line = L"[" + recase(l.substr(1, l.size() - 2)) + L"]";
                else if (edit == 3 && entry)
                    continue;
                else if (edit == 4)
                    line = L" \t" + line + L" ";
                file += line;
                end();
                if (edit == 5 && (l.empty() || l[0] != L';')) {
                    file += L"n" + std::to_wstring(fresh++) + L"=o";
                    end();
                }
            }
            if (rng() % 4 == 0) {
                file += L"[N]\r\nk=o";
                end();
            }
            const TextFileType::Type otherType = pick(types);
            other = encode(file, otherType);
            test::WriteBytes(path, other);
            const int saved = store.Save();
            if (saved == 0) {
                // Only a character the other program's encoding cannot hold refuses the save.
                EXPECT_TRUE(wide && otherType == TextFileType::Ansi);
                EXPECT_EQ(static_cast<unsigned long>(ERROR_NO_UNICODE_TRANSLATION), store.GetSaveError());
                EXPECT_EQ(other, test::ReadBytes(path));
                ++refused;
                store.Delete();
                continue;
            }
        }
        ++merges;
        test::WriteBytes(side, other);
        CCfgReader theirs(side.c_str(), 0), merged(path.c_str(), 0);
        ASSERT_EQ(1, merged.IsInit());
        const std::vector<std::optional<std::wstring>> their = read(theirs), got = read(merged);
        for (std::size_t n = 0; n < names.size(); ++n) {
            const bool mine = wasLines[n] != mineLines[n] || setAgain.count(names[n]) != 0;
            ASSERT_EQ(mine ? is[n] : their[n], got[n])
                << testing::PrintToString(names[n].first) << " " << testing::PrintToString(names[n].second)
                << (mine ? " (the store's)" : " (the other program's)") << "\nfile: " << testing::PrintToString(other)
                << "\nmerged: " << testing::PrintToString(test::ReadBytes(path));
        }
    }
    if (seconds != nullptr)
        std::printf("merges=%ld refused=%ld divergences=0\n", merges, refused);
    EXPECT_LT(0, merges);
}

}  // namespace
}  // namespace vek

#include "config/CfgChanges.h"
#include "config/CfgIndex.h"
#include "config/CfgReader.h"
#include "config/CfgText.h"
#include "platform/Handle.h"
#include "tests/config/CfgTestSupport.h"
#include "tests/support/FileHolder.h"
#include "tests/support/Process.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <new>
#include <thread>
#include <tuple>

// Allocations can be made to fail: the count of allocations still granted, or -1 for no limit.
namespace {
std::atomic<long> g_allocationsLeft{-1};
}  // namespace

void* operator new(std::size_t n)
{
    if (g_allocationsLeft.load() >= 0 && g_allocationsLeft.fetch_sub(1) == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(n != 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace vek {
namespace {

using test::IndexIsConsistent;
using test::ReadBytes;
using test::Value;
using test::WriteBytes;

std::string Encode(const std::wstring& text, TextFileType::Type type)
{
    std::string bytes;
    EncodeText(text, type, bytes);
    return bytes;
}

std::vector<std::wstring> Lines(CCfgReader& s) { return s.Get_m_Data().Items(); }

TEST(CfgFile, EncodingsRoundTripByteForByte)
{
    test::TempDir dir;
    const std::wstring before = L"[S]\r\nk=v \u00e4\u00df\r\n\r\n[T]\r\nx=1\r\n";
    const std::wstring after = L"[S]\r\nk=w\r\n\r\n[T]\r\nx=1\r\n";
    struct Case {
        TextFileType::Type type;
        std::wstring prefix;  // what makes the encoding recognisable
    };
    const Case cases[] = {
        {TextFileType::Ansi, L""},
        {TextFileType::Utf16LE, L""},
        {TextFileType::Utf16BE, L""},
        {TextFileType::Utf8Bom, L""},
        {TextFileType::Utf8Xml, L"<?xml version=\"1.0\"?>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        const std::wstring path = dir.File(L"cfg.ini");
        const std::string original = Encode(c.prefix + before, c.type);
        WriteBytes(path, original);
        {
            CCfgReader store(path.c_str(), 0);
            ASSERT_EQ(1, store.IsInit());
            EXPECT_EQ(c.type, store.Get_m_FileType());
            EXPECT_EQ(L"v \u00e4\u00df", Value(store, L"S", L"k"));
        }
        EXPECT_EQ(original, ReadBytes(path)) << "an unchanged store wrote its file";
        {
            CCfgReader store(path.c_str(), 0);
            EXPECT_EQ(1, store.SetValue(L"S", L"k", L"w"));
            EXPECT_EQ(1, store.Get_m_HasChanged());
        }
        EXPECT_EQ(Encode(c.prefix + after, c.type), ReadBytes(path));
        EXPECT_EQ(std::vector<std::wstring>{L"cfg.ini"}, test::FilesIn(dir.Path())) << "a temporary file was left";
    }
}

// Bytes that are no text in the file's encoding stay as they were when another line changes.
TEST(CfgFile, UndecodableBytesOfUntouchedLinesAreWrittenBack)
{
    test::TempDir dir;
    const std::string bad = "bad=\xFF\xC3\x28\xE2\x82 x\xED\xA0\x80\r\n";
    const std::pair<std::string, std::string> cases[] = {
        {"\xEF\xBB\xBF", ""},
        {"", "<?xml version=\"1.0\"?>\r\n"},
        {"", ""},  // ANSI
    };
    for (const auto& [mark, head] : cases) {
        SCOPED_TRACE(testing::PrintToString(mark + head));
        const std::wstring path = dir.File(L"bytes.ini");
        WriteBytes(path, mark + head + "[S]\r\nk=v\r\n" + bad);
        {
            CCfgReader store(path.c_str(), 0);
            EXPECT_EQ(1, store.SetValue(L"S", L"k", L"w"));
        }
        EXPECT_EQ(mark + head + "[S]\r\nk=w\r\n" + bad, ReadBytes(path));
    }
}

// An encoding a user sets is what a new file is written in; a file that exists keeps the one it
// has, as a read of it finds it.
TEST(CfgFile, EncodingsAUserSetsAreWritten)
{
    test::TempDir dir;
    for (TextFileType::Type type : {TextFileType::Oem, TextFileType::Utf7, TextFileType::Utf16BE}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        const std::wstring path = dir.File(L"user.ini");
        ::DeleteFileW(path.c_str());
        {
            CCfgReader store(path.c_str(), 0);
            store.Get_m_FileType() = type;
            store.SetValue(L"S", L"k", L"\u00e4+\u00f6");
        }
        EXPECT_EQ(Encode(L"[S]\r\nk=\u00e4+\u00f6\r\n", type), ReadBytes(path));
        WriteBytes(path, "[S]\r\nk=v\r\n");
        {
            CCfgReader store(path.c_str(), 0);
            store.Get_m_FileType() = type;
            store.SetValue(L"S", L"k", L"\u00e4");
        }
        EXPECT_EQ("[S]\r\nk=\xE4\r\n", ReadBytes(path));
    }
}

TEST(CfgFile, LineEndingsAndEmptyLines)
{
    test::TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::wstring> lines;
    };
    const Case cases[] = {
        {"CR LF", "[S]\r\nk=v\r\n", {L"[S]", L"k=v", L""}},
        {"no final line end", "[S]\r\nk=v", {L"[S]", L"k=v"}},
        {"final carriage return", "[S]\r\nk=v\r", {L"[S]", L"k=v"}},
        {"line feeds only", "[S]\nk=v\n", {L"[S]\nk=v"}},
        {"carriage returns only", "[S]\rk=v\rx=1", {L"[S]", L"k=v", L"x=1"}},
        {"blanks and tabs", " \t[S] \r\n\tk = v\t\r\n", {L"[S]", L"k = v", L""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = dir.File(L"e.ini");
        WriteBytes(path, c.bytes);
        CCfgReader store(path.c_str(), 0);
        EXPECT_EQ(c.lines, Lines(store));
    }
    // Line feeds only: one single line, whose entries nobody finds.
    WriteBytes(dir.File(L"lf.ini"), "[S]\nk=v\n");
    CCfgReader lf(dir.File(L"lf.ini").c_str(), 0);
    int result = -1;
    Value(lf, L"S", L"k", &result);
    EXPECT_EQ(0, result);
}

// A save changes the lines the store changed and no other: empty lines, blanks, indentation and
// line ends of the rest stay as the file has them.
TEST(CfgFile, UntouchedLinesKeepTheirBytes)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"f.ini");
    WriteBytes(path, "\r\n\r\n[A]\r\n  a = 1 \r\n\r\n\r\n\r\n[B]\r\n\tb=1\rc=3\r\n\r\n\r\n");
    {
        CCfgReader store(path.c_str(), 0);
        store.SetValue(L"A", L"a", L"2");
    }
    EXPECT_EQ("\r\n\r\n[A]\r\n  a =2\r\n\r\n\r\n\r\n[B]\r\n\tb=1\rc=3\r\n\r\n\r\n", ReadBytes(path));
}

// What the lines do not hold survives a save of another line: the odd last byte of a UTF-16 file,
// and the text after a lone line feed, which the store reads as part of the line before it. That
// line feed is written as the line end of the changed line, so the line reads back as it was set.
TEST(CfgFile, BytesOutsideTheLinesSurviveASave)
{
    test::TempDir dir;
    struct Case {
        const char* what;
        std::string before, after;
        const wchar_t* j;  // the value of j after the save, or null when it has none
    };
    const Case cases[] = {
        {"UTF-16LE, odd last byte", Encode(L"[S]\r\nk=v\r\nx=1\r\n", TextFileType::Utf16LE) + "A",
         Encode(L"[S]\r\nk=w\r\nx=1\r\n", TextFileType::Utf16LE) + "A", nullptr},
        {"UTF-16BE, odd last byte", Encode(L"[S]\r\nk=v\r\nx=1", TextFileType::Utf16BE) + "\x80",
         Encode(L"[S]\r\nk=w\r\nx=1", TextFileType::Utf16BE) + "\x80", nullptr},
        {"lone line feed", "[S]\r\nk=v\nj=2\r\n", "[S]\r\nk=w\r\nj=2\r\n", L"2"},
        {"lone line feed, carriage return only", "[S]\rk=v \n j=2\rx=1", "[S]\rk=w\r j=2\rx=1", L"2"},
        {"lone line feed, no line end", "[S]\r\nk=v\nj=2", "[S]\r\nk=w\r\nj=2", L"2"},
        {"two lone line feeds", "[S]\r\nk=v\nj=2\nm=3\r\nx=1\r\n", "[S]\r\nk=w\r\nj=2\nm=3\r\nx=1\r\n",
         L"2\nm=3"},
        {"line feed before the line", "[S]\r\n\nk=v\r\n", "[S]\r\n\nk=w\r\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = dir.File(L"outside.ini");
        WriteBytes(path, c.before);
        {
            CCfgReader store(path.c_str(), 0);
            ASSERT_EQ(1, store.IsInit());
            EXPECT_EQ(1, store.SetValue(L"S", L"k", L"w"));
            EXPECT_EQ(1, store.Save());
        }
        EXPECT_EQ(c.after, ReadBytes(path));
        CCfgReader again(path.c_str(), 0);
        EXPECT_EQ(L"w", Value(again, L"S", L"k"));
        int found = -1;
        const std::wstring j = Value(again, L"S", L"j", &found);
        EXPECT_EQ(c.j != nullptr ? 1 : 0, found);
        if (c.j != nullptr) {
            EXPECT_EQ(c.j, j);
        }
        // A second save keeps them as well.
        EXPECT_EQ(1, again.SetValue(L"S", L"k", L"v"));
        EXPECT_EQ(1, again.SetValue(L"S", L"k", L"w"));
        EXPECT_EQ(1, again.SetValue(L"S", L"y", L"1"));
        EXPECT_EQ(1, again.Save());
        CCfgReader third(path.c_str(), 0);
        EXPECT_EQ(L"1", Value(third, L"S", L"y"));
        EXPECT_EQ(c.j != nullptr ? 1 : 0, (Value(third, L"S", L"j", &found), found));
        if (c.j == nullptr) {
            EXPECT_EQ(c.after.back(), ReadBytes(path).back()) << "the last byte was lost";
        }
    }
}

// A line the store removes takes with it none of the text after a lone line feed in it.
TEST(CfgFile, ARemovedLineKeepsTheTextAfterALoneLineFeed)
{
    struct Case {
        const wchar_t *file, *after;
    };
    const Case cases[] = {
        {L"[S]\r\nk=v\nj=2\r\nx=1\r\n", L"[S]\r\nj=2\r\nx=1\r\n"},
        {L"[S]\r\nk=v\n\tj=2\rx=1", L"[S]\r\n\tj=2\rx=1"},
        {L"[S]\r\nx=1\r\nk=v\nj=2", L"[S]\r\nx=1\r\nj=2"},
        {L"[S]\r\n  k=v \r\nx=1\r\n", L"[S]\r\nx=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.file)));
        std::vector<std::wstring> lines;
        SplitTextLines(c.file, lines);
        std::wstring base, now;
        ASSERT_LT(0, JoinTextLines(lines, base));
        lines.erase(std::find_if(lines.begin(), lines.end(), [](const std::wstring& l) { return l.starts_with(L"k="); }));
        ASSERT_LT(0, JoinTextLines(lines, now));
        const CfgChangeSet changes = FindCfgChanges(SplitJoinedLines(base), SplitJoinedLines(now), StoreTextOrder());
        EXPECT_EQ(c.after, ApplyCfgChanges(c.file, changes, StoreTextOrder()));
    }
}

// A file that holds just the text the store loaded takes the changes into that text's lines as
// split already: the same text comes out as from a read of the file, and only lines a read finds
// as they are pass for such lines.
TEST(CfgFile, ChangesIntoTheLoadedTextItselfGiveWhatARereadGives)
{
    struct Case {
        const wchar_t *base, *now;
        bool fileLines;
    };
    const Case cases[] = {
        {L"[S]\r\nk=v\r\nx=1\r\n\r\n[T]\r\ny=2\r\n", L"[S]\r\nk=w\r\nx=1\r\n\r\n[T]\r\ny=2\r\n", true},
        {L"[S]\r\nk=v\r\nx=1\r\n\r\n[T]\r\ny=2\r\n", L"[S]\r\nx=1\r\nn=3\r\n\r\n[U]\r\nz=4\r\n", true},
        {L"top\r\n[S]\r\nk=v\r\n[S]\r\nk=v2\r\n", L"top2\r\n[S]\r\nk=v\r\n[S]\r\nk=w\r\nq=1\r\n", true},
        {L"[S]\r\nk=a\nb\r\nx=1\r\n", L"[S]\r\nk=c\r\nx=1\r\n", true},
        {L"[S]\r\nk=v\r\nx=1", L"[S]\r\nk=w\r\nx=1\r\nn=2", true},
        {L"[S]\r\nk=a\rb\r\nx=1\r\n", L"[S]\r\nk=c\r\nx=1\r\n", false},
        {L"[S]\r\nk=v \r\nx=1\r\n", L"[S]\r\nk=w\r\nx=1\r\n", false},
        {L"[S]\r\n\nk=v\r\nx=1\r\n", L"[S]\r\nx=1\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.base) + L" -> " + c.now));
        const std::wstring base(c.base);
        bool fileLines = !c.fileLines;
        const std::vector<std::wstring_view> lines = SplitJoinedLines(base, &fileLines);
        EXPECT_EQ(c.fileLines, fileLines);
        const CfgChangeSet changes = FindCfgChanges(lines, SplitJoinedLines(c.now), StoreTextOrder());
        ASSERT_FALSE(changes.empty());
        if (fileLines) {
            // The file as loaded, and changed by another writer at its end, in its middle, before
            // its first line and all over.
            for (const std::wstring& file : std::vector<std::wstring>{base, base + L"\r\n", base + L"[V]\r\nw=5\r\n", L"[S]\r\nk=other\r\n" + base.substr(7),
                  base.substr(0, 9) + L"\r\nm=1" + base.substr(9), L"\r\n" + base, std::wstring(L"[S]\r\n")}) {
                SCOPED_TRACE(testing::PrintToString(file));
                EXPECT_EQ(ApplyCfgChanges(file, changes, StoreTextOrder()), ApplyCfgChanges(file, changes, StoreTextOrder(), false, base, &lines));
            }
        }
    }
}

TEST(CfgFile, MissingZeroByteAndFolderlessPaths)
{
    test::TempDir dir;
    WriteBytes(dir.File(L"zero.ini"), "");
    CCfgReader zero(dir.File(L"zero.ini").c_str(), 0);
    EXPECT_EQ(1, zero.IsInit());
    EXPECT_EQ(0, zero.Get_m_Data().GetSize());

    CCfgReader folderless(L"config.ini", 0);
    EXPECT_EQ(0, folderless.IsInit());

    const std::wstring created = dir.File(L"new.cfg");
    {
        CCfgReader fresh(created.c_str(), 0);
        EXPECT_EQ(1, fresh.IsInit());
        EXPECT_EQ(1, fresh.SetValue(L"Neu", L"Schl\u00fcssel", L"W\u00e4rt"));
    }
    // A new file is written in the ANSI code page.
    EXPECT_EQ("[Neu]\r\nSchl\xFCssel=W\xE4rt\r\n", ReadBytes(created));

    // A folder where the file should be is no file: initialised and empty, and never written.
    ::CreateDirectoryW(dir.File(L"afolder.ini").c_str(), nullptr);
    CCfgReader folder(dir.File(L"afolder.ini").c_str(), 0);
    EXPECT_EQ(1, folder.IsInit());
}

TEST(CfgFile, StoreOfOnlyEmptyLinesLeavesAnEmptyFile)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"blank.ini");
    WriteBytes(path, "[S]\r\nk=v\r\n");
    {
        CCfgReader store(path.c_str(), 0);
        for (auto& line : store.Get_m_Data())
            line.clear();
        EXPECT_EQ(1, store.Save());
    }
    EXPECT_EQ("", ReadBytes(path));
}

TEST(CfgFile, Regedit4ExportsBecomeSections)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"export.reg");
    WriteBytes(path,
               "REGEDIT4\r\n\r\n"
               "; a comment\r\n"
               "[HKEY_CURRENT_USER\\Software\\Vekto]\r\n"
               "\"Name\"=\"Value\"\r\n"
               "\"Path\"=hex(2):43,3a,5c,00\r\n"
               "\"Long\"=hex(2):43,3a,5c,\\\r\n"
               "  56,\\\r\n"
               "  00,41\r\n"
               "\"Umlaut\"=HEX(2):e4,00\r\n"
               "@=\"default\"\r\n");
    CCfgReader store(path.c_str(), 0);
    ASSERT_EQ(1, store.IsInit());
    ASSERT_TRUE(IndexIsConsistent(store));
    const wchar_t* section = L"HKEY_CURRENT_USER\\Software\\Vekto";
    EXPECT_EQ(L"\"Value\"", Value(store, section, L"\"Name\""));
    EXPECT_EQ(L"SZ_EX:\"C:\\\\\"", Value(store, section, L"\"Path\""));
    EXPECT_EQ(L"SZ_EX:\"C:\\\\V\"", Value(store, section, L"\"Long\""));
    EXPECT_EQ(L"SZ_EX:\"\u00e4\"", Value(store, section, L"\"Umlaut\""));
    EXPECT_EQ(L"\"default\"", Value(store, section, L"@"));

    // An expandable string holding a line break stays in its hexadecimal form, one line, and no
    // section appears from its bytes.
    std::wstring text = L"REGEDIT4\r\n[S]\r\n\"a\"=hex(2):0d,0a,5b,78,5d,00\r\n\"b\"=\"1\"\r\n";
    EXPECT_EQ(1, CCfgReader::ConvertRegedit4(text));
    EXPECT_EQ(L"REGEDIT4\r\n[S]\r\n\"a\"=hex(2):0d,0a,5b,78,5d,00\r\n\"b\"=\"1\"\r\n", text);

    text = L"Windows Registry Editor Version 5.00\r\n";
    EXPECT_EQ(0, CCfgReader::ConvertRegedit4(text));
    EXPECT_EQ(L"Windows Registry Editor Version 5.00\r\n", text);
    text = L"regedit4";
    EXPECT_EQ(1, CCfgReader::ConvertRegedit4(text));
    EXPECT_EQ(L"regedit4\r\n", text);
}

// Another process holds the file without sharing.
TEST(CfgFileLocked, LoadingWaitsForAShortHold)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"held.ini");
    WriteBytes(path, "[S]\r\nk=v\r\n");
    test::FileHolder holder(path, 2000);
    ASSERT_TRUE(holder.Holding());
    const auto start = std::chrono::steady_clock::now();
    CCfgReader store(path.c_str(), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(1, store.IsInit());
    EXPECT_EQ(L"v", Value(store, L"S", L"k"));
    EXPECT_GE(waited, std::chrono::milliseconds(1000)) << "the file was read while it was held";
}

TEST(CfgFileLocked, LoadingGivesUpAfterTheTimeLimit)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"held.ini");
    WriteBytes(path, "[S]\r\nk=v\r\n");
    test::FileHolder holder(path, 10000);
    ASSERT_TRUE(holder.Holding());
    const auto start = std::chrono::steady_clock::now();
    CCfgReader store(path.c_str(), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(0, store.IsInit());
    EXPECT_GE(waited, std::chrono::milliseconds(4500));
    EXPECT_LT(waited, std::chrono::milliseconds(9000)) << "it waited for the holder instead of the time limit";
}

TEST(CfgFileLocked, SavingWaitsForAShortHoldAndGivesUpOnALongOne)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"held.ini");
    WriteBytes(path, "[S]\r\nk=v\r\n");
    {
        CCfgReader store(path.c_str(), 0);
        store.SetValue(L"S", L"k", L"short");
        test::FileHolder holder(path, 1500);
        ASSERT_TRUE(holder.Holding());
        EXPECT_EQ(1, store.Save());
        EXPECT_EQ(0, store.Get_m_HasChanged());
    }
    EXPECT_EQ("[S]\r\nk=short\r\n", ReadBytes(path));

    CCfgReader store(path.c_str(), 0);
    store.SetValue(L"S", L"k", L"long");
    EXPECT_EQ(5000, store.SetTimeout(500));
    {
        test::FileHolder holder(path, 2000);
        ASSERT_TRUE(holder.Holding());
        EXPECT_EQ(0, store.Save());
        EXPECT_EQ(1, store.Get_m_HasChanged());
    }
    EXPECT_EQ("[S]\r\nk=short\r\n", ReadBytes(path)) << "a held file was changed";
    // The text that did not reach the file is not taken as saved: a later save writes it.
    store.SetTimeout(10000);
    EXPECT_EQ(1, store.Save());
    EXPECT_EQ("[S]\r\nk=long\r\n", ReadBytes(path));
}

TEST(CfgFileSave, AFailedSaveLeavesTheOriginalIntact)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"keep.ini");
    WriteBytes(path, std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0v\0", 18));
    const std::string before = ReadBytes(path);

    // A read-only target is not replaced.
    {
        CCfgReader store(path.c_str(), 0);
        ASSERT_EQ(TextFileType::Utf16LE, store.Get_m_FileType());
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        store.SetTimeout(300);
        store.SetValue(L"S", L"k", L"changed");
        EXPECT_EQ(0, store.Save());
    }
    EXPECT_EQ(before, ReadBytes(path));
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(std::vector<std::wstring>{L"keep.ini"}, test::FilesIn(dir.Path()));

    // A new file in an encoding that cannot be written is not made.
    {
        const std::wstring fresh = dir.File(L"fresh.ini");
        CCfgReader store(fresh.c_str(), 0);
        store.Get_m_FileType() = static_cast<TextFileType::Type>(6);
        store.SetTimeout(200);
        store.SetValue(L"S", L"k", L"changed");
        EXPECT_EQ(0, store.Save());
    }
    EXPECT_EQ(before, ReadBytes(path));
    EXPECT_EQ(std::vector<std::wstring>{L"keep.ini"}, test::FilesIn(dir.Path()));

    // A folder that vanished: nothing is created anywhere.
    {
        const std::wstring gone = dir.File(L"sub\\gone.ini");
        CCfgReader store(gone.c_str(), 0);
        store.SetTimeout(200);
        store.SetValue(L"S", L"k", L"v");
        EXPECT_EQ(0, store.Save());
    }
    EXPECT_EQ(std::vector<std::wstring>{L"keep.ini"}, test::FilesIn(dir.Path()));
}

// Zero characters do not end the text: every line after one is read, and a store that could not
// write such a text back the same keeps its file.
TEST(CfgFileLoad, ZeroCharactersNeitherCutTheStoreNorTheFile)
{
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        const wchar_t* section;  // an entry behind the zero character, and its value
        const wchar_t* key;
        std::wstring value;
    };
    const Case cases[] = {
        {"zero in a later line", std::string("[S]\r\nk=v\r\na=1\r\nb=2\r\nn=a\0b\r\n[T]\r\nx=1\r\n", 36), L"T", L"x",
         L"1"},
        {"zero in the first bytes", std::string("[S]\r\nk=\0v\r\n[T]\r\nx=1\r\n", 23), L"S", L"k",
         std::wstring(L"\0v", 2)},
        {"UTF-16 without a mark", std::string("[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0", 20), nullptr, nullptr, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = dir.File(L"zero.ini");
        WriteBytes(path, c.bytes);
        {
            CCfgReader store(path.c_str(), 0);
            ASSERT_EQ(1, store.IsInit());
            ASSERT_TRUE(IndexIsConsistent(store));
            if (c.section != nullptr) {
                EXPECT_EQ(c.value, Value(store, c.section, c.key));
            }
            EXPECT_EQ(1, store.SetValue(L"S", L"k", L"w"));
            EXPECT_EQ(0, store.Save()) << "a text that cannot be read back the same was reported saved";
        }
        EXPECT_EQ(c.bytes, ReadBytes(path)) << "the file was changed";
    }
}

// One allocation failing anywhere while a file loads gives either the whole file or a store that
// is not initialised and never writes over the file.
TEST(CfgFileLoad, AFailedAllocationNeverGivesPartOfTheFile)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"oom.ini");
    std::string bytes = "; head\r\n";
    for (int s = 0; s < 4; ++s) {
        bytes.append("[S").append(std::to_string(s)).append("]\r\n");
        for (int k = 0; k < 6; ++k)
            bytes.append("k").append(std::to_string(k)).append("=v").append(std::to_string(s * 10 + k)).append("\r\n");
        bytes += "\r\n";
    }
    WriteBytes(path, bytes);
    int failures = 0;
    for (long at = 0;; ++at) {
        SCOPED_TRACE(testing::Message() << "allocation " << at << " fails");
        auto store = std::make_unique<CCfgReader>();
        g_allocationsLeft = at;
        store->Load(path.c_str());
        const bool failed = g_allocationsLeft.exchange(-1) < 0;
        if (!failed)
            break;
        if (store->IsInit() == 1) {
            ASSERT_TRUE(IndexIsConsistent(*store));
            for (int s = 0; s < 4; ++s) {
                for (int k = 0; k < 6; ++k) {
                    ASSERT_EQ(L"v" + std::to_wstring(s * 10 + k),
                              Value(*store, (L"S" + std::to_wstring(s)).c_str(), (L"k" + std::to_wstring(k)).c_str()));
                }
            }
        } else {
            ++failures;
            store->SetValue(L"S0", L"k0", L"changed");
            store.reset();
            ASSERT_EQ(bytes, ReadBytes(path)) << "a store that was not loaded wrote its file";
        }
    }
    EXPECT_GT(failures, 0) << "no allocation of the load was made to fail";
}

// Names of the files in a folder that a save may have left behind.
std::vector<std::wstring> Leftovers(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    for (const std::wstring& n : test::FilesIn(folder))
        if (n.starts_with(L"~") || n.find(L".tmp") != std::wstring::npos)
            names.push_back(n);
    return names;
}

// A program that shares writing with us gets the new text at once; one that does not makes the
// save wait and, after the time limit, fail with the file as it was. A holder that has the file
// open for deleting ("D") must be shared deleting by the write in place: "rwD" keeps the file
// from being replaced and is written in place; "rwdD" lets Wine replace it.
TEST(CfgFileSave, HoldersThatShareWritingGetTheTextInPlace)
{
    test::TempDir dir;
    struct Case {
        const wchar_t* share;
        int result;
    };
    const Case cases[] = {{L"rw", 1}, {L"rwd", 1}, {L"rwD", 1}, {L"rwdD", 1}, {L"r", 0}, {L"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "holder shares \"" << c.share << "\"");
        const std::wstring path = dir.File(L"shared.ini");
        WriteBytes(path, "[S]\r\nk=v\r\n");
        CCfgReader store(path.c_str(), 0);
        store.SetValue(L"S", L"k", L"new");
        store.SetTimeout(c.result ? 5000 : 400);
        {
            test::FileHolder holder(path, 3000, c.share);
            ASSERT_TRUE(holder.Holding());
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(c.result, store.Save());
            const auto waited = std::chrono::steady_clock::now() - start;
            if (c.result) {
                EXPECT_LT(waited, std::chrono::milliseconds(2000)) << "the save waited for the holder";
            }
        }
        EXPECT_EQ(c.result ? "[S]\r\nk=new\r\n" : "[S]\r\nk=v\r\n", ReadBytes(path));
        EXPECT_EQ(std::vector<std::wstring>{}, Leftovers(dir.Path()));
        EXPECT_EQ(c.result ? 0 : 1, store.Get_m_HasChanged());
        store.Get_m_HasChanged() = 0;
    }
}

// Starts the Unix program Z:\\bin\\<tool> with the arguments args followed by the Unix name of path.
// A Unix process gives a handle that cannot be waited for: done() is looked for instead, for up
// to five seconds. False when the system cannot start it or done() never came.
template <typename Done>
bool RunOnUnixName(const wchar_t* tool, const std::wstring& args, const std::wstring& path, Done done)
{
    using UnixName = char*(__cdecl*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr)
        return false;
    char* name = unixName(path.c_str());
    if (name == nullptr)
        return false;
    const std::wstring unixPath = test::Utf8ToWide(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    std::wstring command = std::wstring(tool) + L" " + args + L" \"" + unixPath + L"\"";
    const std::wstring program = std::wstring(L"Z:\\bin\\") + tool;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return false;
    CKernelHandle running(process.hProcess), thread(process.hThread);
    for (int i = 0; i < 500; ++i) {
        if (done())
            return true;
        ::Sleep(10);
    }
    return false;
}

// A Unix symbolic link at link to the file target (a name in the same folder); false when the
// system cannot make one.
bool MakeUnixLink(const std::wstring& target, const std::wstring& link)
{
    return RunOnUnixName(L"ln", L"-s \"" + target + L"\"", link,
                         [&] { return ::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

// Removes a symbolic link itself: Wine's DeleteFileW removes the file the link names instead.
bool RemoveUnixLink(const std::wstring& link)
{
    return RunOnUnixName(L"rm", L"-f", link, [&] {
        // Gone when a file can be made in its place (and goes again at once).
        return CKernelHandle(::CreateFileW(link.c_str(), GENERIC_READ, 0, nullptr, CREATE_NEW,
                                           FILE_FLAG_DELETE_ON_CLOSE, nullptr))
            .IsValid();
    });
}

// A save writes the file a link names and keeps what makes the file itself: its other hard links
// and its attributes.
TEST(CfgFileSave, LinksAndAttributesAreKept)
{
    test::TempDir dir;
    const std::wstring real = dir.File(L"real.ini");
    const std::string before = "[S]\r\nk=v\r\n", after = "[S]\r\nk=new\r\n";
    const auto change = [](const std::wstring& path) {
        CCfgReader store(path.c_str(), 0);
        EXPECT_EQ(1, store.SetValue(L"S", L"k", L"new"));
        EXPECT_EQ(1, store.Save());
    };
    {
        SCOPED_TRACE("symbolic link");
        WriteBytes(real, before);
        const std::wstring link = dir.File(L"link.ini");
        if (MakeUnixLink(L"real.ini", link)) {
            change(link);
            EXPECT_EQ(after, ReadBytes(real)) << "the link's target kept the old text";
            WriteBytes(real, "[S]\r\nk=later\r\n");
            EXPECT_EQ("[S]\r\nk=later\r\n", ReadBytes(link)) << "the link was replaced by a file";
            ::DeleteFileW(link.c_str());
        } else {
            ADD_FAILURE() << "no symbolic link could be made";
        }
    }
    {
        SCOPED_TRACE("hard link");
        WriteBytes(real, before);
        const std::wstring hard = dir.File(L"hard.ini");
        ASSERT_TRUE(::CreateHardLinkW(hard.c_str(), real.c_str(), nullptr));
        change(real);
        EXPECT_EQ(after, ReadBytes(real));
        EXPECT_EQ(after, ReadBytes(hard)) << "the hard link was split";
        ::DeleteFileW(hard.c_str());
    }
    for (DWORD attributes : {DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE}, DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
                             DWORD{FILE_ATTRIBUTE_ARCHIVE}}) {
        SCOPED_TRACE(testing::Message() << "attributes " << std::hex << attributes);
        ::SetFileAttributesW(real.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteBytes(real, before);
        ASSERT_TRUE(::SetFileAttributesW(real.c_str(), attributes));
        change(real);
        EXPECT_EQ(after, ReadBytes(real));
        // A change marks the file for archiving; every other attribute stays.
        EXPECT_EQ(attributes | FILE_ATTRIBUTE_ARCHIVE, ::GetFileAttributesW(real.c_str()) | FILE_ATTRIBUTE_ARCHIVE);
    }
    ::SetFileAttributesW(real.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(std::vector<std::wstring>{}, Leftovers(dir.Path()));
}

// A link whose file is not there yet is saved through: the file it names comes into being and
// the link stays one. A link whose folder is missing fails the save and stays a link.
TEST(CfgFileSave, ADanglingLinkIsWrittenThrough)
{
    test::TempDir dir;
    const std::wstring link = dir.File(L"link.ini");
    // A link made to an existing file, which then goes: links to missing files cannot be looked for.
    const auto dangling = [&](const std::wstring& folder, const std::wstring& target) {
        if (!folder.empty())
            ::CreateDirectoryW(dir.File(folder).c_str(), nullptr);
        const std::wstring real = dir.File(folder.empty() ? target : folder + L"\\" + target);
        WriteBytes(real, "");
        const bool made = MakeUnixLink(folder.empty() ? target : folder + L"/" + target, link);
        ::DeleteFileW(real.c_str());
        if (!folder.empty())
            ::RemoveDirectoryW(dir.File(folder).c_str());
        return made;
    };
    {
        SCOPED_TRACE("target missing");
        ASSERT_TRUE(dangling(L"", L"real.ini")) << "no symbolic link could be made";
        {
            CCfgReader store(link.c_str(), 0);
            ASSERT_EQ(1, store.IsInit());
            EXPECT_EQ(1, store.SetValue(L"S", L"k", L"new"));
            EXPECT_EQ(1, store.Save());
        }
        EXPECT_EQ("[S]\r\nk=new\r\n", ReadBytes(dir.File(L"real.ini"))) << "the link's target was not made";
        WriteBytes(dir.File(L"real.ini"), "[S]\r\nk=later\r\n");
        EXPECT_EQ("[S]\r\nk=later\r\n", ReadBytes(link)) << "the link was replaced by a file";
        std::vector<std::wstring> files = test::FilesIn(dir.Path());
        std::sort(files.begin(), files.end());
        EXPECT_EQ((std::vector<std::wstring>{L"link.ini", L"real.ini"}), files) << "a file was left";
        ::DeleteFileW(dir.File(L"real.ini").c_str());
        ASSERT_TRUE(RemoveUnixLink(link));
    }
    {
        SCOPED_TRACE("target's folder missing");
        ASSERT_TRUE(dangling(L"sub", L"real.ini")) << "no symbolic link could be made";
        {
            CCfgReader store(link.c_str(), 0);
            ASSERT_EQ(1, store.IsInit());
            EXPECT_EQ(1, store.SetValue(L"S", L"k", L"new"));
            EXPECT_EQ(0, store.Save());
            EXPECT_NE(0u, store.GetSaveError());
            store.Delete();
        }
        EXPECT_EQ(std::vector<std::wstring>{}, Leftovers(dir.Path()));
        ASSERT_TRUE(::CreateDirectoryW(dir.File(L"sub").c_str(), nullptr));
        WriteBytes(dir.File(L"sub\\real.ini"), "[S]\r\nk=there\r\n");
        EXPECT_EQ("[S]\r\nk=there\r\n", ReadBytes(link)) << "the link went";
        EXPECT_TRUE(RemoveUnixLink(link));
    }
}

// A file whose path is just short enough is saved: the sibling's name does not lengthen it past
// the limit.
TEST(CfgFileSave, PathsNearTheLengthLimit)
{
    test::TempDir dir;
    std::wstring folder = dir.Path() + L"\\";
    folder += std::wstring(MAX_PATH - 1 - folder.size() - 16, L'd');
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    for (const wchar_t* name : {L"\\new.ini", L"\\old.ini"}) {
        SCOPED_TRACE(testing::Message() << name);
        const std::wstring path = folder + name + std::wstring(MAX_PATH - 1 - folder.size() - wcslen(name), L'x');
        ASSERT_EQ(static_cast<std::size_t>(MAX_PATH - 1), path.size());
        if (std::wstring(name) == L"\\old.ini")
            WriteBytes(path, "[S]\r\nk=v\r\n");
        {
            CCfgReader store(path.c_str(), 0);
            ASSERT_EQ(1, store.IsInit());
            store.SetValue(L"S", L"k", L"new");
            EXPECT_EQ(1, store.Save());
        }
        EXPECT_EQ("[S]\r\nk=new\r\n", ReadBytes(path));
        EXPECT_EQ(std::vector<std::wstring>{}, Leftovers(folder));
    }
}

// One allocation failing anywhere in SetValue: 1 and the new value, or 0 and the store as it was,
// its index whole, for a changed value, a new key and a new section alike.
TEST(CfgFileValues, AFailedAllocationInSetValueLosesNothing)
{
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
    };
    for (const Case& c : {Case{L"S", L"k"}, Case{L"S", L"new"}, Case{L"New", L"k"}}) {
        SCOPED_TRACE(testing::Message() << "[" << std::string(c.section, c.section + std::wcslen(c.section)) << "] "
                                        << std::string(c.key, c.key + std::wcslen(c.key)));
        int failures = 0;
        for (long at = 0;; ++at) {
            SCOPED_TRACE(testing::Message() << "allocation " << at << " fails");
            CCfgReader store;
            store.Get_m_IsInit() = 1;
            ASSERT_EQ(1, store.ParseText(std::wstring_view(L"[S]\rk=a value long enough to need its own room\rx=1\r[T]\ry=2")));
            store.Get_m_HasChanged() = 0;
            const std::wstring before = Value(store, c.section, c.key);
            g_allocationsLeft = at;
            const int result = store.SetValue(c.section, c.key, L"another value long enough to need its own room");
            const bool failed = g_allocationsLeft.exchange(-1) < 0;
            ASSERT_TRUE(IndexIsConsistent(store));
            EXPECT_EQ(result ? L"another value long enough to need its own room" : before, Value(store, c.section, c.key));
            EXPECT_EQ(result, store.Get_m_HasChanged());
            EXPECT_EQ(L"1", Value(store, L"S", L"x"));
            EXPECT_EQ(L"2", Value(store, L"T", L"y"));
            if (!failed)
                break;
            failures += result ? 0 : 1;
        }
        EXPECT_GT(failures, 0);
    }
}

// One allocation failing anywhere in GetSection or SetValueType: the lists that go in pairs stay
// pairs (a key for every value, a type for every name), whatever the result.
TEST(CfgFileValues, AFailedAllocationLeavesParallelListsOfOneLength)
{
    int failures = 0;
    for (long at = 0;; ++at) {
        SCOPED_TRACE(testing::Message() << "allocation " << at << " fails");
        CCfgReader store;
        store.Get_m_IsInit() = 1;
        ASSERT_EQ(1, store.ParseText(std::wstring_view(L"[S]\ra=1\rb=2\rc=3\rd=4\re=5\rf=6\rg=7\rh=8\ri=9")));
        for (const wchar_t* name : {L"m", L"c", L"x", L"y"})  // four: the next type makes both lists grow
            ASSERT_EQ(1, store.SetValueType(L"S", name, REG_DWORD));
        store.Get_m_HasChanged() = 0;
        CStringArray keys, values;
        g_allocationsLeft = at;
        const int listed = store.GetSection(keys, values, L"S", 1);
        const int typed = store.SetValueType(L"S", L"b", REG_BINARY);
        const bool failed = g_allocationsLeft.exchange(-1) < 0;
        EXPECT_EQ(keys.GetSize(), values.GetSize());
        EXPECT_EQ(store.Get_m_TypesIndex().GetSize(), store.Get_m_Types().GetSize());
        EXPECT_EQ(static_cast<std::uint32_t>(REG_DWORD), store.GetValueType(L"S", L"x"));
        EXPECT_EQ(static_cast<std::uint32_t>(typed ? REG_BINARY : REG_SZ), store.GetValueType(L"S", L"b"));
        if (!failed) {
            EXPECT_EQ(9, keys.GetSize());
            EXPECT_EQ(1, listed);
            break;
        }
        failures += listed && typed ? 0 : 1;
    }
    EXPECT_GT(failures, 0);
}

// One allocation failing anywhere while a registry key loads gives the whole key, with the type of
// every value, or a store that is not initialised: never a part of it reported loaded.
class CfgRegistryLoad : public test::RegistryTest {};

TEST_F(CfgRegistryLoad, AFailedAllocationNeverGivesPartOfTheKey)
{
    const std::wstring sub = L"SOFTWARE\\VekTest\\Oom";
    for (int k = 0; k < 3; ++k) {
        const std::wstring key = k == 0 ? sub : sub + L"\\Child" + std::to_wstring(k);
        PutString(HKEY_LOCAL_MACHINE, key, L"Text", L"value " + std::to_wstring(k));
        PutDword(HKEY_LOCAL_MACHINE, key, L"Number", 40 + k);
        PutString(HKEY_LOCAL_MACHINE, key, L"List", std::wstring(L"a\0b\0", 5), REG_MULTI_SZ);
    }
    const std::wstring path = L"HKEY_LOCAL_MACHINE\\" + sub;
    int failures = 0;
    for (long at = 0;; ++at) {
        SCOPED_TRACE(testing::Message() << "allocation " << at << " fails");
        auto store = std::make_unique<CCfgReader>();
        store->SetRegistryType(CCfgReader::kView64 | 1);
        g_allocationsLeft = at;
        const int result = store->Load(path.c_str());
        const bool failed = g_allocationsLeft.exchange(-1) < 0;
        EXPECT_EQ(result, store->IsInit());
        if (store->IsInit() == 1) {
            ASSERT_TRUE(IndexIsConsistent(*store));
            for (int k = 0; k < 3; ++k) {
                const std::wstring section = k == 0 ? L"\\" : L"Child" + std::to_wstring(k);
                ASSERT_EQ(L"value " + std::to_wstring(k), Value(*store, section.c_str(), L"Text"));
                ASSERT_EQ(std::to_wstring(40 + k), Value(*store, section.c_str(), L"Number"));
                ASSERT_EQ(static_cast<std::uint32_t>(REG_DWORD), store->GetValueType(section.c_str(), L"Number"));
                ASSERT_EQ(L"b", Value(*store, section.c_str(), L"List_ArMember_1"));
            }
        } else {
            ++failures;
            EXPECT_EQ(0, store->Get_m_Data().GetSize());
        }
        if (!failed)
            break;
    }
    EXPECT_GT(failures, 0);
}

// One allocation failing anywhere in a save: the result tells whether the file has the new text,
// and the file is never anything but the old text or the new one.
TEST(CfgFileSave, AFailedAllocationIsReportedAndWritesNothing)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"oom.ini");
    const std::string before = "[S]\r\nk=v\r\n\r\n[T]\r\nx=1\r\n", after = "[S]\r\nk=w\r\n\r\n[T]\r\nx=1\r\n";
    int failures = 0;
    for (long at = 0;; ++at) {
        SCOPED_TRACE(testing::Message() << "allocation " << at << " fails");
        WriteBytes(path, before);
        CCfgReader store(path.c_str(), 0);
        ASSERT_EQ(1, store.SetValue(L"S", L"k", L"w"));
        g_allocationsLeft = at;
        const int result = store.Save();
        const bool failed = g_allocationsLeft.exchange(-1) < 0;
        const std::string bytes = ReadBytes(path);
        EXPECT_EQ(result ? after : before, bytes) << "the result " << result << " does not tell what the file holds";
        EXPECT_EQ(result ? 0 : 1, store.Get_m_HasChanged());
        EXPECT_EQ(std::vector<std::wstring>{}, Leftovers(dir.Path()));
        if (!failed)
            break;
        failures += result ? 0 : 1;
        if (!result) {
            // Not counted as saved: the next save writes it.
            EXPECT_EQ(1, store.Save());
            EXPECT_EQ(after, ReadBytes(path));
        }
    }
    EXPECT_GT(failures, 0);

    // Failing to compose the text is no empty text.
    CStringArray lines;
    lines.Add(L"[A section with a long name]");
    std::wstring text = L"unchanged";
    g_allocationsLeft = 0;
    const int n = CCfgReader::JoinLines(lines, text);
    g_allocationsLeft = -1;
    EXPECT_EQ(-1, n);
    EXPECT_EQ(L"unchanged", text);
    lines.RemoveAll();
    lines.Add(L"");
    EXPECT_EQ(0, CCfgReader::JoinLines(lines, text));
    EXPECT_EQ(L"unchanged", text);
}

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

// A store made from an export is saved as store lines that still begin with "REGEDIT4"; loaded
// again, it holds what it held, also where a value ends in a backslash.
TEST(CfgFile, Regedit4StoresLoadAgainAsTheyWereSaved)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"export.reg");
    WriteBytes(path,
               "REGEDIT4\r\n\r\n"
               "[HKEY_CURRENT_USER\\Software\\Vekto]\r\n"
               "\"Path\"=\"C:\\\\\"\r\n"
               "\"Long\"=hex:01,\\\r\n"
               "  02\r\n");
    const wchar_t* section = L"HKEY_CURRENT_USER\\Software\\Vekto";
    std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> held;
    {
        CCfgReader store(path.c_str(), 0);
        ASSERT_EQ(1, store.IsInit());
        EXPECT_EQ(L"hex:01,02", Value(store, section, L"\"Long\""));
        EXPECT_EQ(1, store.SetValue(section, L"\"Dir\"", L"C:\\Data\\"));
        EXPECT_EQ(1, store.SetValue(section, L"\"Long\"", L"C:\\"));
        EXPECT_EQ(1, store.SetValue(L"New", L"k", L"v"));
        held = Entries(store);
        EXPECT_EQ(1, store.Save());
    }
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "load " << round + 1);
        CCfgReader store(path.c_str(), 0);
        EXPECT_EQ(held, Entries(store)) << testing::PrintToString(ReadBytes(path));
        store.SetValue(L"New", L"k", round == 0 ? L"v2" : L"v");
        std::get<2>(held.back()) = round == 0 ? L"v2" : L"v";
    }
}

// Two programs with one file: each save applies its own changes to what the file holds then, so
// neither undoes the other's, and a store that found no file adds its lines without replacing
// what another wrote meanwhile.
TEST(CfgFileSave, AnotherStoresChangesSurviveASave)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"two.ini");
    WriteBytes(path, "; kept\r\n[S]\r\na=1\r\nb=1\r\n[T]\r\nt=1\r\n");
    CCfgReader first(path.c_str(), 0), second(path.c_str(), 0);
    CCfgReader fresh(dir.File(L"late.ini").c_str(), 0);
    EXPECT_EQ(1, first.SetValue(L"S", L"a", L"first"));
    EXPECT_EQ(1, first.SetValue(L"S", L"new1", L"x"));
    EXPECT_EQ(1, second.SetValue(L"S", L"b", L"second"));
    EXPECT_EQ(1, second.SetValue(L"U", L"u", L"y"));
    EXPECT_EQ(1, first.Save());
    EXPECT_EQ(1, second.Save());
    EXPECT_EQ("; kept\r\n[S]\r\nnew1=x\r\na=first\r\nb=second\r\n[T]\r\nt=1\r\n\r\n[U]\r\nu=y\r\n", ReadBytes(path));

    WriteBytes(dir.File(L"late.ini"), "[Other]\r\no=1\r\n");
    EXPECT_EQ(1, fresh.SetValue(L"Mine", L"m", L"1"));
    EXPECT_EQ(1, fresh.Save());
    EXPECT_EQ("[Other]\r\no=1\r\n\r\n[Mine]\r\nm=1\r\n", ReadBytes(dir.File(L"late.ini")));
}

// A save may have the file out of its place for a moment (Wine's ReplaceFileW moves the old file
// away before the new one comes in), always under the file's save lock "<file>.lock". A store
// loading then waits for the lock rather than starting without the file's lines; one that cannot
// have the lock in its time is not loaded, and says why.
TEST(CfgFileLoad, AFileOutOfItsPlaceForASaveIsWaitedFor)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"moving.ini"), away = dir.File(L"away.tmp");
    WriteBytes(path, "[S]\r\nk=v\r\n");
    const auto takeLock = [&] {
        return CKernelHandle(::CreateFileW((path + L".lock").c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    };
    {
        CKernelHandle lock = takeLock();
        ASSERT_TRUE(lock);
        ASSERT_TRUE(::MoveFileExW(path.c_str(), away.c_str(), 0));
        std::thread saver([&] {
            ::Sleep(500);
            ::MoveFileExW(away.c_str(), path.c_str(), 0);
            lock.Reset();
        });
        CCfgReader store(path.c_str(), 0);
        saver.join();
        EXPECT_EQ(1, store.Get_m_IsInit());
        EXPECT_EQ((std::vector<std::wstring>{L"[S]", L"k=v", L""}), Lines(store));
    }
    {
        const CKernelHandle lock = takeLock();
        ASSERT_TRUE(lock);
        ASSERT_TRUE(::MoveFileExW(path.c_str(), away.c_str(), 0));
        CCfgReader store(path.c_str(), 0);
        EXPECT_EQ(0, store.Get_m_IsInit());
        EXPECT_EQ(static_cast<unsigned long>(ERROR_SHARING_VIOLATION), store.GetSaveError());
        EXPECT_EQ(StoreStep::Lock, store.GetLastStoreError().step);
    }
    // No lock file and no file: a new store, as ever.
    ASSERT_TRUE(::DeleteFileW(away.c_str()));
    CCfgReader store(path.c_str(), 0);
    EXPECT_EQ(1, store.Get_m_IsInit());
    EXPECT_EQ(std::vector<std::wstring>{}, test::FilesIn(dir.Path()));
}

// What a file would not read back is refused: the store stays as it was and nothing is saved.
TEST(CfgFileValues, WhatTheFileCannotGiveBackIsRefused)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"refuse.ini");
    WriteBytes(path, "[S]\r\nk=v\r\n");
    CCfgReader store(path.c_str(), 0);
    ASSERT_EQ(TextFileType::Ansi, store.Get_m_FileType());
    const struct {
        const wchar_t* key;
        const wchar_t* value;
    } refused[] = {
        {L";key", L"v"}, {L":key", L"v"},      {L"/key", L"v"},     {L"k", L" padded"},
        {L"k", L"padded\t"}, {L"SimpleList", L"1"}, {L"simplelist", L"True"}, {L"k", L"\u0100"},
        {L"\u4e00", L"v"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << r.key << " = " << r.value);
        EXPECT_EQ(0, store.SetValue(L"S", r.key, r.value));
        EXPECT_EQ((std::vector<std::wstring>{L"[S]", L"k=v", L""}), Lines(store));
    }
    EXPECT_EQ(0, store.SetValue(L"\u4e00", L"k", L"v"));
    EXPECT_EQ(0, store.Get_m_HasChanged());
    // Comment keys keep updating their lines, and a UTF-16 file takes any character.
    WriteBytes(path, Encode(L"[S]\r\nk=v\r\n", TextFileType::Utf16LE));
    CCfgReader wide(path.c_str(), 0);
    EXPECT_EQ(1, wide.SetValue(L"S", L"k", L"\u4e00"));
}

// An export edited through the store stays an export: every line the store did not change keeps
// its bytes (comments, empty lines, continued values and their indentation), and an expandable
// string goes back as hex(2): data.
TEST(CfgFile, EditedExportsKeepTheirOtherLines)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"edit.reg");
    const std::string head =
        "REGEDIT4\r\n\r\n"
        "; a comment\r\n"
        "[HKEY_CURRENT_USER\\Software\\Vekto]\r\n"
        "\"Path\"=hex(2):43,3a,5c,00\r\n"
        "\"Long\"=hex:01,\\\r\n"
        "  02,\\\r\n"
        "  03\r\n";
    WriteBytes(path, head + "\"Name\"=\"Value\"\r\n\r\n");
    const wchar_t* section = L"HKEY_CURRENT_USER\\Software\\Vekto";
    {
        CCfgReader store(path.c_str(), 0);
        EXPECT_EQ(1, store.SetValue(section, L"\"Name\"", L"\"Other\""));
        EXPECT_EQ(1, store.Save());
    }
    EXPECT_EQ(head + "\"Name\"=\"Other\"\r\n\r\n", ReadBytes(path));
    {
        CCfgReader store(path.c_str(), 0);
        EXPECT_EQ(1, store.SetValue(section, L"\"Path\"", L"SZ_EX:\"D:\\\\x\""));
        EXPECT_EQ(1, store.SetValue(section, L"\"Long\"", L"hex:04"));
        EXPECT_EQ(1, store.Save());
    }
    EXPECT_EQ("REGEDIT4\r\n\r\n; a comment\r\n[HKEY_CURRENT_USER\\Software\\Vekto]\r\n"
              "\"Path\"=hex(2):44,3a,5c,78,00\r\n\"Long\"=hex:04\r\n\"Name\"=\"Other\"\r\n\r\n",
              ReadBytes(path));

    // A version 5 export (UTF-16) is a file of plain lines to the store: its other lines stay too.
    const std::wstring v5 = L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vekto]\r\n"
                            L"\"Path\"=hex(2):43,00,3a,00,\\\r\n  5c,00,00,00\r\n\"Name\"=\"Value\"\r\n";
    WriteBytes(path, Encode(v5, TextFileType::Utf16LE));
    {
        CCfgReader store(path.c_str(), 0);
        EXPECT_EQ(1, store.SetValue(section, L"\"Name\"", L"\"Other\""));
        EXPECT_EQ(1, store.Save());
    }
    std::wstring expected = v5;
    expected.replace(expected.find(L"\"Value\""), 7, L"\"Other\"");
    EXPECT_EQ(Encode(expected, TextFileType::Utf16LE), ReadBytes(path));
}

// A failed save keeps the system's reason for it.
TEST(CfgFileSave, AFailedSaveKeepsItsReason)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"ro.ini");
    WriteBytes(path, "[S]\r\nk=v\r\n");
    CCfgReader store(path.c_str(), 0);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    store.SetTimeout(200);
    store.SetValue(L"S", L"k", L"w");
    EXPECT_EQ(0, store.Save());
    EXPECT_EQ(static_cast<unsigned long>(ERROR_ACCESS_DENIED), store.GetSaveError());
    EXPECT_EQ(StoreStep::Replace, store.GetLastStoreError().step);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    {
        test::FileHolder holder(path, 2000);
        ASSERT_TRUE(holder.Holding());
        EXPECT_EQ(0, store.Save());
        EXPECT_EQ(static_cast<unsigned long>(ERROR_SHARING_VIOLATION), store.GetSaveError());
        EXPECT_EQ(StoreStep::Read, store.GetLastStoreError().step);
    }
    EXPECT_EQ(1, store.Save());
    EXPECT_EQ(0ul, store.GetSaveError());
    store.Get_m_HasChanged() = 0;
}

}  // namespace
}  // namespace vek

namespace vek {
namespace {

// Another program rewrites the file between the store's load and its save; the save merges the
// store's own change into what it finds, and a reload gives what the store held with the other
// program's lines beside it. Names match as the store's lookups match them (linguistically, case
// ignored), the file keeps the encoding it has then, and a simple list's items keep their keys.
TEST(CfgFileMerge, AnotherProgramsRewriteAndTheStoresChange)
{
    test::TempDir dir;
    struct Row {
        const char* what;
        std::string loaded, other;                  // the file at the load, and as the other program left it
        std::function<void(CCfgReader&)> change;    // the store's own change
        std::string saved;                          // the file after the save
        std::vector<std::array<const wchar_t*, 3>> reload;  // section, key, value (null: no such entry)
    };
    const auto set = [](const wchar_t* s, const wchar_t* k, const wchar_t* v) {
        return [=](CCfgReader& store) { ASSERT_EQ(1, store.SetValue(s, k, v)); };
    };
    const auto utf16 = [](const std::wstring& text) { return Encode(text, TextFileType::Utf16LE); };
    const Row rows[] = {
        {"every ASCII letter changes case", "[abcdefghijklmnopqrstuvwxyz]\r\nk=1\r\n",
         "[ABCDEFGHIJKLMNOPQRSTUVWXYZ]\r\nk=1\r\n", set(L"abcdefghijklmnopqrstuvwxyz", L"k", L"2"),
         "[ABCDEFGHIJKLMNOPQRSTUVWXYZ]\r\nk=2\r\n", {{L"ABCDEFGHIJKLMNOPQRSTUVWXYZ", L"k", L"2"}}},
        {"a key changes case", "[S]\r\nKey=1\r\n", "[S]\r\nKEY=1\r\nx=0\r\n", set(L"S", L"key", L"2"),
         "[S]\r\nKey=2\r\nx=0\r\n", {{L"S", L"KEY", L"2"}, {L"S", L"x", L"0"}}},
        {"\u00c4 becomes \u00e4", "[\xC4rger]\r\nk=1\r\n", "[\xE4rger]\r\nk=1\r\n", set(L"\u00c4rger", L"k", L"2"),
         "[\xE4rger]\r\nk=2\r\n", {{L"\u00e4rger", L"k", L"2"}}},
        {"\u00df and ss", "[S]\r\nstra\xDF" "e=1\r\n", "[S]\r\nSTRASSE=1\r\n", set(L"S", L"stra\u00dfe", L"2"),
         "[S]\r\nstra\xDF" "e=2\r\n", {{L"S", L"strasse", L"2"}}},
        {"a section deleted after a case change", "[\xC4rger]\r\nk=1\r\n[T]\r\nt=1\r\n",
         "[\xE4rger]\r\nk=1\r\nj=3\r\n[T]\r\nt=1\r\n", [](CCfgReader& s) { ASSERT_EQ(1, s.DeleteValue(L"\u00c4rger", L"k")); },
         "[\xE4rger]\r\nj=3\r\n[T]\r\nt=1\r\n", {{L"\u00c4rger", L"k", nullptr}, {L"\u00c4rger", L"j", L"3"}}},
        {"a section removed whose header changed case", "[\xC4rger]\r\nk=1\r\n[T]\r\nt=1\r\n",
         "[T]\r\nt=1\r\n[\xE4rger]\r\nk=1\r\n", [](CCfgReader& s) { ASSERT_EQ(1, s.DeleteSection(L"\u00e4rger")); },
         "[T]\r\nt=1\r\n", {{L"\u00c4rger", L"k", nullptr}, {L"T", L"t", L"1"}}},
        {"rewritten as UTF-16", "[S]\r\nk=1\r\n", utf16(L"[S]\r\nk=1\r\ncjk=\u4e2d\u6587\r\n"), set(L"S", L"k", L"2"),
         utf16(L"[S]\r\nk=2\r\ncjk=\u4e2d\u6587\r\n"), {{L"S", L"k", L"2"}, {L"S", L"cjk", L"\u4e2d\u6587"}}},
        {"UTF-8 without its mark reads as ANSI", "\xEF\xBB\xBF[S]\r\nz=\xC3\xA9\r\n", "[S]\r\nz=\xC3\xA9\r\n",
         set(L"S", L"k", L"\u00e4"), "[S]\r\nk=\xE4\r\nz=\xC3\xA9\r\n", {{L"S", L"z", L"\u00c3\u00a9"}, {L"S", L"k", L"\u00e4"}}},
        {"a simple list's item changes", "[L]\r\nSimpleList=1\r\nalpha\r\nbeta\r\ngamma\r\n",
         "[L]\r\nSimpleList=1\r\nalpha\r\nbeta\r\ngamma\r\n", set(L"L", L"00001", L"ALPHA2"),
         "[L]\r\nSimpleList=1\r\n00001=ALPHA2\r\n00002=beta\r\n00003=gamma\r\n",
         {{L"L", L"00001", L"ALPHA2"}, {L"L", L"00002", L"beta"}, {L"L", L"00003", L"gamma"}, {L"L", L"00004", nullptr}}},
        {"a simple list's item goes", "[L]\r\nSimpleList=True\r\nalpha\r\nbeta\r\ngamma\r\n",
         "[L]\r\nSimpleList=True\r\nalpha\r\nbeta\r\ngamma\r\n", [](CCfgReader& s) { ASSERT_EQ(1, s.DeleteValue(L"L", L"00002")); },
         "[L]\r\nSimpleList=True\r\n00001=alpha\r\n00003=gamma\r\n",
         {{L"L", L"00001", L"alpha"}, {L"L", L"00002", nullptr}, {L"L", L"00003", L"gamma"}}},
        {"a simple list gets an item beside another program's", "[L]\r\nSimpleList=1\r\nalpha\r\n",
         "[L]\r\nSimpleList=1\r\nalpha\r\nbeta\r\n", set(L"L", L"00007", L"eta"),
         "[L]\r\n00007=eta\r\nSimpleList=1\r\n00001=alpha\r\n00002=beta\r\n",
         {{L"L", L"00001", L"alpha"}, {L"L", L"00002", L"beta"}, {L"L", L"00007", L"eta"}}},
        {"a second switch stays an entry", "[L]\r\nSimpleList=1\r\nalpha\r\n[M]\r\nSimpleList=1\r\nx\r\n",
         "[L]\r\nSimpleList=1\r\nalpha\r\n[M]\r\nSimpleList=1\r\nx\r\n", set(L"L", L"00001", L"ALPHA2"),
         "[L]\r\nSimpleList=1\r\n00001=ALPHA2\r\n[M]\r\nSimpleList=1\r\n00002=x\r\n",
         {{L"L", L"00001", L"ALPHA2"}, {L"M", L"SimpleList", L"1"}, {L"M", L"00002", L"x"}}},
        {"duplicates: the first of a key is the store's", "[S]\r\nk=1\r\nk=2\r\n", "[S]\r\nk=1\r\nk=2\r\n[s]\r\nk=3\r\n",
         set(L"S", L"k", L"9"), "[S]\r\nk=9\r\nk=2\r\n[s]\r\nk=3\r\n", {{L"S", L"k", L"9"}}},
        {"the loaded value set again", "[S]\r\nk1=v1\r\n", "[S]\r\nk1=OTHER\r\n", set(L"S", L"k1", L"v1"),
         "[S]\r\nk1=v1\r\n", {{L"S", L"k1", L"v1"}}},
        {"an emptied store removes its own lines only", "[A]\r\na=1\r\n", "[A]\r\na=1\r\n\r\n[X]\r\nx=1\r\n",
         [](CCfgReader& s) { ASSERT_EQ(1, s.DeleteSection(L"A")); }, "\r\n[X]\r\nx=1\r\n",
         {{L"A", L"a", nullptr}, {L"X", L"x", L"1"}}},
        {"a removed header keeps the text after a lone line feed", "[A]\nk=1\r\n[B]\r\nb=1\r\n",
         "[A]\nk=1\r\n[B]\r\nb=1\r\n", [](CCfgReader& s) { ASSERT_EQ(1, s.DeleteSection(L"A")); },
         "k=1\r\n[B]\r\nb=1\r\n", {{L"B", L"b", L"1"}}},
        {"a header with more brackets", "[A] ; see [B]\r\nk=1\r\n[A]]\r\nj=1\r\n", "[A] ; see [B]\r\nk=1\r\n[A]]\r\nj=1\r\n",
         [](CCfgReader& s) { ASSERT_EQ(1, s.DeleteValue(L"A", L"j")); }, "[A] ; see [B]\r\nk=1\r\n[A]]\r\n",
         {{L"A", L"k", L"1"}, {L"A", L"j", nullptr}}},
        {"a new section with no entry yet", "[A]\r\na=1\r\n", "[A]\r\na=1\r\n",
         [](CCfgReader& s) { ASSERT_EQ(1, s.SetValue(L"N", L"k", L"1")); ASSERT_EQ(1, s.DeleteValue(L"N", L"k")); },
         "[A]\r\na=1\r\n\r\n[N]\r\n", {{L"A", L"a", L"1"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring path = dir.File(L"merge.ini");
        WriteBytes(path, row.loaded);
        {
            CCfgReader store(path.c_str(), 0);
            ASSERT_EQ(1, store.IsInit());
            row.change(store);
            WriteBytes(path, row.other);
            EXPECT_EQ(1, store.Save());
            EXPECT_EQ(0u, store.GetSaveError());
        }
        EXPECT_EQ(row.saved, ReadBytes(path));
        CCfgReader again(path.c_str(), 0);
        for (const auto& [section, key, value] : row.reload) {
            int found = 0;
            const std::wstring got = Value(again, section, key, &found);
            EXPECT_EQ(value != nullptr ? 1 : 0, found) << testing::PrintToString(std::wstring(key));
            if (value != nullptr) {
                EXPECT_EQ(value, got);
            }
        }
    }
}

// A store that never changed writes nothing, also where it holds nothing and another program made
// the file meanwhile; a character the file's encoding (as another program left it) cannot hold
// fails the save with the reason, and the file stays as it was.
TEST(CfgFileMerge, NothingWrittenUnlessChangedAndNothingLost)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"merge.ini");
    {
        CCfgReader store(path.c_str(), 0);
        ASSERT_EQ(1, store.IsInit());
        WriteBytes(path, "[X]\r\nx=1\r\n");
        EXPECT_EQ(1, store.Save());
    }
    EXPECT_EQ("[X]\r\nx=1\r\n", ReadBytes(path));

    WriteBytes(path, Encode(L"[S]\r\nk=\u4e2d\r\n", TextFileType::Utf16LE));
    {
        CCfgReader store(path.c_str(), 0);
        ASSERT_EQ(1, store.SetValue(L"S", L"k2", L"\u6587"));
        WriteBytes(path, "[S]\r\nk=1\r\n");
        EXPECT_EQ(0, store.Save());
        EXPECT_EQ(static_cast<unsigned long>(ERROR_NO_UNICODE_TRANSLATION), store.GetSaveError());
        // Section names outer blanks would change are refused, as keys are.
        EXPECT_EQ(0, store.SetValue(L" A", L"k", L"1"));
        EXPECT_EQ(0, store.SetValue(L"N ", L"k", L"1"));
        EXPECT_EQ(-1, store.AddEntry(L" N", L"k"));
        store.Delete();
    }
    EXPECT_EQ("[S]\r\nk=1\r\n", ReadBytes(path));
}

// Two programs of ours meet in one file: vekinfo saves its sets between this store's load and save,
// naming the section in other letters that compare equal, and setting a value this store then sets
// back to the one it loaded. Both saves merge; a reload holds each program's last word.
TEST(CfgFileMerge, TwoOfOurProgramsMeetInOneFile)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"two.ini");
    WriteBytes(path, "[\xC4rger]\r\nk=1\r\nk1=v1\r\n\r\n[Stra\xDF" "e]\r\nx=1\r\n");
    {
        CCfgReader store(path.c_str(), 0);
        ASSERT_EQ(1, store.IsInit());
        const test::ProcessResult other = test::RunProcess(
            test::BuildFile(L"tools\\vekinfo.exe"),
            {L"cfg-set", path, L"0", L"\u00e4RGER", L"j", L"3", L"\u00e4rger", L"k1", L"OTHER", L"STRASSE", L"y", L"2"});
        ASSERT_EQ(0u, other.exitCode) << testing::PrintToString(other.err);
        EXPECT_EQ(1, store.SetValue(L"\u00c4rger", L"k", L"2"));
        EXPECT_EQ(1, store.SetValue(L"\u00c4rger", L"k1", L"v1"));
        EXPECT_EQ(1, store.DeleteValue(L"strasse", L"x"));
        EXPECT_EQ(1, store.Save());
    }
    EXPECT_EQ("[\xC4rger]\r\nj=3\r\nk=2\r\nk1=v1\r\n\r\n[Stra\xDF" "e]\r\ny=2\r\n", ReadBytes(path));
    CCfgReader again(path.c_str(), 0);
    EXPECT_EQ(2, again.Get_m_KeyStrings().GetSize());
    EXPECT_EQ(L"3", Value(again, L"\u00c4rger", L"j"));
    EXPECT_EQ(L"2", Value(again, L"\u00e4rger", L"k"));
    EXPECT_EQ(L"v1", Value(again, L"\u00c4RGER", L"k1"));
    EXPECT_EQ(L"2", Value(again, L"strasse", L"y"));
}

}  // namespace
}  // namespace vek

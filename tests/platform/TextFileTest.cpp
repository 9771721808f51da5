/*
 * Puts known bytes into temporary files, runs the text readers and writers on them and compares
 * type, text, counts and error codes with tables of expected results. ReadAll wraps ReadTextFile
 * for the table tests, while other tests hand an open handle to the whole-file reads and to
 * WriteTextFile, or call DecodeText and EncodeText without a file. Output variables often start
 * with stale values, so that one left untouched by the callee shows up. The simulated file
 * failures live outside the test's own variables, so a test that arms one has to reset it before
 * it ends.
 */
#include "platform/TextFile.h"

#include "platform/FileCalls.h"
#include "platform/Handle.h"
#include "tests/support/FileHolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace vek {
namespace {

using B = std::string;

// What one ReadTextFile call gave: its raw return value, the reported type, and the text cut to
// the reported number of characters, so that the sentinel behind it is never part of a comparison.
struct Read {
    int ok;
    TextFileType::Type type;
    std::wstring text;
};

// Reads the whole file through ReadTextFile into a buffer with a sentinel behind its capacity.
Read ReadAll(const test::TempDir& dir, const B& bytes)
{
    // The name is fixed, so calls that share a directory reuse one file. The writing test below
    // keeps its own output under another name and can therefore call ReadAll in the same
    // directory.
    const std::wstring path = dir.File(L"t.txt");
    test::WriteBytes(path, bytes);
    CKernelHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // One character per byte is enough capacity: a carried byte gives one unit and a four-byte
    // UTF-8 sequence gives two. The eight further elements lie beyond the capacity passed on; for
    // a file of 6 bytes, elements 6 to 13 must still hold 0xBDBD afterwards.
    std::vector<wchar_t> buf(bytes.size() + 8, 0xBDBD);
    // Both start values are ones no caller expects back: 12345 is larger than any file read
    // through here, and no table expects Utf7 from a read. An output that is never set therefore
    // fails a check.
    DWORD chars = 12345;
    TextFileType::Type type = TextFileType::Utf7;
    const int ok = ReadTextFile(f.Get(), buf.data(), static_cast<DWORD>(bytes.size()), &chars, &type);
    for (std::size_t i = bytes.size(); i < buf.size(); ++i)
        EXPECT_EQ(wchar_t(0xBDBD), buf[i]) << "written past the buffer at " << i;
    EXPECT_LE(chars, bytes.size());
    // For an empty file the reported count is not used, so the string is empty whatever the count
    // holds.
    return {ok, type, std::wstring(buf.data(), bytes.empty() ? 0 : chars)};
}

TEST(TextFile, DetectsByTheFirstBytes)
{
    struct Case {
        B bytes;
        TextFileType::Type type;
    };
    // The rows stand on both sides of a boundary: EF BB BF is a UTF-8 mark, but EF BB alone is
    // Ansi; the XML prefix also counts in capitals, but cut to four characters it does not.
    // Anything unrecognised, including no bytes, is Ansi.
    const Case cases[] = {
        {"\xFF\xFE", TextFileType::Utf16LE}, {"\xFE\xFF\x00", TextFileType::Utf16BE},
        {"\xEF\xBB\xBF", TextFileType::Utf8Bom}, {"\xEF\xBB", TextFileType::Ansi},
        {"<?XML version", TextFileType::Utf8Xml}, {"<?xm", TextFileType::Ansi},
        {"<html>", TextFileType::Ansi}, {"", TextFileType::Ansi}, {"\xFF", TextFileType::Ansi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bytes " << testing::PrintToString(c.bytes));
        EXPECT_EQ(c.type, DetectTextFileType(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()));
    }
}

TEST(TextFile, ReadsEveryRecognisedEncoding)
{
    test::TempDir dir;
    struct Case {
        B bytes;
        int ok;
        TextFileType::Type type;
        std::wstring text;
    };
    // Literals are split where a hex escape would otherwise swallow the next character, as A is a
    // hex digit too. Content with zero bytes is built with an explicit length, since the string
    // would end at the first zero: 6 is two mark bytes and two units of two bytes. The E4 row
    // needs an ANSI code page that maps this byte to U+00E4, such as Windows-1252.
    const Case cases[] = {
        {B("\xFF\xFE" "A\0B\0", 6), 1, TextFileType::Utf16LE, L"AB"},
        {B("\xFF\xFE" "A\0B", 5), 1, TextFileType::Utf16LE, L"A"},  // odd last byte dropped
        {"\xFF\xFE", 1, TextFileType::Utf16LE, L""},
        {B("\xFE\xFF\0A", 4), 1, TextFileType::Utf16BE, L"A"},
        {"\xEF\xBB\xBF" "a", 1, TextFileType::Utf8Bom, L"a"},
        {"\xEF\xBB\xBF" "\xC3\xA4\xE2\x82\xAC", 1, TextFileType::Utf8Bom, L"\u00e4\u20ac"},
        {"<?XML version='1.0'?>\xC3\xA4", 1, TextFileType::Utf8Xml, L"<?XML version='1.0'?>\u00e4"},
        {"[S]\r\nk=\xE4", 1, TextFileType::Ansi, L"[S]\r\nk=\u00e4"},
        {"<html>", 1, TextFileType::Ansi, L"<html>"},
        // Bytes that are not UTF-8: carried one by one, never written past the buffer.
        {"\xEF\xBB\xBF\xFF\xFE\xC3", 1, TextFileType::Utf8Bom, L"\xDCFF\xDCFE\xDCC3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bytes " << testing::PrintToString(c.bytes));
        const Read r = ReadAll(dir, c.bytes);
        // Compared as truth values, so any nonzero return counts as success.
        EXPECT_EQ(c.ok != 0, r.ok != 0);
        EXPECT_EQ(c.type, r.type);
        EXPECT_EQ(c.text, r.text);
    }
}

// The whole-file reads start at the file's start wherever it stands, refuse a file beyond their
// limit and report a failed read with the system's code.
TEST(TextFile, WholeFileReadsTakeEveryByteUpToTheirLimit)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"w.txt");
    struct Case {
        const char* what;
        B bytes;
        std::size_t limit;
        DWORD result;
    };
    // The limit counts bytes of the file with its mark, not characters: the same 6 bytes pass with
    // limit 6 and are refused with limit 5, though they hold just two characters.
    const Case cases[] = {
        {"empty", B(), 10, ERROR_SUCCESS},
        {"at the limit", B("\xFF\xFE" "A\0B\0", 6), 6, ERROR_SUCCESS},
        {"one byte beyond", B("\xFF\xFE" "A\0B\0", 6), 5, ERROR_FILE_TOO_LARGE},
        {"zero bytes inside", B("a\0b", 3), 3, ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteBytes(path, c.bytes);
        // The handle shares reading only, so writing the next case to the same path relies on this
        // handle being closed when the round ends.
        CKernelHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(f);
        // A distance of zero from FILE_END puts the pointer behind the last byte, where a read
        // from the current position would find nothing.
        LARGE_INTEGER end{};
        ::SetFilePointerEx(f.Get(), end, nullptr, FILE_END);  // read from the start all the same
        B bytes = "stale";
        EXPECT_EQ(c.result, ReadWholeFile(f.Get(), c.limit, bytes));
        // A refused file empties the output instead of leaving the old content, so a caller cannot
        // mistake stale bytes for the file's.
        EXPECT_EQ(c.result == ERROR_SUCCESS ? c.bytes : B(), bytes);

        std::wstring text = L"stale";
        std::string odd = "stale";
        TextFileType::Type type = TextFileType::Utf7;
        ULONGLONG size = 99;
        DWORD got = 99, error = 0;
        // The pointer is not set back after the first read, so this one too has to find the start
        // of the file by itself.
        const FileTextRead read = ReadWholeFileText(f.Get(), c.limit, text, type, odd, size, got, error);
        if (c.result != ERROR_SUCCESS) {
            EXPECT_EQ(FileTextRead::Failed, read);
            EXPECT_EQ(c.result, error);
            continue;
        }
        EXPECT_EQ(FileTextRead::Read, read);
        EXPECT_EQ(c.bytes.size(), size);
        EXPECT_EQ(c.bytes.size(), got);
        std::wstring expected;
        // An empty file is reported as None, whereas DetectTextFileType answers Ansi for zero
        // bytes; that is why the detector is asked only when there are bytes. For these the test
        // checks that the whole-file read agrees with detection followed by DecodeText.
        TextFileType::Type expectedType = TextFileType::None;
        if (!c.bytes.empty()) {
            expectedType = DetectTextFileType(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
            ASSERT_TRUE(DecodeText(c.bytes, expectedType, expected));
        }
        EXPECT_EQ(expectedType, type);
        EXPECT_EQ(expected, text);
        EXPECT_EQ("", odd);
    }

    // The odd last byte of a UTF-16 file is kept beside the text, in both byte orders.
    for (const B& bytes : {B("\xFF\xFE" "A\0B", 5), B("\xFE\xFF\0A\0", 5)}) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        test::WriteBytes(path, bytes);
        CKernelHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        std::wstring text;
        std::string odd;
        TextFileType::Type type = TextFileType::None;
        ULONGLONG size = 0;
        DWORD got = 0, error = 0;
        EXPECT_EQ(FileTextRead::Read, ReadWholeFileText(f.Get(), 100, text, type, odd, size, got, error));
        EXPECT_EQ(L"A", text);
        // Two mark bytes and one unit use up indexes 0 to 3, so index 4 is left over. It is the
        // letter B in the first file and a zero byte in the second, where the string must still
        // have length one.
        EXPECT_EQ(B(1, bytes[4]), odd);
    }

    // A read that fails gives the system's code, and nothing of the file.
    test::WriteBytes(path, "[S]\r\nk=v");
    CKernelHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // With 2, the first counted call succeeds and the next one fails, so work already done has to
    // be discarded: the text must be empty in both rounds.
    for (long call : {1L, 2L}) {
        SCOPED_TRACE(testing::Message() << "read " << call << " fails");
        ResetFileCalls();
        FailFileCallOnce(call);
        std::wstring text = L"stale";
        std::string odd;
        TextFileType::Type type = TextFileType::None;
        ULONGLONG size = 0;
        DWORD got = 0, error = 0;
        EXPECT_EQ(FileTextRead::Failed, ReadWholeFileText(f.Get(), 100, text, type, odd, size, got, error));
        EXPECT_EQ(static_cast<DWORD>(ERROR_IO_DEVICE), error);
        EXPECT_EQ(L"", text);
        // The read above has used up calls, so counting starts afresh before the first call is
        // made to fail again.
        ResetFileCalls();
        FailFileCallOnce(1);
        B bytes = "stale";
        EXPECT_EQ(static_cast<DWORD>(ERROR_IO_DEVICE), ReadWholeFile(f.Get(), 100, bytes));
        EXPECT_EQ(B(), bytes);
    }
    // The failure state outlives this test and would otherwise reach the tests that run after it
    // in the same process.
    ResetFileCalls();
}

// Text read and written unchanged gives the bytes it was read from, also where they do not decode.
TEST(TextFile, BytesThatDoNotDecodeComeBackUnchanged)
{
    // The values 1 to 255 in rising order; zero is left out. Read as UTF-8, no byte from 80 up
    // joins a sequence, because the continuation bytes 80 to BF all come before the lead bytes, so
    // each of these 128 bytes has to be carried.
    B everyByte;
    for (int b = 1; b < 256; ++b)
        everyByte += static_cast<char>(b);
    struct Case {
        const char* name;
        B bytes;  // byte order mark included
        TextFileType::Type type;
        std::wstring text;  // empty: not compared
    };
    // A carried byte becomes the unit DC00 plus its value: FF gives DCFF. In the first row C3
    // expects a continuation byte but meets 28, so C3 is carried and 28 stays an ordinary
    // parenthesis; the cut sequence E2 82 at the end gives two units, DCE2 and DC82.
    const Case cases[] = {
        {"broken UTF-8", "\xEF\xBB\xBF" "a\xFF\xC3\x28\xE2\x82", TextFileType::Utf8Bom, L"a\xDCFF\xDCC3(\xDCE2\xDC82"},
        {"overlong and surrogate forms", "<?xml\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80", TextFileType::Utf8Xml,
         L"<?xml\xDCC0\xDCAF\xDCED\xDCA0\xDC80\xDCF4\xDC90\xDC80\xDC80"},
        {"four-byte UTF-8", "\xEF\xBB\xBF\xF0\x9F\x98\x80\xC3\xA4", TextFileType::Utf8Bom, L"\U0001F600\u00e4"},
        {"cut at the end", "\xEF\xBB\xBF" "ab\xF0\x9F\x98", TextFileType::Utf8Bom, L"ab\xDCF0\xDC9F\xDC98"},
        {"every ANSI byte", everyByte, TextFileType::Ansi, L""},
        {"every OEM byte", everyByte, TextFileType::Oem, L""},
        {"every byte after a UTF-8 mark", "\xEF\xBB\xBF" + everyByte, TextFileType::Utf8Bom, L""},
        {"lone surrogates in UTF-16", B("\xFF\xFE\x00\xD8\x80\xDC" "a\0", 8), TextFileType::Utf16LE, L"\xD800\xDC80" L"a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring text;
        // The type is passed in rather than detected, which lets the same 255 bytes run once as
        // Ansi and once as Oem.
        ASSERT_TRUE(DecodeText(c.bytes, c.type, text));
        if (!c.text.empty()) {
            EXPECT_EQ(c.text, text);
        }
        B bytes;
        // The decoded text does not contain the byte order mark, so EncodeText has to put it back
        // from the type alone for the bytes to match.
        ASSERT_TRUE(EncodeText(text, c.type, bytes));
        EXPECT_EQ(c.bytes, bytes);
    }
    // Lone surrogates that carry no byte are no UTF-8 and are written as the replacement character.
    B bytes;
    // D800 is followed by a letter instead of a low half, and DC10 lies below DC80, where the
    // carried units begin, so neither stands for a byte. Each becomes EF BF BD.
    ASSERT_TRUE(EncodeText(L"a\xD800" L"b\xDC10", TextFileType::Utf8Xml, bytes));
    EXPECT_EQ("a\xEF\xBF\xBD" "b\xEF\xBF\xBD", bytes);
}

TEST(TextFile, ZeroBytesReadNothing)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"empty.txt");
    test::WriteBytes(path, "");
    CKernelHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    wchar_t out = L'x';
    DWORD chars = 5;
    TextFileType::Type type = TextFileType::Ansi;
    // Even with capacity 0 one terminating zero is written, so a caller must provide room for at
    // least one character. The type changes to None and the return value is 0.
    EXPECT_EQ(0, ReadTextFile(f.Get(), &out, 0, &chars, &type));
    EXPECT_EQ(L'\0', out);
    EXPECT_EQ(TextFileType::None, type);
}

TEST(TextFile, WritesEveryTypeAndReadsItBack)
{
    test::TempDir dir;
    // The characters are chosen for their differing cost: two take two bytes in UTF-8, the euro
    // sign takes three and is absent from some code pages, and the plus sign is UTF-7's shift
    // character and needs escaping.
    const std::wstring text = L"[S]\r\nk=\u00e4\u00df\u20ac+x";
    // A marker that selects the hand-written decoding below; it is never passed to
    // MultiByteToWideChar.
    constexpr UINT kUtf16 = 1200;
    struct Case {
        TextFileType::Type type;
        B prefix;
        UINT codePage;  // how the bytes after the prefix decode; kUtf16 for UTF-16
        TextFileType::Type readsAs;
    };
    // Types written without a mark read back as Ansi, because nothing in their first bytes gives
    // them away. That includes Utf8Xml here, as the text does not begin with an XML declaration.
    const Case cases[] = {
        {TextFileType::Ansi, "", CP_ACP, TextFileType::Ansi},
        {TextFileType::Utf16LE, "\xFF\xFE", kUtf16, TextFileType::Utf16LE},
        {TextFileType::Utf16BE, "\xFE\xFF", kUtf16, TextFileType::Utf16BE},
        {TextFileType::Utf8Bom, "\xEF\xBB\xBF", CP_UTF8, TextFileType::Utf8Bom},
        {TextFileType::Utf8Xml, "", CP_UTF8, TextFileType::Ansi},
        {TextFileType::Oem, "", CP_OEMCP, TextFileType::Ansi},
        {TextFileType::Utf7, "", CP_UTF7, TextFileType::Ansi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        const std::wstring path = dir.File(L"w.txt");
        {
            // The handle shares nothing, so the inner block has to close it before ReadBytes opens
            // the same path.
            CKernelHandle f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            DWORD written = 0;
            EXPECT_EQ(1, WriteTextFile(f.Get(), text.c_str(), static_cast<DWORD>(text.size()), &written, c.type));
            // The count is in bytes and includes the prefix: the 12 characters give 2 + 24 = 26 as
            // UTF-16 and 3 + 16 = 19 as UTF-8 with its mark.
            EXPECT_EQ(::GetFileSize(f.Get(), nullptr), written);
        }
        const B bytes = test::ReadBytes(path);
        ASSERT_EQ(c.prefix, bytes.substr(0, c.prefix.size()));
        const B body = bytes.substr(c.prefix.size());
        std::wstring decoded;
        if (c.codePage == kUtf16) {
            // Units are put together by hand, independently of the code under test: 20 AC is the
            // euro sign in big-endian order, AC 20 in little-endian.
            for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
                const unsigned a = static_cast<unsigned char>(body[i]), b = static_cast<unsigned char>(body[i + 1]);
                decoded += static_cast<wchar_t>(c.type == TextFileType::Utf16BE ? (a << 8 | b) : (b << 8 | a));
            }
        } else {
            decoded.resize(body.size());
            decoded.resize(static_cast<std::size_t>(::MultiByteToWideChar(
                c.codePage, 0, body.data(), static_cast<int>(body.size()), decoded.data(), static_cast<int>(body.size()))));
        }
        std::wstring expected = text;
        // A code page may lack some of the characters, so the expected text makes the same round
        // trip through the system's conversion instead of being the original.
        if (c.type == TextFileType::Ansi || c.type == TextFileType::Oem) {
            // Characters the code page lacks become its default character.
            std::string narrow(text.size() * 2, '\0');
            BOOL usedDefault = FALSE;
            const UINT cp = c.type == TextFileType::Ansi ? CP_ACP : CP_OEMCP;
            narrow.resize(static_cast<std::size_t>(::WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()),
                                                                         narrow.data(), static_cast<int>(narrow.size()),
                                                                         nullptr, &usedDefault)));
            expected.resize(narrow.size());
            expected.resize(static_cast<std::size_t>(::MultiByteToWideChar(cp, 0, narrow.data(), static_cast<int>(narrow.size()),
                                                                           expected.data(), static_cast<int>(expected.size()))));
        }
        EXPECT_EQ(expected, decoded);
        EXPECT_EQ(c.readsAs, ReadAll(dir, bytes).type);
    }
}

TEST(TextFile, WritesNothingForNoCharactersOrAnUnknownType)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"w.txt");
    CKernelHandle f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 7;
    EXPECT_EQ(0, WriteTextFile(f.Get(), L"abc", 0, &written, TextFileType::Utf8Bom));
    EXPECT_EQ(0u, written);
    for (int type : {0, 6, 9, -1}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(0, WriteTextFile(f.Get(), L"abc", 3, &written, static_cast<TextFileType::Type>(type)));
    }
    // Checked after both kinds of refusal: not even a byte order mark may have reached the file.
    EXPECT_EQ(0u, ::GetFileSize(f.Get(), nullptr));
    EXPECT_EQ(1, WriteAnsiFile(f.Get(), L"a\u00e4", 2, &written));
    EXPECT_EQ(2u, written);
}

TEST(TextFile, Utf7OfManyNonAsciiCharactersIsWrittenWhole)
{
    // Alternating characters cost UTF-7 five bytes each: more than four per character.
    std::wstring text;
    for (int i = 0; i < 2000; ++i)
        text += L"a\u20ac";
    std::string bytes;
    ASSERT_TRUE(EncodeText(text, TextFileType::Utf7, bytes));
    // Each pair costs six bytes, the letter itself and +IKw- for the euro sign, so 2000 pairs need
    // 12000. The bound is 4 * 4000 / 2 + 1024 = 9024, which a result cut at that size would not
    // exceed.
    EXPECT_GT(bytes.size(), 4 * text.size() / 2 + 1024);
    std::wstring back(bytes.size(), L'\0');
    back.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF7, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                               back.data(), static_cast<int>(back.size()))));
    EXPECT_EQ(text, back);
}

}  // namespace
}  // namespace vek

/*
 * Runs CopyToBuffer, DeliverPath and FileExists over tables of edge cases: exact fits, one
 * character too many, empty and null input. Buffers and flags are preset to marker values, so a
 * write past the limit, a write to the wrong buffer or a missing write shows as a wrong marker.
 * The file cases work in a temporary folder of their own.
 */
#include "platform/Buffer.h"
#include "platform/TextFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <new>
#include <string>

namespace vek {
namespace {

TEST(CopyToBuffer, AlwaysTerminatesAndNeverPassesTheCapacity)
{
    struct Case {
        const wchar_t* src;
        std::size_t cch;
        bool complete;
        const wchar_t* got;
    };
    // The capacity includes the terminator: "abc" just fits into 4, while "abcd" is cut to "abc"
    // and reported as incomplete. With a capacity of 1 only the terminator fits.
    const Case cases[] = {
        {L"abc", 4, true, L"abc"}, {L"abcd", 4, false, L"abc"}, {L"", 1, true, L""},
        {L"abc", 1, false, L""},   {L"a", 260, true, L"a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.src << " into " << c.cch);
        wchar_t buf[300];
        // The string comparison stops at the terminator, so this filler is what reveals a write at
        // or beyond c.cch.
        std::wmemset(buf, 0xBDBD, 300);
        EXPECT_EQ(c.complete, CopyToBuffer(buf, c.cch, c.src));
        EXPECT_STREQ(c.got, buf);
        for (std::size_t i = c.cch; i < 300; ++i)
            ASSERT_EQ(wchar_t(0xBDBD), buf[i]) << "written past the capacity at " << i;
    }
    EXPECT_FALSE(CopyToBuffer(nullptr, 10, L"x"));
    // With a capacity of 0 there is no room even for a terminator, so the character must stay as
    // it was.
    wchar_t one = L'q';
    EXPECT_FALSE(CopyToBuffer(&one, 0, L"x"));
    EXPECT_EQ(L'q', one);
}

TEST(DeliverPath, WritesTheCallersBufferOrItsOwnAndEmptiesItForWhatDoesNotFit)
{
    struct Case {
        const char* what;
        std::wstring text;
        bool throws;
        std::wstring got;
    };
    // 259 characters and the terminator take 260 places, the longest text delivered whole. One
    // more gives an empty string, not a cut one as CopyToBuffer would. An exception from compute
    // must not escape and ends as an empty string too.
    const Case cases[] = {
        {"fits", L"C:\\x", false, L"C:\\x"},
        {"259 characters", std::wstring(259, L'a'), false, std::wstring(259, L'a')},
        {"260 characters", std::wstring(260, L'a'), false, L""},
        {"compute throws", L"C:\\x", true, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto compute = [&c]() -> std::wstring {
            if (c.throws)
                throw std::bad_alloc();
            return c.text;
        };
        // One element more than a path buffer, as a guard behind its end.
        wchar_t caller[kPathChars + 1];
        wchar_t own[kPathChars];
        std::wmemset(caller, L'#', kPathChars + 1);
        std::wmemset(own, L'#', kPathChars);
        // Two pointers are compared here, so this checks which buffer is returned; the next line
        // compares the text.
        EXPECT_EQ(caller, DeliverPath(caller, own, compute));
        EXPECT_EQ(c.got, caller);
        EXPECT_EQ(L'#', caller[kPathChars]);  // never past the path buffer
        EXPECT_EQ(L'#', own[0]);              // the own buffer only without a caller's
        EXPECT_EQ(own, DeliverPath(nullptr, own, compute));
        EXPECT_EQ(c.got, own);
    }
}

TEST(FileExists, FilesFoldersAndTrailingBackslashes)
{
    test::TempDir dir;
    test::WriteBytes(dir.File(L"f.txt"), "x");
    const std::wstring folder = dir.Path();
    struct Case {
        std::wstring path;
        bool withFlag;
        int result;
        int flag;
    };
    // Passing a flag is what makes folders count: the same folder gives 0 without it, and 1 with
    // the flag set to 1 when it is passed. One trailing backslash is accepted, two are not, and a
    // drive root is not found in either spelling.
    const Case cases[] = {
        {dir.File(L"f.txt"), false, 1, 0},
        {dir.File(L"f.txt"), true, 1, 0},
        {folder, false, 0, 0},
        {folder, true, 1, 1},
        {folder + L"\\", true, 1, 1},
        {folder + L"\\\\", true, 0, 0},
        // A forward slash is no backslash: not trimmed, so the search finds no folder or file there.
        {folder + L"/", true, 0, 0},
        {dir.File(L"f.txt") + L"/", true, 0, 0},
        {dir.File(L"missing.txt"), true, 0, 0},
        {L"C:\\", true, 0, 0},
        {L"C:/", true, 0, 0},
        {L"x", true, 0, 0},
        {L"", true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << (c.withFlag ? " with flag" : ""));
        // 7 is neither expected value, so the check also proves that the flag is written when
        // nothing is found.
        int flag = 7;
        EXPECT_EQ(c.result, FileExists(c.path.c_str(), c.withFlag ? &flag : nullptr));
        if (c.withFlag) {
            EXPECT_EQ(c.flag, flag);
        }
    }
    EXPECT_EQ(0, FileExists(nullptr));
}

}  // namespace
}  // namespace vek

// The test fixtures themselves: what they put into names must not change what the library sees.
#include "tests/support/TempDir.h"

#include "base/Win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <set>

namespace vek::test {
namespace {

bool HasDigit(const std::wstring& text)
{
    return std::any_of(text.begin(), text.end(), [](wchar_t c) { return std::iswdigit(c) != 0; });
}

// Process ids reach the years release detection treats as too new (2021 to 2999).
TEST(LetterTag, NoDigitsAndDistinctForEveryNumber)
{
    // The expected tags are base 26 with a as zero. 2024 is 2 * 676 + 25 * 26 + 22, which gives c,
    // z, w; 2999 is 4 * 676 + 11 * 26 + 9, which gives e, l, j.
    const struct {
        unsigned long number;
        const wchar_t* tag;
    } cases[] = {{0, L"a"}, {25, L"z"}, {26, L"ba"}, {2024, L"czw"}, {2999, L"elj"}, {0xFFFFFFFFul, L"nxmrlxv"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(c.tag, LetterTag(c.number));
    }
    std::set<std::wstring> seen;
    // 7 shares no factor with 26, so the sampled numbers run through all 26 last letters.
    for (unsigned long n = 0; n < 20000; n += 7) {
        const std::wstring tag = LetterTag(n);
        ASSERT_FALSE(HasDigit(tag)) << n;
        ASSERT_TRUE(seen.insert(tag).second) << "two numbers give " << std::string(tag.begin(), tag.end());
    }
}

TEST(TempDir, FreshFolderWithoutDigitsInItsName)
{
    // Kept outside the block because the path is needed after the folder's object has been
    // destroyed.
    std::wstring first;
    {
        TempDir a;
        TempDir b;
        first = a.Path();
        ASSERT_NE(a.Path(), b.Path());
        for (const TempDir* d : {&a, &b}) {
            // Only the last component is looked at: the temporary path above it belongs to the
            // system and may hold digits.
            const std::wstring name = d->Path().substr(d->Path().rfind(L'\\') + 1);
            EXPECT_FALSE(HasDigit(name)) << std::string(name.begin(), name.end());
            EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, ::GetFileAttributesW(d->Path().c_str()) & FILE_ATTRIBUTE_DIRECTORY);
        }
        // A file, a subfolder and a file inside it make the destructor recurse; RemoveDirectoryW
        // alone refuses a folder that is not empty.
        WriteBytes(a.File(L"f.txt"), "x");
        ASSERT_TRUE(::CreateDirectoryW(a.File(L"sub").c_str(), nullptr));
        WriteBytes(a.File(L"sub\\g.txt"), "y");
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(first.c_str())) << "the folder was left behind";
}

}  // namespace
}  // namespace vek::test

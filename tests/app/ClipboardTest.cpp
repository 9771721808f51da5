/*
 * Checks that CopyToClipboard returns 0 and keeps the clipboard for null or empty text, and
 * otherwise returns 1 and leaves ANSI text there, read back through the test helpers.
 */
#include "app/Clipboard.h"

#include "tests/support/Windows.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

TEST(Clipboard, CopiesAnsiTextAndLeavesItAloneForNothing)
{
    // Set once for both rounds of the loop: the sentinel has to outlive the null and the empty
    // call.
    ASSERT_TRUE(test::SetClipboardAnsi("sentinel"));
    std::string got;
    for (const wchar_t* nothing : {static_cast<const wchar_t*>(nullptr), L""}) {
        EXPECT_EQ(0, CopyToClipboard(nothing));
        ASSERT_TRUE(test::GetClipboardAnsi(got));
        EXPECT_EQ("sentinel", got);
    }
    struct Case {
        const wchar_t* text;
        std::string ansi;
    };
    const Case cases[] = {
        {L"ABC-123", "ABC-123"},
        {L"M\u00fcller \u00df", "M\xfcller \xdf"},   // code page 1252
        {L"x\u4e2dy", "x?y"},                        // not in the code page
    };
    for (const auto& c : cases) {
        EXPECT_EQ(1, CopyToClipboard(c.text));
        ASSERT_TRUE(test::GetClipboardAnsi(got));
        EXPECT_EQ(c.ansi, got);
    }
}

}  // namespace
}  // namespace vek

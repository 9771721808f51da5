// The CUIx module's entry names: its own decoding gives the text the system's MultiByteToWideChar
// gives, byte for byte of code page 437 and for well- and ill-formed UTF-8 alike.
#include "companions/menpack/ZipNames.h"

#include "base/Win.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vek {
namespace {

std::wstring SystemDecode(const std::string& raw, UINT codePage)
{
    const int n = ::MultiByteToWideChar(codePage, 0, raw.data(), static_cast<int>(raw.size()), nullptr, 0);
    std::wstring s(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(codePage, 0, raw.data(), static_cast<int>(raw.size()), s.data(), n);
    return s;
}

TEST(ZipNames, CodePage437AsTheSystemDecodesIt)
{
    for (int b = 1; b < 256; ++b) {
        const std::string raw(1, static_cast<char>(b));
        EXPECT_EQ(SystemDecode(raw, 437), menpack::DecodeZipName(raw, false)) << "byte " << b;
    }
    const std::string name = "Men\x81s\\Datei \x8E.cui";
    EXPECT_EQ(L"Men\u00FCs\\Datei \u00C4.cui", menpack::DecodeZipName(name, false));
}

TEST(ZipNames, Utf8AsTheSystemDecodesIt)
{
    const char* const cases[] = {
        "WorkspaceRoot.cui", "Men\xC3\xBC.cui", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\xC3", "\xC3(", "\xE2\x82", "\xE2\x82(", "\xF0\x9F\x98", "\xF0\x9F(",  // cut short
        "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xF0\x80\x80\xAF",              // overlong
        "\xED\xA0\x80", "\xED\xBF\xBF",                                          // surrogates
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xFE\xFF",              // past U+10FFFF
        "\x80", "\xBF\x80", "a\x80" "b", "\xE2\x28\xA1", "\xF0\x28\x8C\xBC",
    };
    for (const char* c : cases) {
        const std::string raw(c);
        EXPECT_EQ(SystemDecode(raw, CP_UTF8), menpack::DecodeZipName(raw, true)) << testing::PrintToString(raw);
    }
    // Byte strings built from UTF-8's pieces, most of them ill-formed somewhere.
    const unsigned char pieces[] = {'a', 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0,
                                    0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    std::mt19937 rng(437);
    for (int i = 0; i < 3000; ++i) {
        std::string raw;
        for (int k = static_cast<int>(rng() % 8); k >= 0; --k)
            raw += static_cast<char>(pieces[rng() % sizeof pieces]);
        ASSERT_EQ(SystemDecode(raw, CP_UTF8), menpack::DecodeZipName(raw, true)) << testing::PrintToString(raw);
    }
}

}  // namespace
}  // namespace vek

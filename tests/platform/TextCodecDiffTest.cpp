// The portable UTF-8 and UTF-16 conversions against the system's own, on random and ill-formed
// bytes: where the system decodes strictly, both give the same code units; where it refuses, the
// portable decoder carries exactly the bytes it cannot decode and gives them back on encoding.
#include "platform/TextCodec.h"

#include "base/Win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace vek {
namespace {

// The system's strict UTF-8 decoding; false when it refuses the bytes.
bool SystemUtf8(const std::string& bytes, std::wstring& out)
{
    out.clear();
    if (bytes.empty())
        return true;
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                        nullptr, 0);
    if (n <= 0) {
        EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), ::GetLastError());
        return false;
    }
    out.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(n, ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                       out.data(), n));
    return true;
}

// The system's UTF-8 encoding; strict refuses lone surrogates, else they become U+FFFD.
bool SystemToUtf8(const std::wstring& text, bool strict, std::string& out)
{
    out.clear();
    if (text.empty())
        return true;
    const DWORD flags = strict ? WC_ERR_INVALID_CHARS : 0;
    const int n = ::WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
    if (n <= 0)
        return false;
    out.resize(static_cast<std::size_t>(n));
    return ::WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                                 nullptr) == n;
}

// Whether text[i] carries a byte: a character of the carried range that is not the second half
// of a surrogate pair (U+DC80 to U+DCFF are also the low halves of pairs).
bool CarriedAt(const std::wstring& text, std::size_t i)
{
    return codec::IsCarried(text[i]) && !(i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF);
}

std::string Hex(const std::string& bytes)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
        out += ' ';
    }
    return out;
}

void AppendUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Bytes that are mostly UTF-8 with the faults files have: cut and stray continuation bytes,
// overlong forms, encoded surrogates, code points past U+10FFFF, bytes that never occur, text in
// a single-byte code page.
std::string RandomBytes(std::mt19937& rng)
{
    static const char* const kFaults[] = {"\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF",
                                          "\xED\xA0\x80", "\xED\xBF\xBF", "\xF0\x80\x80\x80", "\xF4\x90\x80\x80",
                                          "\xF5\x80\x80\x80", "\xFE", "\xFF", "\xC3", "\xE2\x82", "\xF0\x9F\x98",
                                          "\xE4\xF6\xFC", "\xEF\xBB\xBF"};
    std::string out;
    const int parts = std::uniform_int_distribution<int>(0, 24)(rng);
    for (int i = 0; i < parts; ++i) {
        switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
        case 0: out += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng)); break;
        case 1: out += kFaults[std::uniform_int_distribution<std::size_t>(0, std::size(kFaults) - 1)(rng)]; break;
        case 2: out += static_cast<char>(std::uniform_int_distribution<int>(0x20, 0x7E)(rng)); break;
        case 3: AppendUtf8(std::uniform_int_distribution<char32_t>(0x80, 0x7FF)(rng), out); break;
        case 4: {
            char32_t cp = std::uniform_int_distribution<char32_t>(0x800, 0xFFFF)(rng);
            if (cp >= 0xD800 && cp <= 0xDFFF)
                cp -= 0x800;
            AppendUtf8(cp, out);
            break;
        }
        default: AppendUtf8(std::uniform_int_distribution<char32_t>(0x10000, 0x10FFFF)(rng), out); break;
        }
    }
    return out;
}

TEST(TextCodecDiff, Utf8DecodesAsTheSystemDoesAndCarriesWhatItRefuses)
{
    std::mt19937 rng(4217);
    int refused = 0, accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::string bytes = RandomBytes(rng);
        SCOPED_TRACE(Hex(bytes));
        std::wstring text;
        codec::DecodeUtf8(bytes, text);
        std::string back;
        codec::EncodeUtf8(text, back);
        ASSERT_EQ(bytes, back);

        std::wstring system;
        const bool strict = SystemUtf8(bytes, system);
        bool carries = false;
        for (std::size_t i = 0; i < text.size(); ++i)
            carries = carries || CarriedAt(text, i);
        if (strict) {
            ++accepted;
            ASSERT_EQ(system, text);
            continue;
        }
        ++refused;
        ASSERT_TRUE(carries);
        // Between carried bytes, every run of text is bytes the system decodes to that same run;
        // every carried byte on its own is one the system refuses.
        std::wstring run;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !CarriedAt(text, i)) {
                run += text[i];
                continue;
            }
            std::string runBytes;
            codec::EncodeUtf8(run, runBytes);
            ASSERT_TRUE(SystemUtf8(runBytes, system)) << Hex(runBytes);
            ASSERT_EQ(run, system);
            run.clear();
            if (i < text.size()) {
                const std::string alone(1, static_cast<char>(0x80 + (text[i] - codec::kCarriedFirst)));
                ASSERT_FALSE(SystemUtf8(alone, system));
            }
        }
    }
    // Both sides of the comparison were reached often.
    EXPECT_GT(accepted, 400);
    EXPECT_GT(refused, 400);
}

TEST(TextCodecDiff, Utf16UnitsAreTheBytesAndEncodeToUtf8AsTheSystemDoes)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(std::uniform_int_distribution<std::size_t>(0, 41)(rng), '\0');
        for (char& b : bytes) {
            // High bytes from the surrogate range now and then, so that pairs and lone halves occur.
            const int pick = std::uniform_int_distribution<int>(0, 9)(rng);
            b = static_cast<char>(pick == 0 ? std::uniform_int_distribution<int>(0xD8, 0xDF)(rng)
                                            : std::uniform_int_distribution<int>(0, 255)(rng));
        }
        SCOPED_TRACE(Hex(bytes));
        for (const bool bigEndian : {false, true}) {
            std::wstring text;
            codec::DecodeUtf16(bytes, bigEndian, text);
            ASSERT_EQ(bytes.size() / 2, text.size());
            // Little-endian units are the file's bytes as they lie in memory here.
            std::wstring memory(bytes.size() / 2, L'\0');
            for (std::size_t i = 0; i < memory.size(); ++i) {
                const auto lo = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
                const auto hi = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
                memory[i] = static_cast<wchar_t>(hi << 8 | lo);
            }
            ASSERT_EQ(memory, text);
            std::string back;
            codec::EncodeUtf16(text, bigEndian, back);
            ASSERT_EQ(bytes.substr(0, bytes.size() & ~std::size_t{1}), back);

            // UTF-8 of the text: the system's where the text is well-formed; the system refuses
            // lone surrogates, which the portable side writes as U+FFFD, carried bytes as themselves.
            std::string ours, system;
            codec::EncodeUtf8(text, ours);
            if (SystemToUtf8(text, true, system)) {
                ASSERT_EQ(system, ours);
                continue;
            }
            bool carried = false;
            for (std::size_t i = 0; i < text.size(); ++i)
                carried = carried || CarriedAt(text, i);
            if (!carried) {
                ASSERT_TRUE(SystemToUtf8(text, false, system));
                ASSERT_EQ(system, ours);
            }
        }
    }
}

TEST(TextCodecDiff, EdgeSequences)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"last of each length", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
        {"first of each length", std::string("\0\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", 10)},
        {"around the surrogates", "\xED\x9F\xBF\xED\xA0\x80\xEE\x80\x80"},
        {"cut at the end", "abc\xF0\x9F\x98"},
        {"mark only", "\xEF\xBB\xBF"},
        {"noncharacters", "\xEF\xBF\xBE\xEF\xBF\xBF\xF4\x8F\xBF\xBE"},
        {"zero bytes around a fault", std::string("\0\xFF\0", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring text, system;
        codec::DecodeUtf8(c.bytes, text);
        std::string back;
        codec::EncodeUtf8(text, back);
        EXPECT_EQ(c.bytes, back);
        if (SystemUtf8(c.bytes, system))
            EXPECT_EQ(system, text);
        else
            EXPECT_TRUE(std::any_of(text.begin(), text.end(), codec::IsCarried));
    }
}

}  // namespace
}  // namespace vek

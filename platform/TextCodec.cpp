// UTF-8, UTF-16 and code-page text as bytes and wide text, undecodable bytes carried through.
#include "platform/TextCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vek::codec {

namespace {

// The length of the well-formed UTF-8 sequence at the start of b (1 to 4), or 0 when there is none.
std::size_t SequenceLength(const unsigned char* b, std::size_t n, char32_t& cp) noexcept
{
    // Reads the first byte unchecked, so n must be at least 1. cp is set only when a length is
    // returned.
    const unsigned c = b[0];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    const auto cont = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return i < n && b[i] >= lo && b[i] <= hi;
    };
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2. C3 A9
    // gives 3 << 6 | 29 hex, which is U+00E9.
    if (c >= 0xC2 && c <= 0xDF) {
        if (!cont(1))
            return 0;
        cp = (c & 0x1F) << 6 | (b[1] & 0x3F);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        // No overlong forms (E0 80..9F) and no surrogates (ED A0..BF).
        const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2))
            return 0;
        cp = (c & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F);
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // F0 needs a second byte from 90 to reach U+10000, and F4 one up to 8F to stay within
        // U+10FFFF.
        const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2) || !cont(3))
            return 0;
        cp = (c & 0x07) << 18 | (b[1] & 0x3F) << 12 | (b[2] & 0x3F) << 6 | (b[3] & 0x3F);
        return 4;
    }
    return 0;
}

// Does not check cp: callers must pass no surrogate and nothing above U+10FFFF.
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

void AppendCarried(unsigned char b, std::wstring& out)
{
    // DecodeUtf8 passes only bytes from 0x80 up; the ASCII branch serves code pages in which such
    // a byte does not survive the round trip. Byte 0x85 becomes kCarriedFirst + 5.
    out += b < 0x80 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(kCarriedFirst + (b - 0x80));
}

// One character of a code page at the start of bytes that encodes back to the same bytes: its
// length in bytes (1 or 2), or 0.
std::size_t PageCharacter(const CodePage& page, std::string_view bytes, std::wstring& scratch, std::string& check)
{
    // A single byte is tried before a pair, so a lead byte has to fail alone before its second
    // byte is taken in. On success scratch holds the decoded character, which the caller appends.
    for (std::size_t len = 1; len <= 2 && len <= bytes.size(); ++len) {
        scratch.clear();
        check.clear();
        const std::string_view part = bytes.substr(0, len);
        if (page.Decode(part, scratch) && !scratch.empty() && page.Encode(scratch, check) && check == part)
            return len;
    }
    return 0;
}

}  // namespace

void DecodeUtf8(std::string_view bytes, std::wstring& out)
{
    // Enough room for the whole result, since no sequence yields more units than it has bytes:
    // four bytes give two units.
    out.reserve(out.size() + bytes.size());
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        if (b[i] < 0x80) {
            // A run of ASCII bytes goes in at once, without a check of the room for each.
            std::size_t end = i + 1;
            while (end < n && b[end] < 0x80)
                ++end;
            const std::size_t at = out.size();
            out.resize(at + (end - i));
            std::copy(b + i, b + end, out.data() + at);
            i = end;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = SequenceLength(b + i, n - i, cp);
        if (len == 0) {
            // Only the first byte is carried, and decoding resumes right behind it, so a broken
            // sequence cannot swallow a good character. E2 82 41 gives two carried characters and
            // then "A".
            AppendCarried(b[i++], out);
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves F600 hex: the upper ten bits give D83D, the lower ten DE00.
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<wchar_t>(cp);
        }
        i += len;
    }
}

void EncodeUtf8(std::wstring_view text, std::string& out)
{
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<char32_t>(text[i]);
        if (c < 0x80) {
            // A run of ASCII characters goes out at once.
            std::size_t end = i + 1;
            while (end < text.size() && static_cast<char32_t>(text[end]) < 0x80)
                ++end;
            const std::size_t at = out.size();
            out.resize(at + (end - i));
            char* o = out.data() + at;
            for (std::size_t k = i; k < end; ++k)
                *o++ = static_cast<char>(text[k]);
            // Stops one short because the loop's own increment steps to the first character after
            // the run.
            i = end - 1;
        } else if (IsCarried(static_cast<wchar_t>(c))) {
            out += static_cast<char>(0x80 + (c - kCarriedFirst));
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            // The increment inside the index consumes the low half, so the loop does not meet it
            // again as a lone surrogate.
            AppendUtf8(0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[++i]) - 0xDC00), out);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone surrogate has no UTF-8 form; it is written as the replacement character, EF
            // BF BD, and cannot be recovered by decoding.
            AppendUtf8(0xFFFD, out);
        } else {
            AppendUtf8(c, out);
        }
    }
}

// The units are put in place in one pass over room made at once: a copy of the bytes where the
// characters are the units in the machine's own order.
void DecodeUtf16(std::string_view bytes, bool bigEndian, std::wstring& out)
{
    // The halving drops an odd last byte.
    const std::size_t n = bytes.size() / 2;
    const std::size_t at = out.size();
    out.resize(at + n);
    wchar_t* w = out.data() + at;
    // True when the wanted byte order is the machine's: on a little-endian machine, when bigEndian
    // is false.
    if (sizeof(wchar_t) == 2 && bigEndian == (std::endian::native == std::endian::big)) {
        std::memcpy(w, bytes.data(), 2 * n);
        return;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned first = b[2 * i], second = b[2 * i + 1];
        w[i] = static_cast<wchar_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
    }
}

void EncodeUtf16(std::wstring_view text, bool bigEndian, std::string& out)
{
    const std::size_t at = out.size();
    out.resize(at + 2 * text.size());
    char* o = out.data() + at;
    if (sizeof(wchar_t) == 2 && bigEndian == (std::endian::native == std::endian::big)) {
        std::memcpy(o, text.data(), 2 * text.size());
        return;
    }
    for (wchar_t ch : text) {
        const auto c = static_cast<unsigned>(ch);
        *o++ = static_cast<char>(bigEndian ? c >> 8 : c & 0xFF);
        *o++ = static_cast<char>(bigEndian ? c & 0xFF : c >> 8);
    }
}

bool DecodeCodePage(const CodePage& page, std::string_view bytes, std::wstring& out)
{
    if (bytes.empty())
        return true;
    std::wstring text;
    std::string check;
    // The whole text is tried first, into a local string, so a failed attempt leaves out
    // untouched. Encoding back is needed because a decoder may replace bad bytes and still report
    // success.
    if (page.Decode(bytes, text) && page.Encode(text, check) && check == bytes) {
        out += text;
        return true;
    }
    // Character by character: what the code page does not give back the same is carried.
    out.reserve(out.size() + bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t len = PageCharacter(page, bytes.substr(i), text, check);
        if (len == 0) {
            AppendCarried(static_cast<unsigned char>(bytes[i++]), out);
            continue;
        }
        out += text;
        i += len;
    }
    return true;
}

bool EncodeCodePage(const CodePage& page, std::wstring_view text, std::string& out)
{
    std::size_t run = 0;
    // Runs one step past the end, so that the last run is encoded by the same code. For "ab", a
    // carried character and "c", step 2 writes "ab" and the byte, and step 4 writes "c".
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsCarried(text[i]))
            continue;
        // The test skips the empty runs between neighbouring carried characters. On failure out
        // keeps what earlier runs appended.
        if (i > run && !page.Encode(text.substr(run, i - run), out))
            return false;
        if (i < text.size())
            out += static_cast<char>(0x80 + (text[i] - kCarriedFirst));
        run = i + 1;
    }
    return true;
}

}  // namespace vek::codec

// ZIP entry names decoded from UTF-8 or code page 437.
#include "companions/menpack/ZipNames.h"

#include <cstdint>

namespace menpack {

namespace {

// Code page 437's bytes 0x80 to 0xFF.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr wchar_t kReplacement = 0xFFFD;

void Append(std::wstring& out, std::uint32_t c)
{
    if (c < 0x10000) {
        out += static_cast<wchar_t>(c);
        return;
    }
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
}

// As MultiByteToWideChar (CP_UTF8, no flags) gives it under Wine, measured sequence by sequence:
// a lead byte that needs more bytes than are left makes one U+FFFD of the rest; a second byte that
// is no continuation makes one of the lead alone; one that is a continuation outside the lead's
// range (an overlong form, a surrogate, past U+10FFFF) one of the two; a later byte that is no
// continuation one of what came before it.
void DecodeUtf8(std::string_view raw, std::wstring& out)
{
    const auto* b = reinterpret_cast<const unsigned char*>(raw.data());
    const std::size_t n = raw.size();
    const auto continuation = [](unsigned c) { return c >= 0x80 && c <= 0xBF; };
    for (std::size_t i = 0; i < n;) {
        const unsigned lead = b[i];
        if (lead < 0x80) {
            out += static_cast<wchar_t>(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t c = 0;
        unsigned low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        if (i + length > n) {
            out += kReplacement;
            return;
        }
        const unsigned second = b[i + 1];
        if (!continuation(second)) {
            out += kReplacement;
            ++i;
            continue;
        }
        if (second < low || second > high) {
            out += kReplacement;
            i += 2;
            continue;
        }
        c = c << 6 | (second & 0x3F);
        std::size_t k = 2;
        for (; k < length && continuation(b[i + k]); ++k)
            c = c << 6 | (b[i + k] & 0x3F);
        if (k == length)
            Append(out, c);
        else
            out += kReplacement;
        i += k;
    }
}

}  // namespace

std::wstring DecodeZipName(std::string_view raw, bool utf8)
{
    std::wstring out;
    out.reserve(raw.size());
    if (utf8) {
        DecodeUtf8(raw, out);
        return out;
    }
    for (unsigned char b : raw)
        out += b < 0x80 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(kCp437High[b - 0x80]);
    return out;
}

}  // namespace menpack

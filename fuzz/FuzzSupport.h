// What the fuzz targets share: turning input bytes into wide text, and a failed check that stops
// the run with the input kept (libFuzzer writes it out on abort).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vek::fuzz {

[[noreturn]] inline void Fail(const char* what, int line)
{
    std::fprintf(stderr, "fuzz check failed at line %d: %s\n", line, what);
    std::abort();
}

// Bytes as characters: ASCII as itself, others as Latin-1 letters, so that line ends, blanks and
// case-folding letters are all one mutation away.
inline std::wstring Widen(std::string_view bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    for (unsigned char b : bytes)
        text += static_cast<wchar_t>(b);
    return text;
}

// A text for a message: printable ASCII as itself, everything else as \x{...}.
inline std::string Shown(std::wstring_view text)
{
    std::string out;
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != L'\\') {
            out += static_cast<char>(c);
        } else {
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\x{%X}", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The rule a safe part name keeps, written out plainly: relative, no drive or stream colon, and
// no empty, "." or ".." segment.
inline bool IsSafePartName(const std::wstring& name)
{
    if (name.empty() || name[0] == L'/' || name[0] == L'\\' || name.find(L':') != std::wstring::npos)
        return false;
    std::wstring segment;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == L'/' || name[i] == L'\\') {
            if (segment.empty() || segment == L"." || segment == L"..")
                return false;
            segment.clear();
        } else {
            segment += name[i];
        }
    }
    return true;
}

}  // namespace vek::fuzz

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::vek::fuzz::Fail(#cond, __LINE__))

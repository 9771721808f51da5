// Text encodings of the library's files as bytes and wide text. Standard C++ only, so that these run
// (and are fuzzed) outside Windows as well. A byte that does not decode is carried through the
// text as the lone surrogate U+DC80 + byte and written back as that byte, so text that was read
// and written unchanged gives the same bytes.
#pragma once

#include <string>
#include <string_view>

namespace vek::codec {

// The first and last characters that carry an undecodable byte (0x80 to 0xFF).
constexpr wchar_t kCarriedFirst = 0xDC80;
constexpr wchar_t kCarriedLast = 0xDCFF;
constexpr bool IsCarried(wchar_t c) noexcept { return c >= kCarriedFirst && c <= kCarriedLast; }

// A code page of the system (ANSI or OEM); the Windows side provides it.
class CodePage {
public:
    virtual ~CodePage() = default;
    // Appends the text of all bytes to out; false when they hold a sequence the code page lacks.
    virtual bool Decode(std::string_view bytes, std::wstring& out) const = 0;
    // Appends the bytes of text to out; characters the code page lacks become its default
    // character. False on failure.
    virtual bool Encode(std::wstring_view text, std::string& out) const = 0;
};

// UTF-8 bytes (no mark) as text, appended to out; every byte of an ill-formed sequence is carried.
void DecodeUtf8(std::string_view bytes, std::wstring& out);
// Text as UTF-8, appended to out: carried bytes as themselves, other lone surrogates as U+FFFD.
void EncodeUtf8(std::wstring_view text, std::string& out);

// UTF-16 code units (no mark) as text, appended to out; an odd last byte is dropped.
void DecodeUtf16(std::string_view bytes, bool bigEndian, std::wstring& out);
void EncodeUtf16(std::wstring_view text, bool bigEndian, std::string& out);

// Bytes of a code page as text, appended to out; bytes that do not decode, or do not encode back
// to themselves, are carried. False when the code page failed.
bool DecodeCodePage(const CodePage& page, std::string_view bytes, std::wstring& out);
// Text in a code page, appended to out, carried bytes as themselves. False when the code page failed.
bool EncodeCodePage(const CodePage& page, std::wstring_view text, std::string& out);

}  // namespace vek::codec

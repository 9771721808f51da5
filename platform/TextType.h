// The encodings of the library's text files: which one a file's first bytes announce, and the
// Unicode ones as text and back. Standard C++ only, so that these run (and are fuzzed) outside
// Windows as well; the code pages are the system's (platform/TextFile.h).
#pragma once

#include "base/Export.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vek {

struct VEK_API TextFileType {
    enum Type : int {
        None = 0,      // nothing read
        Ansi = 1,      // system ANSI code page, no mark
        Utf16LE = 2,   // FF FE
        Utf16BE = 3,   // FE FF
        Utf8Bom = 4,   // EF BB BF
        Oem = 5,       // system OEM code page, no mark
        Utf8Xml = 7,   // UTF-8 without mark, recognised for "<?xml" texts
        Utf7 = 8,
    };
};

// The encoding of text that starts with these bytes: 1, 2, 3, 4 or 7.
TextFileType::Type DetectTextFileType(const unsigned char* bytes, std::size_t count) noexcept;

// The text of a file's bytes (byte order mark included) in one of the Unicode encodings (UTF-16
// either way, UTF-8 with mark or as XML), appended to text; bytes that do not decode are carried
// (platform/TextCodec.h). False, text unchanged, for any other type.
bool DecodeUnicodeText(std::string_view bytes, TextFileType::Type type, std::wstring& text);

// The bytes of text in one of the Unicode encodings, byte order mark included, in bytes (which
// it replaces). False, bytes unchanged, for any other type.
bool EncodeUnicodeText(std::wstring_view text, TextFileType::Type type, std::string& bytes);

}  // namespace vek

// The encoding a file's first bytes announce, and the Unicode encodings decoded and encoded.
#include "platform/TextType.h"

#include "platform/TextCodec.h"

namespace vek {

// Byte order marks are tested first, then "<?xml", and whatever matches neither is Ansi.
// ReadWholeFileText passes at most the first five bytes, so no test here may need more.
// DecodeUnicodeText drops the mark of the type found, and EncodeUnicodeText writes it back.
TextFileType::Type DetectTextFileType(const unsigned char* b, std::size_t n) noexcept
{
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return TextFileType::Utf16LE;
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return TextFileType::Utf16BE;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return TextFileType::Utf8Bom;
    if (n >= 5) {
        static constexpr char kXml[] = "<?xml";
        bool xml = true;
        for (int i = 0; i < 5 && xml; ++i) {
            unsigned char c = b[i];
            // Folds ASCII capitals only, so "<?XML" matches too, whatever the locale.
            if (c >= 'A' && c <= 'Z')
                c = static_cast<unsigned char>(c - 'A' + 'a');
            xml = c == static_cast<unsigned char>(kXml[i]);
        }
        if (xml)
            return TextFileType::Utf8Xml;
    }
    return TextFileType::Ansi;
}

bool DecodeUnicodeText(std::string_view bytes, TextFileType::Type type, std::wstring& text)
{
    switch (type) {
    case TextFileType::Utf16LE:
    case TextFileType::Utf16BE:
        // The mark is skipped by length, not checked. A single byte gives substr(1), an empty
        // view, where substr(2) would throw.
        codec::DecodeUtf16(bytes.substr(bytes.size() >= 2 ? 2 : bytes.size()), type == TextFileType::Utf16BE, text);
        return true;
    case TextFileType::Utf8Bom: codec::DecodeUtf8(bytes.substr(bytes.size() >= 3 ? 3 : bytes.size()), text); return true;
    // Nothing is skipped, as "<?xml" is itself text.
    case TextFileType::Utf8Xml: codec::DecodeUtf8(bytes, text); return true;
    default: return false;
    }
}

bool EncodeUnicodeText(std::wstring_view text, TextFileType::Type type, std::string& bytes)
{
    switch (type) {
    case TextFileType::Utf8Xml:
        // The encoder appends, so old content must go first; the other cases replace it by
        // assigning the mark.
        bytes.clear();
        codec::EncodeUtf8(text, bytes);
        return true;
    case TextFileType::Utf8Bom:
        bytes = "\xEF\xBB\xBF";
        codec::EncodeUtf8(text, bytes);
        return true;
    case TextFileType::Utf16LE:
    case TextFileType::Utf16BE: {
        const bool big = type == TextFileType::Utf16BE;
        bytes = big ? "\xFE\xFF" : "\xFF\xFE";
        codec::EncodeUtf16(text, big, bytes);
        return true;
    }
    default: return false;
    }
}

}  // namespace vek

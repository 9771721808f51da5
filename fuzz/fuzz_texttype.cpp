// The encoding a file's first bytes announce, and the Unicode encodings read and written again:
// the type depends on the first five bytes only; bytes of a Unicode type decode to text that
// encodes back to the same bytes (an odd last byte of UTF-16 dropped), and the written bytes
// announce the same type again; no decoded text holds a mark's character where the mark was.
#include "platform/TextType.h"
#include "platform/TextCodec.h"
#include "FuzzSupport.h"

#include <string>

using namespace vek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TextFileType::Type type = DetectTextFileType(data, size);
    FUZZ_CHECK(type == TextFileType::Ansi || type == TextFileType::Utf16LE || type == TextFileType::Utf16BE ||
               type == TextFileType::Utf8Bom || type == TextFileType::Utf8Xml);
    if (size > 5)
        FUZZ_CHECK(DetectTextFileType(data, 5) == type);
    for (std::size_t n = 0; n < size && n < 5; ++n) {
        // A shorter start can only be less sure: a mark it already shows stays.
        const TextFileType::Type shorter = DetectTextFileType(data, n);
        FUZZ_CHECK(shorter == TextFileType::Ansi || shorter == type);
    }

    const std::string bytes(fuzz::Bytes(data, size));
    for (const TextFileType::Type t : {TextFileType::Utf16LE, TextFileType::Utf16BE, TextFileType::Utf8Bom,
                                       TextFileType::Utf8Xml}) {
        // As the reader takes them: a type decodes the bytes that announce it.
        if (t != type)
            continue;
        std::wstring text = L"kept";
        FUZZ_CHECK(DecodeUnicodeText(bytes, t, text));
        FUZZ_CHECK(text.starts_with(L"kept"));
        text.erase(0, 4);
        std::string again = "stale";
        FUZZ_CHECK(EncodeUnicodeText(text, t, again));
        const bool wide = t == TextFileType::Utf16LE || t == TextFileType::Utf16BE;
        const std::string expected = wide && bytes.size() % 2 != 0 ? bytes.substr(0, bytes.size() - 1) : bytes;
        FUZZ_CHECK(again == expected);
        FUZZ_CHECK(DetectTextFileType(reinterpret_cast<const unsigned char*>(again.data()), again.size()) == t);
    }
    // The code page types are the system's: the portable part refuses them and leaves its outputs.
    std::wstring text = L"kept";
    std::string out = "kept";
    FUZZ_CHECK(!DecodeUnicodeText(bytes, TextFileType::Ansi, text) && text == L"kept");
    FUZZ_CHECK(!EncodeUnicodeText(L"x", TextFileType::Oem, out) && out == "kept");
    FUZZ_CHECK(!EncodeUnicodeText(L"x", TextFileType::Utf7, out) && out == "kept");
    return 0;
}

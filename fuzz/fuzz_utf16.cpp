// UTF-16 decoding and encoding in both byte orders: the code units encode back to exactly the
// bytes (an odd last byte dropped), and text without lone surrogates survives a trip through UTF-8.
#include "FuzzSupport.h"
#include "platform/TextCodec.h"

using namespace vek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool bigEndian = (data[0] & 1) != 0;
    const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    std::wstring text;
    codec::DecodeUtf16(bytes, bigEndian, text);
    FUZZ_CHECK(text.size() == bytes.size() / 2);
    bool lone = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<std::uint32_t>(text[i]);
        FUZZ_CHECK(c <= 0xFFFF);
        const unsigned first = static_cast<unsigned char>(bytes[2 * i]);
        const unsigned second = static_cast<unsigned char>(bytes[2 * i + 1]);
        FUZZ_CHECK(c == (bigEndian ? (first << 8 | second) : (second << 8 | first)));
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
            lone = true;
    }
    std::string back;
    codec::EncodeUtf16(text, bigEndian, back);
    FUZZ_CHECK(back == bytes.substr(0, bytes.size() & ~std::size_t{1}));

    std::string utf8;
    codec::EncodeUtf8(text, utf8);
    std::wstring again;
    codec::DecodeUtf8(utf8, again);
    if (!lone)
        FUZZ_CHECK(again == text);
    else
        FUZZ_CHECK(again.size() <= utf8.size());
    return 0;
}

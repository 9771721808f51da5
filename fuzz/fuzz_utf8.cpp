// UTF-8 decoding and encoding: every byte string decodes to UTF-16 code units and encodes back to
// exactly the same bytes; a byte of an ill-formed sequence is carried as one character.
#include "FuzzSupport.h"
#include "platform/TextCodec.h"

using namespace vek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::Bytes(data, size);
    std::wstring text = L"x";  // decoding appends
    codec::DecodeUtf8(bytes, text);
    FUZZ_CHECK(!text.empty() && text[0] == L'x');
    FUZZ_CHECK(text.size() - 1 <= bytes.size());
    std::size_t carried = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const auto c = static_cast<std::uint32_t>(text[i]);
        FUZZ_CHECK(c <= 0xFFFF);
        if (codec::IsCarried(text[i])) {
            ++carried;
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate comes only as the first half of a pair.
            FUZZ_CHECK(i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF);
            ++i;
        } else {
            FUZZ_CHECK(c < 0xD800 || c > 0xDFFF);
        }
    }
    std::string back = "y";  // encoding appends
    codec::EncodeUtf8(std::wstring_view(text).substr(1), back);
    FUZZ_CHECK(back.size() == bytes.size() + 1 && back[0] == 'y');
    FUZZ_CHECK(std::string_view(back).substr(1) == bytes);
    if (carried == 0) {
        // Well-formed input: decoding the encoded text again gives the same text.
        std::wstring again;
        codec::DecodeUtf8(std::string_view(back).substr(1), again);
        FUZZ_CHECK(again == std::wstring_view(text).substr(1));
    }
    return 0;
}

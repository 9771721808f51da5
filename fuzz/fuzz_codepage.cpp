// Code-page decoding and encoding over a stand-in for the system's ANSI code page: the bytes
// decode (carrying what the page lacks or does not give back the same) and encode back to exactly
// the same bytes.
#include "FuzzSupport.h"
#include "platform/TextCodec.h"

using namespace vek;

namespace {

// A double-byte page with the contracts of the system's conversions: decoding refuses a sequence
// the page lacks (as with MB_ERR_INVALID_CHARS), encoding writes '?' for a character it lacks.
// Lead bytes 81..9F take a trail 40..7E or 80..FC; A0..FE are single characters, A5 among them
// decoding to a character that encodes to another byte (a best fit); 80 and FF are not defined.
class StandInPage : public codec::CodePage {
public:
    bool Decode(std::string_view bytes, std::wstring& out) const override
    {
        const std::size_t before = out.size();
        const auto refuse = [&] {
            out.resize(before);
            return false;
        };
        std::wstring& text = out;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const unsigned b = static_cast<unsigned char>(bytes[i]);
            if (b < 0x80) {
                text += static_cast<wchar_t>(b);
            } else if (b >= 0x81 && b <= 0x9F) {
                if (i + 1 >= bytes.size())
                    return refuse();
                const unsigned t = static_cast<unsigned char>(bytes[++i]);
                if (t < 0x40 || t == 0x7F || t > 0xFC)
                    return refuse();
                text += static_cast<wchar_t>(0x4E00 + (b - 0x81) * 192 + (t - 0x40));
            } else if (b >= 0xA0 && b <= 0xFE) {
                text += static_cast<wchar_t>(b);
            } else {
                return refuse();
            }
        }
        return true;
    }

    bool Encode(std::wstring_view text, std::string& out) const override
    {
        for (wchar_t ch : text) {
            const auto c = static_cast<std::uint32_t>(ch);
            FUZZ_CHECK(!codec::IsCarried(ch));  // carried bytes never reach the page
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c == 0xA5) {
                out += '\\';
            } else if (c >= 0xA0 && c <= 0xFE) {
                out += static_cast<char>(c);
            } else if (c >= 0x4E00 && c < 0x4E00 + 31 * 192) {
                const unsigned lead = 0x81 + (c - 0x4E00) / 192, trail = 0x40 + (c - 0x4E00) % 192;
                if (trail == 0x7F || trail > 0xFC) {
                    out += '?';
                } else {
                    out += static_cast<char>(lead);
                    out += static_cast<char>(trail);
                }
            } else {
                out += '?';
            }
        }
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const StandInPage page;
    const std::string_view bytes = fuzz::Bytes(data, size);
    std::wstring text = L"x";
    FUZZ_CHECK(codec::DecodeCodePage(page, bytes, text));
    FUZZ_CHECK(!text.empty() && text[0] == L'x' && text.size() - 1 <= bytes.size());
    std::size_t carried = 0;
    for (std::size_t i = 1; i < text.size(); ++i)
        carried += codec::IsCarried(text[i]) ? 1 : 0;
    std::string back = "y";
    FUZZ_CHECK(codec::EncodeCodePage(page, std::wstring_view(text).substr(1), back));
    FUZZ_CHECK(back.size() == bytes.size() + 1 && back[0] == 'y');
    FUZZ_CHECK(std::string_view(back).substr(1) == bytes);

    // What the page takes whole and gives back the same is decoded without carrying.
    std::wstring whole;
    std::string check;
    if (page.Decode(bytes, whole) && page.Encode(whole, check) && check == bytes)
        FUZZ_CHECK(carried == 0 && std::wstring_view(text).substr(1) == whole);
    return 0;
}

// Conversion of registry export texts and hex digits: the result is whole lines, each ended by
// CR LF, none empty, a comment or indented; the ANSI conversion only ever sees the bytes of hex
// pairs before the first zero; a text without continuations or expandable strings keeps its lines.
#include "config/CfgText.h"
#include "platform/Text.h"
#include "FuzzSupport.h"

#include <vector>

using namespace vek;

namespace {

int ReferenceHexDigit(wchar_t c)
{
    static constexpr std::wstring_view kDigits = L"0123456789abcdef";
    const wchar_t lower = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
    const std::size_t at = kDigits.find(lower);
    return at == std::wstring_view::npos ? -1 : static_cast<int>(at);
}

bool ContainsAsciiNoCase(std::wstring_view text, std::wstring_view what)
{
    for (std::size_t i = 0; i + what.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < what.size() && (text[i + k] == what[k] || (text[i + k] >= L'A' && text[i + k] <= L'Z' &&
                                                               text[i + k] + 32 == what[k])))
            ++k;
        if (k == what.size())
            return true;
    }
    return false;
}

// The lines the conversion keeps when nothing is joined or rewritten.
std::wstring KeptLines(std::wstring_view all)
{
    std::wstring out;
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t end = all.find(L'\r', start);
        if (end == std::wstring_view::npos)
            end = all.size();
        std::size_t b = start, e = end;
        while (b < e && (all[b] == L' ' || all[b] == L'\t' || all[b] == L'\n'))
            ++b;
        while (e > b && (all[e - 1] == L' ' || all[e - 1] == L'\t' || all[e - 1] == L'\n'))
            --e;
        if (e > b && all[b] != L';') {
            out.append(all.substr(b, e - b));
            out += L"\r\n";
        }
        start = end + 1;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring input = fuzz::Widen(fuzz::Bytes(data, size));
    for (wchar_t c : input)
        FUZZ_CHECK(HexDigit(c) == ReferenceHexDigit(c));
    FUZZ_CHECK(HexDigit(static_cast<wchar_t>(0xFF10)) == -1 && HexDigit(static_cast<wchar_t>(0x130)) == -1);

    std::size_t decoded = 0;
    const AnsiDecoder ansi = [&](const std::string& bytes) {
        FUZZ_CHECK(!bytes.empty() && bytes.find('\0') == std::string::npos);
        FUZZ_CHECK(bytes.size() <= input.size() / 3 + 1);
        ++decoded;
        return fuzz::Widen(bytes);
    };
    std::wstring text = input;
    if (!ConvertRegedit4Text(text, ansi)) {
        FUZZ_CHECK(text == input && decoded == 0);
        return 0;
    }
    FUZZ_CHECK(input.size() >= 8);
    FUZZ_CHECK(text.size() >= 2 && text.compare(text.size() - 2, 2, L"\r\n") == 0);
    // Every line stays one line, also where an expandable string's bytes hold a line end.
    std::size_t lines = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find(L"\r\n", start);
        FUZZ_CHECK(end != std::wstring::npos && end > start);
        const std::wstring_view line = std::wstring_view(text).substr(start, end - start);
        FUZZ_CHECK(line.find(L'\r') == std::wstring_view::npos);
        FUZZ_CHECK(line[0] != L';' && line[0] != L' ' && line[0] != L'\t' && line[0] != L'\n');
        ++lines;
        start = end + 2;
    }
    std::size_t ends = 0;
    for (wchar_t c : input)
        ends += c == L'\r' ? 1 : 0;
    FUZZ_CHECK(lines >= 1 && lines <= ends + 1);
    if (input.find(L'\\') == std::wstring::npos && !ContainsAsciiNoCase(input, L"hex(2)"))
        FUZZ_CHECK(text == KeptLines(input) && decoded == 0);
    return 0;
}

// Conversion of registry export texts and hex digits: the result is whole lines, each ended by
// CR LF, none empty, a comment or indented; the ANSI conversion only ever sees the bytes of hex
// pairs before the first zero; a text without continuations or expandable strings keeps its lines.
// Round trips over an export made from the input: an expandable string's hex(2) bytes convert to
// the text those bytes hold (backslashes doubled, as the store reads them), and a value split over
// indented continuation lines, as exports write long values, converts as the unsplit line does.
#include "config/CfgText.h"
#include "platform/Text.h"
#include "FuzzSupport.h"

#include <algorithm>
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

// Takes bits of the input one at a time, then zeros.
class Bits {
public:
    Bits(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}
    bool Next()
    {
        if (m_At / 8 >= m_Size)
            return false;
        const bool bit = (m_Data[m_At / 8] >> (m_At % 8)) & 1;
        ++m_At;
        return bit;
    }

private:
    const std::uint8_t* m_Data;
    std::size_t m_Size;
    std::size_t m_At = 0;
};

// The store text an expandable string's bytes convert to: the characters before the first zero
// (one a byte, as the ANSI decoder here gives them), every backslash doubled.
std::wstring ExpectedExpand(std::string_view bytes)
{
    std::wstring text;
    for (char b : bytes) {
        if (b == '\0')
            break;
        text += static_cast<wchar_t>(static_cast<unsigned char>(b));
        if (b == '\\')
            text += L'\\';
    }
    return text;
}

// The input's first twenty bytes as an export's value: the first of them (at most six, up to a
// byte below 0x20, a quote, "=" or a backslash) the name, the rest the data, written as hex(2)
// pairs (or, by the name's first bit, as plain hex), split after commas where the input's bits say.
void CheckRoundTrips(const std::uint8_t* data, std::size_t size)
{
    // A short value already splits at every kind of place; longer ones only cost executions.
    size = std::min<std::size_t>(size, 20);
    std::size_t n = 0;
    std::wstring name;
    while (n < size && n < 6 && data[n] >= 0x20 && data[n] != '"' && data[n] != '=' && data[n] != '\\')
        name += static_cast<wchar_t>(data[n++]);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + n, size - n);
    const bool expandable = name.empty() || (name[0] & 1) == 0;
    static constexpr char kHex[] = "0123456789abcdef0123456789ABCDEF";
    Bits bits(data, size);
    const std::wstring head = L"\"" + name + L"\"=" + (expandable ? L"hex(2):" : L"hex:");
    std::wstring whole = head, split = head;
    whole.reserve(head.size() + 3 * bytes.size() + 8);
    split.reserve(head.size() + 8 * bytes.size() + 8);
    const std::size_t count = bytes.size() + 2;  // the data, then the terminating zero pair
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char b = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
        const int upper = bits.Next() ? 16 : 0;
        const wchar_t pair[2] = {static_cast<wchar_t>(kHex[(b >> 4) + upper]), static_cast<wchar_t>(kHex[(b & 15) + upper])};
        whole.append(pair, 2);
        split.append(pair, 2);
        if (i + 1 < count) {
            whole += L',';
            split += L',';
            // An export continues with a backslash and an indented line; the blanks of the indent
            // are no part of the value.
            if (bits.Next())
                split += bits.Next() ? L"\\\r\n  " : L"\\\r\n\t ";
        }
    }
    const std::wstring prefix = L"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vekto]\r\n";
    const AnsiDecoder ansi = [](const std::string& b) { return fuzz::Widen(b); };
    std::wstring wholeText = prefix + whole + L"\r\n", splitText = prefix + split + L"\r\n";
    FUZZ_CHECK(ConvertRegedit4Text(wholeText, ansi));
    FUZZ_CHECK(ConvertRegedit4Text(splitText, ansi));
    FUZZ_CHECK(splitText == wholeText);
    const std::wstring keyLine = L"[HKEY_CURRENT_USER\\Software\\Vekto]\r\n";
    const std::size_t at = wholeText.find(keyLine);
    FUZZ_CHECK(at == 10);
    const std::wstring value = wholeText.substr(at + keyLine.size());
    if (!expandable) {
        FUZZ_CHECK(value == whole + L"\r\n");
        return;
    }
    const std::wstring expanded = ExpectedExpand(bytes);
    if (expanded.find_first_of(L"\r\n") != std::wstring::npos)
        FUZZ_CHECK(value == whole + L"\r\n");  // a line break keeps the hexadecimal form
    else
        FUZZ_CHECK(value == L"\"" + name + L"\"=SZ_EX:\"" + expanded + L"\"\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckRoundTrips(data, size);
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

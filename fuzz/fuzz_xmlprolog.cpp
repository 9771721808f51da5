// The prolog check of XML texts: a text passes only when blanks, the XML declaration, processing
// instructions and comments come before an element's start, never a document type declaration,
// as a plain reference scan of the same text says; a text the scan passes is refused only for
// its XML declaration (whose values the check also bounds); and a text whose declaration names no
// encoding is judged alike in every form the loads take (wide text, UTF-8 with and without mark,
// UTF-16 either way with and without mark).
#include "xml/XmlProlog.h"
#include "FuzzSupport.h"

#include <string>
#include <vector>

using namespace vek;

namespace {

bool Blank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
bool NameStart(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || c == L':' || c >= 0x80; }

// The reference: strips what may come before the first element, one construct at a time.
bool ReferenceSafe(std::wstring_view t)
{
    for (;;) {
        while (!t.empty() && Blank(t.front()))
            t.remove_prefix(1);
        if (t.starts_with(L"<?")) {
            const std::size_t end = t.find(L"?>", 2);
            if (end == std::wstring_view::npos)
                return false;
            t.remove_prefix(end + 2);
        } else if (t.starts_with(L"<!--")) {
            const std::size_t end = t.find(L"-->", 4);
            if (end == std::wstring_view::npos)
                return false;
            t.remove_prefix(end + 3);
        } else {
            return t.size() >= 2 && t[0] == L'<' && NameStart(t[1]);
        }
    }
}

// Whether one of the constructs before the first element is an XML declaration ("<?xml" in any
// case, then a blank or the end of the instruction).
bool ReferenceHasDeclaration(std::wstring_view t)
{
    for (;;) {
        while (!t.empty() && Blank(t.front()))
            t.remove_prefix(1);
        if (t.starts_with(L"<?")) {
            if (t.size() >= 6 && (t[2] | 0x20) == L'x' && (t[3] | 0x20) == L'm' && (t[4] | 0x20) == L'l' &&
                (Blank(t[5]) || t[5] == L'?'))
                return true;
            const std::size_t end = t.find(L"?>", 2);
            if (end == std::wstring_view::npos)
                return false;
            t.remove_prefix(end + 2);
        } else if (t.starts_with(L"<!--")) {
            const std::size_t end = t.find(L"-->", 4);
            if (end == std::wstring_view::npos)
                return false;
            t.remove_prefix(end + 3);
        } else {
            return false;
        }
    }
}

std::string Utf16(std::wstring_view text, bool big, bool mark)
{
    std::string out;
    const auto put = [&](unsigned c) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += big ? hi : lo;
        out += big ? lo : hi;
    };
    if (mark)
        put(0xFEFF);
    for (wchar_t c : text)
        put(static_cast<unsigned>(c) & 0xFFFF);
    return out;
}

bool SafeBytes(const std::string& b)
{
    return xml::HasSafeProlog(reinterpret_cast<const unsigned char*>(b.data()), b.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::Bytes(data, size);
    const std::wstring text = fuzz::Widen(bytes);

    // The wide form checks no encoding name: the reference decides alone.
    const bool wide = xml::HasSafeProlog(text.c_str(), text.size());
    FUZZ_CHECK(!wide || ReferenceSafe(text));
    FUZZ_CHECK(wide || !ReferenceSafe(text) || ReferenceHasDeclaration(text));
    std::wstring marked = L"\xFEFF" + text;
    FUZZ_CHECK(xml::HasSafeProlog(marked.c_str(), marked.size()) == wide);
    FUZZ_CHECK(!xml::HasSafeProlog(static_cast<const wchar_t*>(nullptr), 0));

    // The byte forms: ASCII markup without a NUL (which would read as UTF-16) and with no encoding
    // name anywhere, so that only the structure decides.
    bool ascii = true;
    for (unsigned char b : bytes)
        ascii = ascii && b != 0 && b < 0x80;
    const bool named = text.find(L"encoding") != std::wstring::npos;
    if (ascii && !named && bytes.size() >= 2) {
        const std::string plain(bytes);
        const bool byteForm = SafeBytes(plain);
        // A plain text that starts with a mark's bytes is that mark's encoding: not the same text.
        const bool looksMarked = plain.starts_with("\xEF\xBB\xBF");
        if (!looksMarked)
            FUZZ_CHECK(byteForm == wide);
        FUZZ_CHECK(SafeBytes("\xEF\xBB\xBF" + plain) == wide);
        FUZZ_CHECK(SafeBytes(Utf16(text, false, true)) == wide);
        FUZZ_CHECK(SafeBytes(Utf16(text, true, true)) == wide);
        // Without a mark UTF-16 is recognised only by a "<" as the first unit.
        if (text[0] == L'<') {
            FUZZ_CHECK(SafeBytes(Utf16(text, false, false)) == wide);
            FUZZ_CHECK(SafeBytes(Utf16(text, true, false)) == wide);
        }
    }
    // Whatever the bytes, a pass means the reference passes the text they read as: for bytes
    // without a mark or a UTF-16 start, that is the bytes one to a character.
    if (bytes.size() >= 2 && SafeBytes(std::string(bytes))) {
        const unsigned char b0 = data[0], b1 = data[1];
        const bool marked16 = (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF);
        const bool start16 = (b0 == '<' && b1 == 0) || (b0 == 0 && b1 == '<');
        const bool utf8Mark = size >= 3 && b0 == 0xEF && b1 == 0xBB && data[2] == 0xBF;
        if (!marked16 && !start16 && !utf8Mark)
            FUZZ_CHECK(ReferenceSafe(text));
    }
    return 0;
}

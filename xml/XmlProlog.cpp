// The prolog check of XML texts before the DOM sees them, over the text's code units alone:
// the declaration, comments, processing instructions and blanks before the first element, and
// the element depth over the whole text. Standard C++ only, so that it also runs (and is fuzzed)
// outside Windows.
#include "xml/XmlProlog.h"

#include "base/NoThrow.h"
#include "platform/AsciiCase.h"

#include <cstring>
#include <string>
#include <vector>

namespace vek::xml {

namespace {

// Reads code units of one width and byte order as characters.
class Units {
public:
    Units(const unsigned char* p, std::size_t n, int width, bool bigEndian) noexcept
        : m_P(p), m_N(n / static_cast<std::size_t>(width)), m_Width(width), m_Big(bigEndian)
    {
    }
    std::size_t size() const noexcept { return m_N; }
    unsigned operator[](std::size_t i) const noexcept
    {
        const unsigned char* u = m_P + i * static_cast<std::size_t>(m_Width);
        if (m_Width == 1)
            return u[0];
        return m_Big ? (u[0] << 8 | u[1]) : (u[1] << 8 | u[0]);
    }

private:
    const unsigned char* m_P;
    std::size_t m_N;
    int m_Width;
    bool m_Big;
};

class Wide {
public:
    Wide(const wchar_t* t, std::size_t n) noexcept : m_T(t), m_N(n) {}
    std::size_t size() const noexcept { return m_N; }
    unsigned operator[](std::size_t i) const noexcept { return static_cast<unsigned>(m_T[i]); }

private:
    const wchar_t* m_T;
    std::size_t m_N;
};

template <typename Text>
bool At(const Text& t, std::size_t i, const char* what) noexcept
{
    for (; *what != '\0'; ++what, ++i)
        if (i >= t.size() || t[i] != static_cast<unsigned char>(*what))
            return false;
    return true;
}

template <typename Text>
std::size_t Find(const Text& t, std::size_t from, const char* what) noexcept
{
    for (std::size_t i = from; i < t.size(); ++i)
        if (At(t, i, what))
            return i;
    return std::wstring::npos;
}

bool IsBlank(unsigned c) noexcept { return c == 0x20 || c == 0x09 || c == 0x0D || c == 0x0A; }
bool IsNameStart(unsigned c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

// Encodings whose markup characters are the ASCII bytes, so that the scan above sees what the
// parser sees; the UTF-16 names for texts already read as UTF-16.
bool IsAsciiMarkupEncoding(const std::wstring& name, int width)
{
    const std::wstring n = LowerAscii(name);
    if (width == 2)
        return n == L"utf-16" || n == L"utf-16le" || n == L"utf-16be" || n == L"ucs-2" || n == L"iso-10646-ucs-2" ||
               n == L"unicode";
    static const wchar_t* const known[] = {L"utf-8", L"utf8", L"us-ascii", L"ascii", L"latin1", L"shift_jis",
                                           L"sjis", L"euc-jp", L"euc-kr", L"gb2312", L"gbk", L"gb18030", L"big5",
                                           L"koi8-r", L"koi8-u", L"ks_c_5601-1987"};
    for (const wchar_t* k : known)
        if (n == k)
            return true;
    const auto numbered = [&](const wchar_t* prefix) {
        const std::size_t p = std::char_traits<wchar_t>::length(prefix);
        if (n.size() <= p || n.compare(0, p, prefix) != 0)
            return false;
        for (std::size_t i = p; i < n.size(); ++i)
            if (n[i] < L'0' || n[i] > L'9')
                return false;
        return true;
    };
    return numbered(L"iso-8859-") || numbered(L"windows-") || numbered(L"cp");
}

// The value of encoding="..." inside an XML declaration [from, to), or empty.
template <typename Text>
std::wstring DeclaredEncoding(const Text& t, std::size_t from, std::size_t to)
{
    const std::size_t at = Find(t, from, "encoding");
    if (at == std::wstring::npos || at >= to)
        return {};
    std::size_t i = at + 8;
    while (i < to && IsBlank(t[i]))
        ++i;
    if (i >= to || t[i] != '=')
        return {};
    ++i;
    while (i < to && IsBlank(t[i]))
        ++i;
    if (i >= to || (t[i] != '"' && t[i] != '\''))
        return L"?";
    const unsigned quote = t[i++];
    std::wstring name;
    while (i < to && t[i] != quote && name.size() < 64)
        name += static_cast<wchar_t>(t[i++]);
    return name;
}

// Whether every quoted value inside an XML declaration [from, to) is closed and within the bound.
template <typename Text>
bool DeclarationValuesFit(const Text& t, std::size_t from, std::size_t to) noexcept
{
    for (std::size_t i = from; i < to; ++i) {
        if (t[i] != '"' && t[i] != '\'')
            continue;
        const unsigned quote = t[i];
        const std::size_t start = ++i;
        while (i < to && t[i] != quote)
            ++i;
        if (i >= to || i - start > kMaxDeclarationValue)
            return false;
    }
    return true;
}

// Whether a processing instruction at i is an XML declaration: its target is "xml" in any case
// (the DOM takes only the lower-case one, and refuses the others).
template <typename Text>
bool IsDeclaration(const Text& t, std::size_t i) noexcept
{
    if (i + 5 >= t.size() || !IsBlank(t[i + 5]))
        return false;
    for (std::size_t k = 0; k < 3; ++k)
        if ((t[i + 2 + k] | 0x20u) != static_cast<unsigned char>("xml"[k]))
            return false;
    return true;
}

// Double-byte encodings whose second bytes include ASCII punctuation (']' among them); the other
// encodings taken above never give a byte below 0x80 inside a multi-byte character.
bool HasAsciiTrailBytes(const std::wstring& name)
{
    const std::wstring n = LowerAscii(name);
    static const wchar_t* const known[] = {L"shift_jis", L"sjis", L"gbk", L"gb18030", L"big5", L"ks_c_5601-1987",
                                           L"cp932", L"cp936", L"cp949", L"cp950", L"cp1361", L"windows-932",
                                           L"windows-936", L"windows-949", L"windows-950", L"windows-1361"};
    for (const wchar_t* k : known)
        if (n == k)
            return true;
    return false;
}

// What the prolog check learnt of a text: where its first element starts, and whether a ']'
// after a byte of 0x80 or more may be the second half of a character.
struct Prolog {
    std::size_t element = 0;
    bool trailBytes = false;
};

// start: index after a byte order mark; width: 1 for byte texts, 2 for UTF-16.
template <typename Text>
bool SafeProlog(const Text& t, std::size_t i, int width, bool checkEncoding, Prolog& prolog)
{
    bool first = true;
    for (;;) {
        while (i < t.size() && IsBlank(t[i]))
            ++i;
        if (i >= t.size() || t[i] != '<')
            return false;
        if (At(t, i, "<?")) {
            const std::size_t end = Find(t, i + 2, "?>");
            if (end == std::wstring::npos)
                return false;
            if (IsDeclaration(t, i)) {
                if (!DeclarationValuesFit(t, i + 5, end))
                    return false;
                if (first && checkEncoding) {
                    const std::wstring encoding = DeclaredEncoding(t, i + 5, end);
                    if (!encoding.empty() && !IsAsciiMarkupEncoding(encoding, width))
                        return false;
                    prolog.trailBytes = width == 1 && HasAsciiTrailBytes(encoding);
                }
            }
            i = end + 2;
        } else if (At(t, i, "<!--")) {
            const std::size_t end = Find(t, i + 4, "-->");
            if (end == std::wstring::npos)
                return false;
            i = end + 3;
        } else {
            // A document type declaration (or any other "<!") is refused, as the DOM here would
            // still expand its entities; what follows "<" must start an element name.
            prolog.element = i;
            return i + 1 < t.size() && IsNameStart(t[i + 1]);
        }
        first = false;
    }
}

// Whether the elements from i on nest no deeper than kMaxElementDepth, counted as the parser
// reads the text: comments, instructions and character data sections skipped, a start tag read to
// its '>' past its quoted values. The DOM here refuses the depth bound (and on Windows its default
// is none). Markup the scan cannot place is refused (a closing tag with nothing open, "<!" that
// opens neither a comment nor a section, a section that may end inside a character), so that the
// count never falls behind the parser's; the DOM would not take such a text either.
template <typename Text>
bool WithinDepth(const Text& t, std::size_t i, bool trailBytes) noexcept
{
    long depth = 0;
    for (; i < t.size(); ++i) {
        if (t[i] != '<')
            continue;
        if (At(t, i, "<!--")) {
            i = Find(t, i + 4, "-->");
            if (i == std::wstring::npos)
                return false;
            i += 2;
        } else if (At(t, i, "<![CDATA[")) {
            const std::size_t end = Find(t, i + 9, "]]>");
            if (end == std::wstring::npos || (trailBytes && end > i + 9 && t[end - 1] >= 0x80))
                return false;
            i = end + 2;
        } else if (At(t, i, "<?")) {
            i = Find(t, i + 2, "?>");
            if (i == std::wstring::npos)
                return false;
            ++i;
        } else if (At(t, i, "</")) {
            if (depth == 0)
                return false;
            --depth;
            while (i + 1 < t.size() && t[i + 1] != '>' && t[i + 1] != '<')
                ++i;
            if (++i >= t.size() || t[i] != '>')
                return false;
        } else if (At(t, i, "<!")) {
            return false;
        } else {
            unsigned quote = 0;
            for (++i; i < t.size(); ++i) {
                const unsigned c = t[i];
                if (quote != 0) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>' || c == '<') {
                    break;
                }
            }
            if (i >= t.size() || t[i] != '>')
                return false;
            // An empty element is as deep as one with content, and leaves nothing open.
            if (depth + 1 > kMaxElementDepth)
                return false;
            if (t[i - 1] != '/')
                ++depth;
        }
    }
    return true;
}

// The byte text's code units as the DOM reads them (a mark, or the first character's width and
// byte order), past the mark, handed to check with their width (1 or 2).
template <typename Check>
bool WithUnits(const unsigned char* b, std::size_t n, Check check)
{
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return check(Units(b + 3, n - 3, 1, false), 1);
    if (b[0] == 0xFF && b[1] == 0xFE)
        return check(Units(b + 2, n - 2, 2, false), 2);
    if (b[0] == 0xFE && b[1] == 0xFF)
        return check(Units(b + 2, n - 2, 2, true), 2);
    if (b[0] == '<' && b[1] == 0)
        return check(Units(b, n, 2, false), 2);
    if (b[0] == 0 && b[1] == '<')
        return check(Units(b, n, 2, true), 2);
    return check(Units(b, n, 1, false), 1);
}

// The prolog check, and with depth also the depth check, of wide text and of bytes.
bool SafeWide(const wchar_t* text, std::size_t length, bool depth)
{
    if (text == nullptr)
        return false;
    const Wide t(text, length);
    Prolog prolog;
    return SafeProlog(t, length > 0 && text[0] == 0xFEFF ? 1 : 0, 2, false, prolog) &&
           (!depth || WithinDepth(t, prolog.element, false));
}

bool SafeBytes(const unsigned char* b, std::size_t n, bool depth)
{
    if (b == nullptr || n < 2)
        return false;
    return WithUnits(b, n, [depth](const Units& t, int width) {
        Prolog prolog;
        return SafeProlog(t, 0, width, true, prolog) && (!depth || WithinDepth(t, prolog.element, prolog.trailBytes));
    });
}

}  // namespace

bool HasSafeProlog(const wchar_t* text, std::size_t length) noexcept
{
    return NoThrow(false, [&] { return SafeWide(text, length, false); });
}

bool HasSafeProlog(const unsigned char* bytes, std::size_t size) noexcept
{
    return NoThrow(false, [&] { return SafeBytes(bytes, size, false); });
}

bool IsSafeToParse(const wchar_t* text, std::size_t length) noexcept
{
    return NoThrow(false, [&] { return SafeWide(text, length, true); });
}

bool IsSafeToParse(const unsigned char* bytes, std::size_t size) noexcept
{
    return NoThrow(false, [&] { return SafeBytes(bytes, size, true); });
}

}  // namespace vek::xml

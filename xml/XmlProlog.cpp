// The prolog check of XML texts before the DOM sees them, over the text's code units alone.
// Standard C++ only, so that it also runs (and is fuzzed) outside Windows.
#include "xml/XmlProlog.h"

#include "platform/AsciiCase.h"

#include <string>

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

// start: index after a byte order mark; width: 1 for byte texts, 2 for UTF-16.
template <typename Text>
bool SafeProlog(const Text& t, std::size_t i, int width, bool checkEncoding)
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
            if (first && checkEncoding && At(t, i, "<?xml") && i + 5 < t.size() && IsBlank(t[i + 5])) {
                const std::wstring encoding = DeclaredEncoding(t, i + 5, end);
                if (!encoding.empty() && !IsAsciiMarkupEncoding(encoding, width))
                    return false;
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
            return i + 1 < t.size() && IsNameStart(t[i + 1]);
        }
        first = false;
    }
}

}  // namespace

bool HasSafeProlog(const wchar_t* text, std::size_t length) noexcept
{
    if (text == nullptr)
        return false;
    const Wide t(text, length);
    return SafeProlog(t, length > 0 && text[0] == 0xFEFF ? 1 : 0, 2, false);
}

bool HasSafeProlog(const unsigned char* b, std::size_t n) noexcept
{
    try {
        if (b == nullptr || n < 2)
            return false;
        if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
            return SafeProlog(Units(b + 3, n - 3, 1, false), 0, 1, true);
        if (b[0] == 0xFF && b[1] == 0xFE)
            return SafeProlog(Units(b + 2, n - 2, 2, false), 0, 2, true);
        if (b[0] == 0xFE && b[1] == 0xFF)
            return SafeProlog(Units(b + 2, n - 2, 2, true), 0, 2, true);
        if (b[0] == '<' && b[1] == 0)
            return SafeProlog(Units(b, n, 2, false), 0, 2, true);
        if (b[0] == 0 && b[1] == '<')
            return SafeProlog(Units(b, n, 2, true), 0, 2, true);
        return SafeProlog(Units(b, n, 1, false), 0, 1, true);
    } catch (...) {
        return false;
    }
}

}  // namespace vek::xml

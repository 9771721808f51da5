#include "xml/DomDocument.h"

#include "platform/AsciiCase.h"
#include "platform/Handle.h"

#include <msxml2.h>
#include <objbase.h>

#include <cstring>
#include <string>
#include <vector>

namespace vek::xml {

namespace {

// The version-independent DOM document and the interfaces used, by their published ids.
constexpr CLSID kDomDocument = {0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
constexpr IID kIXMLDOMDocument = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID kIXMLDOMDocument2 = {0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

void SetProperty(IXMLDOMDocument2* doc, const wchar_t* name, VARIANT value)
{
    CBstr property(name);
    doc->setProperty(property.Get(), value);  // a refused property is covered by the checks here
}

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

VARIANT_BOOL Loaded(HRESULT hr, VARIANT_BOOL ok) { return hr == S_OK && ok == VARIANT_TRUE ? VARIANT_TRUE : VARIANT_FALSE; }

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

bool CreateDocument(CXmlDocument& doc, std::size_t maxBytes)
{
    if (FAILED(::CoCreateInstance(kDomDocument, nullptr, CLSCTX_INPROC_SERVER, kIXMLDOMDocument,
                                  reinterpret_cast<void**>(doc.Put()))) ||
        !doc)
        return false;
    doc->put_async(VARIANT_FALSE);
    doc->put_resolveExternals(VARIANT_FALSE);
    doc->put_validateOnParse(VARIANT_FALSE);
    CComPtr<IXMLDOMDocument2> doc2;
    if (SUCCEEDED(doc->QueryInterface(kIXMLDOMDocument2, reinterpret_cast<void**>(doc2.Put()))) && doc2) {
        VARIANT v;
        v.vt = VT_BOOL;
        v.boolVal = VARIANT_TRUE;
        SetProperty(doc2.Get(), L"ProhibitDTD", v);
        v.vt = VT_I4;
        v.lVal = static_cast<LONG>(maxBytes / 1024);  // in kilobytes
        SetProperty(doc2.Get(), L"MaxXMLSize", v);
        v.lVal = kMaxElementDepth;
        SetProperty(doc2.Get(), L"MaxElementDepth", v);
    }
    return true;
}

int LoadText(CXmlDocument& doc, const wchar_t* text, std::size_t length, std::size_t maxBytes)
{
    if (!doc || text == nullptr || length > maxBytes / sizeof(wchar_t) || !HasSafeProlog(text, length))
        return 0;
    const CBstr xml(text, static_cast<UINT>(length));
    if (xml.Get() == nullptr)
        return 0;
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = doc->loadXML(xml.Get(), &ok);
    return Loaded(hr, ok) == VARIANT_TRUE ? 1 : 0;
}

int LoadBytes(CXmlDocument& doc, const unsigned char* bytes, std::size_t size, std::size_t maxBytes)
{
    if (!doc || bytes == nullptr || size > maxBytes || !HasSafeProlog(bytes, size))
        return 0;
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
    if (array == nullptr)
        return 0;
    CVariant source;
    source.SetArray(array, VT_UI1);  // the owner destroys the array on every path
    void* data = nullptr;
    if (FAILED(::SafeArrayAccessData(array, &data)))
        return 0;
    std::memcpy(data, bytes, size);
    ::SafeArrayUnaccessData(array);
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = doc->load(source.Get(), &ok);
    return Loaded(hr, ok) == VARIANT_TRUE ? 1 : 0;
}

int LoadFile(CXmlDocument& doc, const wchar_t* path, std::size_t maxBytes)
{
    if (!doc || path == nullptr || *path == L'\0')
        return 0;
    CKernelHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > maxBytes)
        return 0;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty() &&
        (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) || got != bytes.size()))
        return 0;
    file.Reset();
    return LoadBytes(doc, bytes.data(), bytes.size(), maxBytes);
}

}  // namespace vek::xml

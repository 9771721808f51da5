// DOM documents created with the library's settings and loaded from text, bytes and files.
#include "xml/DomDocument.h"

#include "platform/Handle.h"
#include "platform/TextFile.h"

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

// MSXML reports malformed XML with S_FALSE, which SUCCEEDED would let through, so only S_OK
// together with a true flag counts as loaded.
VARIANT_BOOL Loaded(HRESULT hr, VARIANT_BOOL ok) { return hr == S_OK && ok == VARIANT_TRUE ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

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
    // A document without this interface is still returned, with just the three settings above.
    if (SUCCEEDED(doc->QueryInterface(kIXMLDOMDocument2, reinterpret_cast<void**>(doc2.Put()))) && doc2) {
        VARIANT v;
        v.vt = VT_BOOL;
        v.boolVal = VARIANT_TRUE;
        SetProperty(doc2.Get(), L"ProhibitDTD", v);
        v.vt = VT_I4;
        // The default bound of 268435456 bytes becomes 262144 here.
        v.lVal = static_cast<LONG>(maxBytes / 1024);  // in kilobytes
        SetProperty(doc2.Get(), L"MaxXMLSize", v);
        v.lVal = kMaxElementDepth;
        SetProperty(doc2.Get(), L"MaxElementDepth", v);
    }
    return true;
}

int LoadText(CXmlDocument& doc, const wchar_t* text, std::size_t length, std::size_t maxBytes)
{
    // length counts characters and maxBytes counts bytes; dividing the bound, instead of
    // multiplying length, cannot overflow. The default allows 134217728 characters.
    if (!doc || text == nullptr || length > maxBytes / sizeof(wchar_t) || !IsSafeToParse(text, length))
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
    if (!doc || bytes == nullptr || size > maxBytes || !IsSafeToParse(bytes, size))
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
    std::string bytes;
    if (!file || ReadWholeFile(file.Get(), maxBytes, bytes) != ERROR_SUCCESS)
        return 0;
    file.Reset();
    return LoadBytes(doc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), maxBytes);
}

}  // namespace vek::xml

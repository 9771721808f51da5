// CXMLHelpers: documents, nodes, texts and attributes over the Windows XML DOM.
#include "xml/XmlHelpers.h"

#include "base/NoThrow.h"
#include "xml/DomDocument.h"
#include "platform/AsciiCase.h"
#include "platform/Handle.h"
#include "platform/TextFile.h"

#include <objbase.h>

#include <cwchar>
#include <cwctype>
#include <vector>

namespace vek {

namespace {

constexpr IID kIXMLDOMNode = {0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

constexpr wchar_t kDefaultDocument[] = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<gbXML>\r\n</gbXML>\r\n";

bool Empty(const wchar_t* s) noexcept { return s == nullptr || *s == L'\0'; }

// This wrapper and the two LoadText overloads below leave the size bound at its default,
// kMaxXmlBytes.
bool CreateDocument(CXmlDocument& doc) { return xml::CreateDocument(doc); }

int LoadText(CXmlDocument& doc, const wchar_t* text) { return xml::LoadText(doc, text, std::wcslen(text)); }

int LoadText(CXmlDocument& doc, const std::wstring& text) { return xml::LoadText(doc, text.data(), text.size()); }

// On failure out keeps its old content, so callers that promise an empty result clear it first.
bool NameOf(IXMLDOMNode* node, std::wstring& out)
{
    CBstr name;
    if (node == nullptr || FAILED(node->get_nodeName(name.Put())) || name.Get() == nullptr)
        return false;
    out = name.Text();
    return true;
}

// QueryInterface gives out a reference of its own; the one held on object stays with the caller's
// handle.
template <typename T>
bool AsNode(T* object, CXmlNode& out)
{
    return object != nullptr && SUCCEEDED(object->QueryInterface(kIXMLDOMNode, reinterpret_cast<void**>(out.Put())));
}

// Null stands both for an empty node and for a node without an owner document; the callers return
// 0 in either case.
CComPtr<IXMLDOMDocument> OwnerOf(CXmlNode& node)
{
    CComPtr<IXMLDOMDocument> doc;
    if (node)
        node->get_ownerDocument(doc.Put());
    return doc;
}

}  // namespace

// The root is stored without AddRef, so the caller must keep it alive as long as the array refers
// to it.
CXMLHelpers::CNodeResultArray::CNodeResultArray(IXMLDOMNode* root) noexcept : m_Root(root) {}

CXMLHelpers::CNodeResultArray::~CNodeResultArray() { Release(); }

void CXMLHelpers::CNodeResultArray::Release() noexcept
{
    if (!IsEmpty()) {
        // Mirrors the rule in Collect: the root as element 0 is borrowed and must not be released.
        // With three elements of which the first is the root, only elements 1 and 2 are released.
        // A root stored at a later index was given its own reference and is released like the
        // others.
        for (int i = (GetAt(0) == m_Root ? 1 : 0); i < GetSize(); ++i) {
            if (IXMLDOMNode* node = ElementAt(i))
                node->Release();
            ElementAt(i) = nullptr;
        }
        RemoveAll();
    }
    // With the root cleared, the next GetAllNodes call can adopt a new one, and a second Release,
    // such as the destructor's, finds nothing to do.
    m_Root = nullptr;
}

int CXMLHelpers::GetDocumentFromBuffer(const wchar_t* text, CXmlDocument& doc)
{
    return NoThrow(0, [&] {
        CComScope com;
        if (Empty(text))
            text = kDefaultDocument;
        if (text[0] != L'<') {
            const std::wstring built = std::wstring(L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<") + text + L">\r\n</" +
                                       text + L">\r\n";
            return GetDocumentFromBuffer(built.c_str(), doc);
        }
        if (!CreateDocument(doc))
            return 0;
        return LoadText(doc, text);
    });
}

int CXMLHelpers::GetNewDocument(CXmlDocument& doc, const wchar_t* text) { return GetDocumentFromBuffer(text, doc); }

int CXMLHelpers::GetDocumentFromFile(const wchar_t* path, CXmlDocument& doc)
{
    return NoThrow(0, [&] {
        CComScope com;
        if (Empty(path) || !CreateDocument(doc))
            return 0;
        CKernelHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return 0;
        std::string raw;
        if (ReadWholeFile(file.Get(), kMaxTextFileBytes, raw) != ERROR_SUCCESS)
            return 0;
        std::wstring text;
        TextFileType::Type type = TextFileType::None;
        if (!raw.empty()) {
            type = DetectTextFileType(reinterpret_cast<const unsigned char*>(raw.data()), static_cast<DWORD>(raw.size()));
            // Never more characters than bytes, as a read into a buffer of that size gave.
            if (!DecodeText(raw, type, text))
                text.clear();
            else if (text.size() > raw.size())
                text.resize(raw.size());
        }
        // XML without a mark or declaration is UTF-8; bytes that are valid UTF-8 are read so
        // rather than in the ANSI code page.
        if (type == TextFileType::Ansi) {
            const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, raw.data(), static_cast<int>(raw.size()),
                                                nullptr, 0);
            if (n > 0) {
                text.assign(static_cast<std::size_t>(n), L'\0');
                ::MultiByteToWideChar(CP_UTF8, 0, raw.data(), static_cast<int>(raw.size()), text.data(), n);
            }
        }
        file.Reset();
        return LoadText(doc, text);
    });
}

int CXMLHelpers::GetNode(const wchar_t* name, CXmlDocument& doc, CXmlNode& out)
{
    return NoThrowOr([&] { out.Reset(); return 0; }, [&] {
        out.Reset();
        if (Empty(name) || !doc)
            return 0;
        CBstr tag(name);
        CComPtr<IXMLDOMNodeList> list;
        long length = 0;
        if (FAILED(doc->getElementsByTagName(tag.Get(), list.Put())) || !list || FAILED(list->get_length(&length)) ||
            length != 1)
            return 0;
        return SUCCEEDED(list->get_item(0, out.Put())) && out ? 1 : 0;
    });
}

int CXMLHelpers::GetNode(const wchar_t* name, CXmlNode& node, CXmlNode& out)
{
    return NoThrow(0, [&] {
        const bool same = &node == &out;
        if (!same)
            out.Reset();
        if (Empty(name) || !node)
            return 0;
        CXmlNode child;
        node->get_firstChild(child.Put());
        while (child) {
            std::wstring childName;
            if (NameOf(child.Get(), childName) && EqualsAsciiNoCase(childName, name)) {
                out = std::move(child);  // replaces node itself when both are one handle
                return 1;
            }
            CXmlNode next;
            child->get_nextSibling(next.Put());
            child = std::move(next);
        }
        return 0;
    });
}

int CXMLHelpers::GetNodeName(CXmlNode& node, std::wstring& out) { return GetNodeName(node.Get(), out); }

int CXMLHelpers::GetNodeName(IXMLDOMNode* node, std::wstring& out)
{
    return NoThrow(0, [&] {
        out.clear();
        return NameOf(node, out) ? 1 : 0;
    });
}

int CXMLHelpers::GetNodeText(CXmlNode& node, std::wstring& out)
{
    return NoThrowOr([&] { out.clear(); return 0; }, [&] {
        out.clear();
        if (!node)
            return 0;
        CBstr text;
        if (FAILED(node->get_text(text.Put())))
            return 0;
        out = text.Text();
        return 1;
    });
}

int CXMLHelpers::GetNodeText(const wchar_t* childName, CXmlNode& node, std::wstring& out)
{
    return NoThrow(0, [&] {
        out.clear();
        CXmlNode child;
        return GetNode(childName, node, child) ? GetNodeText(child, out) : 0;
    });
}

int CXMLHelpers::GetAttribute(const wchar_t* name, CXmlNode& node, CXmlNode& out)
{
    return NoThrowOr([&] { out.Reset(); return 0; }, [&] {
        out.Reset();
        if (Empty(name) || !node)
            return 0;
        CComPtr<IXMLDOMNamedNodeMap> map;
        if (FAILED(node->get_attributes(map.Put())) || !map)
            return 0;
        CBstr attr(name);
        return map->getNamedItem(attr.Get(), out.Put()) == S_OK && out ? 1 : 0;
    });
}

int CXMLHelpers::GetAttribute(const wchar_t* element, const wchar_t* name, CXmlDocument& doc, CXmlNode& out)
{
    return NoThrow(0, [&] {
        out.Reset();
        CXmlNode node;
        return GetNode(element, doc, node) && GetAttribute(name, node, out) ? 1 : 0;
    });
}

int CXMLHelpers::GetAttributeValue(const wchar_t* name, CXmlNode& node, std::wstring& out)
{
    return NoThrow(0, [&] {
        CXmlNode attr;
        if (!GetAttribute(name, node, attr))
            return 0;
        CVariant holder;
        if (FAILED(attr->get_nodeValue(holder.Put())) || holder.Get().vt != VT_BSTR)
            return 0;
        const BSTR text = holder.Get().bstrVal;
        out.assign(text != nullptr ? text : L"", text != nullptr ? ::SysStringLen(text) : 0);
        return 1;
    });
}

int CXMLHelpers::GetNewNodeFromXMLString(CXmlNode& out, const wchar_t* xml)
{
    return NoThrowOr([&] { out.Reset(); return 0; }, [&] {
        CComScope com;
        out.Reset();
        if (Empty(xml))
            return 0;
        CXmlDocument doc;
        if (!CreateDocument(doc) || !LoadText(doc, xml))
            return 0;
        CXmlNode first;
        if (FAILED(doc->get_firstChild(first.Put())) || !first)
            return 0;
        return SUCCEEDED(first->cloneNode(VARIANT_TRUE, out.Put())) && out ? 1 : 0;
    });
}

int CXMLHelpers::GetNewNode(CXmlNode& out, const wchar_t* name, const wchar_t* text)
{
    return NoThrowOr([&] { out.Reset(); return 0; }, [&] {
        out.Reset();
        if (Empty(name))
            return 0;
        const std::wstring n(name);
        const std::wstring xml = Empty(text) ? L"<" + n + L"></" + n + L">" : L"<" + n + L">" + text + L"</" + n + L">";
        return GetNewNodeFromXMLString(out, xml.c_str());
    });
}

int CXMLHelpers::GetNewNode(CXmlDocument& doc, CXmlNode& out, const wchar_t* name)
{
    return NoThrowOr([&] { out.Reset(); return 0; }, [&] {
        if (!doc) {
            CXmlDocument temporary;
            GetDocumentFromBuffer(nullptr, temporary);
            return temporary ? GetNewNode(temporary, out, name) : 0;
        }
        out.Reset();
        if (Empty(name))
            return 0;
        CBstr tag(name);
        CComPtr<IXMLDOMElement> element;
        if (FAILED(doc->createElement(tag.Get(), element.Put())) || !element)
            return 0;
        return AsNode(element.Get(), out) ? 1 : 0;
    });
}

// Forwards to the overload below; the second argument has no effect.
int CXMLHelpers::GetNewNode(const wchar_t* name, const wchar_t*, CXmlNode& node, CXmlNode& out)
{
    return GetNewNode(name, node, out);
}

int CXMLHelpers::GetNewNode(const wchar_t* name, CXmlNode& node, CXmlNode& out)
{
    return NoThrowOr([&] { out.Reset(); return 0; }, [&] {
        out.Reset();
        if (Empty(name) || !node)
            return 0;
        CComPtr<IXMLDOMDocument> doc = OwnerOf(node);
        if (!doc)
            return 0;
        CBstr tag(name);
        CComPtr<IXMLDOMElement> element;
        if (FAILED(doc->createElement(tag.Get(), element.Put())) || !element)
            return 0;
        return AsNode(element.Get(), out) ? 1 : 0;
    });
}

int CXMLHelpers::GetNewAttribute(const wchar_t* name, const wchar_t* value, CXmlNode& node, CXmlNode& out)
{
    return NoThrowOr([&] { out.Reset(); return 0; }, [&] {
        out.Reset();
        if (Empty(name) || !node)
            return 0;
        CComPtr<IXMLDOMDocument> doc = OwnerOf(node);
        if (!doc)
            return 0;
        CBstr attrName(name);
        CComPtr<IXMLDOMAttribute> attr;
        if (FAILED(doc->createAttribute(attrName.Get(), attr.Put())) || !attr || !AsNode(attr.Get(), out))
            return 0;
        CVariant v;
        v.SetText(value != nullptr ? value : L"");
        out->put_nodeValue(v.Get());
        return 1;
    });
}

int CXMLHelpers::AddAttributeNode(const wchar_t* name, const wchar_t* value, CXmlNode& element, CXmlNode& out)
{
    return NoThrow(0, [&] {
        out.Reset();
        if (!element || Empty(name))
            return 0;
        if (value == nullptr)
            value = L"";
        CComPtr<IXMLDOMNamedNodeMap> map;
        if (FAILED(element->get_attributes(map.Put())) || !map)
            return 0;
        CBstr attrName(name);
        if (map->getNamedItem(attrName.Get(), out.Put()) == S_OK && out) {
            CVariant v;
            v.SetText(value);
            return SUCCEEDED(out->put_nodeValue(v.Get())) ? 1 : 0;
        }
        CXmlNode attr;
        if (!GetNewAttribute(name, value, element, attr))
            return 0;
        return SUCCEEDED(map->setNamedItem(attr.Get(), out.Put())) && out ? 1 : 0;
    });
}

int CXMLHelpers::AddAttributeNodes(CXmlNode& element, const wchar_t* n1, const wchar_t* v1, const wchar_t* n2,
                                   const wchar_t* v2, const wchar_t* n3, const wchar_t* v3, const wchar_t* n4,
                                   const wchar_t* v4, const wchar_t* n5, const wchar_t* v5, const wchar_t* n6,
                                   const wchar_t* v6, const wchar_t* n7, const wchar_t* v7)
{
    return NoThrow(0, [&] {
        const wchar_t* pairs[7][2] = {{n1, v1}, {n2, v2}, {n3, v3}, {n4, v4}, {n5, v5}, {n6, v6}, {n7, v7}};
        int result = 1;
        for (const auto& pair : pairs) {
            if (pair[0] == nullptr)
                break;
            if (*pair[0] == L'\0')
                continue;
            CXmlNode attr;
            if (!AddAttributeNode(pair[0], pair[1], element, attr))
                result = 0;
        }
        return result;
    });
}

int CXMLHelpers::AddChildNode(const wchar_t* name, CXmlNode& parent, CXmlNode& child, const wchar_t* text,
                              const wchar_t* n1, const wchar_t* v1, const wchar_t* n2, const wchar_t* v2,
                              const wchar_t* n3, const wchar_t* v3, const wchar_t* n4, const wchar_t* v4,
                              const wchar_t* n5, const wchar_t* v5, const wchar_t* n6, const wchar_t* v6,
                              const wchar_t* n7, const wchar_t* v7)
{
    return NoThrow(0, [&] {
        child.Reset();
        if (!parent || Empty(name))
            return 0;
        CXmlNode built;
        if (!GetNewNode(built, name, text))
            return 0;
        if (FAILED(parent->appendChild(built.Get(), child.Put())) || !child)
            return 0;
        const wchar_t* pairs[7][2] = {{n1, v1}, {n2, v2}, {n3, v3}, {n4, v4}, {n5, v5}, {n6, v6}, {n7, v7}};
        for (const auto& pair : pairs) {
            if (pair[0] == nullptr)
                break;
            if (*pair[0] == L'\0')
                continue;
            CXmlNode attr;
            AddAttributeNode(pair[0], pair[1], child, attr);
        }
        return 1;
    });
}

namespace {

// Adds node and its descendants of that name, depth first in document order, with a stack of
// its own (a deep document costs no call depth). A child's reference passes to the result when
// the child itself is added; a node the caller passed gets a reference of its own, except the
// root as the first element, which the result only borrows.
int Collect(CXMLHelpers::CNodeResultArray& result, IXMLDOMNode* node, const wchar_t* name)
{
    int found = 0;
    // Adds the node when it matches; true when its reference now belongs to the result.
    const auto visit = [&](IXMLDOMNode* n, bool callers) {
        // Without a name each node matches, text and comment nodes included.
        if (!Empty(name)) {
            CBstr nodeName;  // compared where it lies, without a copy
            if (FAILED(n->get_nodeName(nodeName.Put())) || nodeName.Get() == nullptr ||
                !EqualsAsciiNoCase(std::wstring_view(nodeName.Get(), ::SysStringLen(nodeName.Get())), name))
                return false;
        }
        // Tested before Add, since the root is borrowed only as element 0. Release relies on the
        // same condition, so the two must change together.
        const bool borrowedRoot = result.IsEmpty() && n == result.m_Root;
        if (callers && !borrowedRoot)
            n->AddRef();
        result.Add(n);
        found = 1;
        return true;
    };
    // One frame per open level of the current path: a sibling replaces its predecessor, so the
    // stack grows with depth and not with the number of nodes.
    struct Frame {
        IXMLDOMNode* node;
        bool kept;         // its reference passed to the result
        bool descended;
    };
    std::vector<Frame> stack;
    const auto push = [&](IXMLDOMNode* n) {
        try {
            // If the vector cannot grow, no frame owns n yet, so it is released here. Once the
            // frame is stored, Holder covers it.
            stack.push_back({n, false, false});
        } catch (...) {
            n->Release();
            throw;
        }
        // kept stays false until visit has returned, so if adding the node throws, Holder still
        // releases it.
        stack.back().kept = visit(n, false);
    };
    // Releases what the walk still holds when it ends early.
    struct Holder {
        std::vector<Frame>& frames;
        ~Holder()
        {
            for (Frame& f : frames)
                if (!f.kept && f.node != nullptr)
                    f.node->Release();
        }
    } holder{stack};
    // node is visited but not pushed, so its own siblings stay outside the walk.
    visit(node, true);
    IXMLDOMNode* child = nullptr;
    node->get_firstChild(&child);
    if (child != nullptr)
        push(child);
    // For a node A with children B and C, where B has a child D, the order is A, B, D, C: B is
    // pushed, then D; D is popped, B is seen again as descended, and its sibling C takes its
    // place.
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (!top.descended) {
            top.descended = true;
            IXMLDOMNode* first = nullptr;
            top.node->get_firstChild(&first);
            if (first != nullptr) {
                // The push can reallocate the vector and leave top dangling, hence the immediate
                // continue. For the same reason the sibling is pushed only after the last use of
                // top.
                push(first);
                continue;
            }
        }
        IXMLDOMNode* next = nullptr;
        // The sibling is read before the release, which may drop the last reference to this node.
        top.node->get_nextSibling(&next);
        if (!top.kept)
            top.node->Release();
        stack.pop_back();
        if (next != nullptr)
            push(next);
    }
    return found;
}

}  // namespace

int CXMLHelpers::GetAllNodes(CNodeResultArray& result, IXMLDOMNode* node, const wchar_t* name)
{
    return NoThrow(0, [&] {
        if (node == nullptr)
            node = result.m_Root;
        if (node == nullptr)
            return 0;
        if (result.m_Root == nullptr) {
            result.Release();
            result.m_Root = node;
        }
        return Collect(result, node, name);
    });
}

}  // namespace vek

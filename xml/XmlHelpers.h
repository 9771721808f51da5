// CXMLHelpers: static helpers over the Windows XML DOM (MSXML through COM).
#pragma once

#include "framework/Array.h"
#include "platform/ComPtr.h"
#include "platform/Export.h"

#include <msxml.h>

#include <string>

namespace vek {

using CXmlNode = CComPtr<IXMLDOMNode>;
using CXmlDocument = CComPtr<IXMLDOMDocument>;

class VEK_API CXMLHelpers {
public:
    // Nodes collected by GetAllNodes: one reference held for each, except for the root.
    class VEK_API CNodeResultArray : public CArray<IXMLDOMNode*> {
    public:
        explicit CNodeResultArray(IXMLDOMNode* root = nullptr) noexcept;
        ~CNodeResultArray() override;
        CNodeResultArray(const CNodeResultArray&) = delete;
        CNodeResultArray& operator=(const CNodeResultArray&) = delete;
        // Releases the held references, empties the array and clears the root.
        void Release() noexcept;
        IXMLDOMNode* m_Root;
    };

    // Documents: from text (null or empty: a "gbXML" document; a bare name: a document with that
    // root), from a file in any of the library's encodings. A document created before a failed
    // load stays in the handle.
    static int GetDocumentFromBuffer(const wchar_t* text, CXmlDocument& doc);
    static int GetDocumentFromFile(const wchar_t* path, CXmlDocument& doc);
    static int GetNewDocument(CXmlDocument& doc, const wchar_t* text);

    // The one element of that tag name in the document (case counts); 0 for none or several.
    static int GetNode(const wchar_t* name, CXmlDocument& doc, CXmlNode& out);
    // The first direct child of that name (case ignored); out may be node itself.
    static int GetNode(const wchar_t* name, CXmlNode& node, CXmlNode& out);
    static int GetNodeName(CXmlNode& node, std::wstring& out);
    static int GetNodeName(IXMLDOMNode* node, std::wstring& out);
    static int GetNodeText(CXmlNode& node, std::wstring& out);
    static int GetNodeText(const wchar_t* childName, CXmlNode& node, std::wstring& out);
    static int GetAttribute(const wchar_t* name, CXmlNode& node, CXmlNode& out);
    static int GetAttribute(const wchar_t* element, const wchar_t* name, CXmlDocument& doc, CXmlNode& out);
    // 1 and the value; 0 leaves out as it was.
    static int GetAttributeValue(const wchar_t* name, CXmlNode& node, std::wstring& out);

    static int GetNewNode(CXmlDocument& doc, CXmlNode& out, const wchar_t* name);
    static int GetNewNode(CXmlNode& out, const wchar_t* name, const wchar_t* text);
    static int GetNewNode(const wchar_t* name, const wchar_t* unused, CXmlNode& node, CXmlNode& out);
    static int GetNewNode(const wchar_t* name, CXmlNode& node, CXmlNode& out);
    static int GetNewNodeFromXMLString(CXmlNode& out, const wchar_t* xml);
    static int GetNewAttribute(const wchar_t* name, const wchar_t* value, CXmlNode& node, CXmlNode& out);
    static int AddAttributeNode(const wchar_t* name, const wchar_t* value, CXmlNode& element, CXmlNode& out);
    static int AddAttributeNodes(CXmlNode& element, const wchar_t* n1 = nullptr, const wchar_t* v1 = nullptr,
                                 const wchar_t* n2 = nullptr, const wchar_t* v2 = nullptr, const wchar_t* n3 = nullptr,
                                 const wchar_t* v3 = nullptr, const wchar_t* n4 = nullptr, const wchar_t* v4 = nullptr,
                                 const wchar_t* n5 = nullptr, const wchar_t* v5 = nullptr, const wchar_t* n6 = nullptr,
                                 const wchar_t* v6 = nullptr, const wchar_t* n7 = nullptr, const wchar_t* v7 = nullptr);
    static int AddChildNode(const wchar_t* name, CXmlNode& parent, CXmlNode& child, const wchar_t* text = nullptr,
                            const wchar_t* n1 = nullptr, const wchar_t* v1 = nullptr, const wchar_t* n2 = nullptr,
                            const wchar_t* v2 = nullptr, const wchar_t* n3 = nullptr, const wchar_t* v3 = nullptr,
                            const wchar_t* n4 = nullptr, const wchar_t* v4 = nullptr, const wchar_t* n5 = nullptr,
                            const wchar_t* v5 = nullptr, const wchar_t* n6 = nullptr, const wchar_t* v6 = nullptr,
                            const wchar_t* n7 = nullptr, const wchar_t* v7 = nullptr);
    // Depth first in document order: every node of that name (case ignored; null: every node).
    static int GetAllNodes(CNodeResultArray& result, IXMLDOMNode* node, const wchar_t* name);
};

}  // namespace vek

// CXMLHelpers: static helpers over the Windows XML DOM (MSXML through COM).
#pragma once

#include "base/Array.h"
#include "platform/ComPtr.h"
#include "base/Export.h"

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
    // root), from a file in any of the library's encodings. 1 when loaded; on 0 a document created
    // before the failed load stays in the handle (partly written), else the handle is untouched.
    static int GetDocumentFromBuffer(const wchar_t* text, CXmlDocument& doc);
    static int GetDocumentFromFile(const wchar_t* path, CXmlDocument& doc);
    static int GetNewDocument(CXmlDocument& doc, const wchar_t* text);

    // The one element of that tag name in the document (case counts); 0 for none or several, with
    // out emptied.
    static int GetNode(const wchar_t* name, CXmlDocument& doc, CXmlNode& out);
    // The first direct child of that name (case ignored); out may be node itself. 0 empties out
    // (when out is node, node stays).
    static int GetNode(const wchar_t* name, CXmlNode& node, CXmlNode& out);
    // 1 and the node's name; 0 with out emptied.
    static int GetNodeName(CXmlNode& node, std::wstring& out);
    static int GetNodeName(IXMLDOMNode* node, std::wstring& out);
    // 1 and the text of the node (of its first child of that name); 0 with out emptied.
    static int GetNodeText(CXmlNode& node, std::wstring& out);
    static int GetNodeText(const wchar_t* childName, CXmlNode& node, std::wstring& out);
    // 1 and the attribute node of the node (of the document's one element of that tag); 0 with out emptied.
    static int GetAttribute(const wchar_t* name, CXmlNode& node, CXmlNode& out);
    static int GetAttribute(const wchar_t* element, const wchar_t* name, CXmlDocument& doc, CXmlNode& out);
    // 1 and the value; 0 leaves out as it was.
    static int GetAttributeValue(const wchar_t* name, CXmlNode& node, std::wstring& out);

    // New, unattached nodes: an element of doc (null doc: of a fresh document), an element with
    // text in a document of its own, an element of node's document, a copy of the first node of
    // xml, an attribute of node's document holding value. 1 and the node; 0 with out emptied
    // (with doc null and no document to be had, out is untouched).
    static int GetNewNode(CXmlDocument& doc, CXmlNode& out, const wchar_t* name);
    static int GetNewNode(CXmlNode& out, const wchar_t* name, const wchar_t* text);
    static int GetNewNode(const wchar_t* name, const wchar_t* unused, CXmlNode& node, CXmlNode& out);
    static int GetNewNode(const wchar_t* name, CXmlNode& node, CXmlNode& out);
    static int GetNewNodeFromXMLString(CXmlNode& out, const wchar_t* xml);
    static int GetNewAttribute(const wchar_t* name, const wchar_t* value, CXmlNode& node, CXmlNode& out);
    // Sets the element's attribute (added when missing); 1 and the attribute. 0 empties out, except
    // when an existing attribute refuses the value: out then holds that attribute (partly written).
    static int AddAttributeNode(const wchar_t* name, const wchar_t* value, CXmlNode& element, CXmlNode& out);
    // Sets the pairs up to the first null name (empty names skipped); 1 when every one was set, 0
    // when any failed (the others stay set: partly written).
    static int AddAttributeNodes(CXmlNode& element, const wchar_t* n1 = nullptr, const wchar_t* v1 = nullptr,
                                 const wchar_t* n2 = nullptr, const wchar_t* v2 = nullptr, const wchar_t* n3 = nullptr,
                                 const wchar_t* v3 = nullptr, const wchar_t* n4 = nullptr, const wchar_t* v4 = nullptr,
                                 const wchar_t* n5 = nullptr, const wchar_t* v5 = nullptr, const wchar_t* n6 = nullptr,
                                 const wchar_t* v6 = nullptr, const wchar_t* n7 = nullptr, const wchar_t* v7 = nullptr);
    // Appends a new element (with text and attributes) to parent; 1 and child even when an
    // attribute could not be set; 0 with child emptied.
    static int AddChildNode(const wchar_t* name, CXmlNode& parent, CXmlNode& child, const wchar_t* text = nullptr,
                            const wchar_t* n1 = nullptr, const wchar_t* v1 = nullptr, const wchar_t* n2 = nullptr,
                            const wchar_t* v2 = nullptr, const wchar_t* n3 = nullptr, const wchar_t* v3 = nullptr,
                            const wchar_t* n4 = nullptr, const wchar_t* v4 = nullptr, const wchar_t* n5 = nullptr,
                            const wchar_t* v5 = nullptr, const wchar_t* n6 = nullptr, const wchar_t* v6 = nullptr,
                            const wchar_t* n7 = nullptr, const wchar_t* v7 = nullptr);
    // Depth first in document order: every node of that name (case ignored; null: every node) below
    // node (null: the result's root), appended to result; 1 when any was found. 0 leaves result
    // as it was, except after a failure part-way, when what was added stays (partly written).
    static int GetAllNodes(CNodeResultArray& result, IXMLDOMNode* node, const wchar_t* name);
};

}  // namespace vek

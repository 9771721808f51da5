/*
 * Checks the XML helpers and loaders against the system's real DOM. The fixture holds COM open on
 * the thread, and each test's handles are locals that are gone before TearDown closes it. Helpers
 * answer 1 or 0 and hand results back through output arguments, so the tests look at both,
 * including what a failure leaves behind. The tests of refused input put a table of texts through
 * the loaders and pair each danger with a harmless lookalike that must still load. The last tests
 * measure scale: a very deep tree, and memory over thousands of calls.
 */
#include "xml/XmlHelpers.h"

#include "tests/support/TempDir.h"
#include "tests/support/WineOnly.h"
#include "xml/DomDocument.h"

#include <gtest/gtest.h>

#include <psapi.h>

namespace vek {
namespace {

using X = CXMLHelpers;

// The helpers that do not open a document expect COM on the thread; the test keeps it there.
class Xml : public ::testing::Test {
protected:
    // S_FALSE, for a thread already initialised, counts as success too and also needs the matching
    // CoUninitialize.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { ::CoUninitialize(); }

    static CXmlDocument Doc(const wchar_t* text)
    {
        CXmlDocument doc;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(1, X::GetDocumentFromBuffer(text, doc));
        return doc;
    }
    static std::wstring RootName(CXmlDocument& doc)
    {
        // A document without a root element yields a null pointer here, hence the check before the
        // name is read.
        CComPtr<IXMLDOMElement> root;
        doc->get_documentElement(root.Put());
        CBstr name;
        if (root)
            root->get_nodeName(name.Put());
        return name.Text();
    }
};

TEST_F(Xml, DocumentsFromTextNamesAndFiles)
{
    // Null and empty text both give a default document with the root gbXML; text that is a bare
    // name, such as "Layers", becomes the root's name.
    CXmlDocument d1 = Doc(nullptr);
    EXPECT_EQ(L"gbXML", RootName(d1));
    CXmlDocument d2 = Doc(L"");
    EXPECT_EQ(L"gbXML", RootName(d2));
    CXmlDocument d3 = Doc(L"Layers");
    EXPECT_EQ(L"Layers", RootName(d3));
    // A failed parse answers 0 yet leaves a document in the handle, so the return value, not the
    // handle, tells whether loading worked.
    CXmlDocument bad;
    EXPECT_EQ(0, X::GetDocumentFromBuffer(L"<a><b></a>", bad));
    EXPECT_TRUE(bad) << "the created document stays in the handle";
    CXmlDocument viaNew;
    EXPECT_EQ(1, X::GetNewDocument(viaNew, L"<r/>"));

    // The UTF-16 text needs its explicit length: a plain literal would end at the first zero byte.
    // The mark's 2 bytes and 8 characters of 2 bytes make 18.
    test::TempDir dir;
    // UTF-16 with mark, and UTF-8 with Korean and Chinese names and no declaration.
    test::WriteBytes(dir.File(L"u16.xml"), std::string("\xFF\xFE<\0r\0>\0x\0<\0/\0r\0>\0", 18));
    test::WriteBytes(dir.File(L"u8.xml"), "<Name>\xED\x95\x9C\xEA\xB5\xAD \xE4\xB8\xAD\xE6\x96\x87</Name>");
    CXmlDocument f1, f2, f3, f4;
    EXPECT_EQ(1, X::GetDocumentFromFile(dir.File(L"u16.xml").c_str(), f1));
    EXPECT_EQ(L"r", RootName(f1));
    EXPECT_EQ(1, X::GetDocumentFromFile(dir.File(L"u8.xml").c_str(), f2));
    CXmlNode name;
    ASSERT_EQ(1, X::GetNode(L"Name", f2, name));
    std::wstring text;
    EXPECT_EQ(1, X::GetNodeText(name, text));
    // The three bytes ED 95 9C decode to U+D55C, the first character; read as ANSI they would come
    // out as three letters.
    EXPECT_EQ(L"\ud55c\uad6d \u4e2d\u6587", text);
    // ANSI text that is no UTF-8 stays ANSI.
    test::WriteBytes(dir.File(L"ansi.xml"), "<N>M\xFCller</N>");
    // FC followed by a plain letter is not valid UTF-8, so the expected text comes from a code
    // page in which FC is U+00FC, as in windows-1252.
    CXmlDocument f5;
    EXPECT_EQ(1, X::GetDocumentFromFile(dir.File(L"ansi.xml").c_str(), f5));
    CXmlNode n5;
    ASSERT_EQ(1, X::GetNode(L"N", f5, n5));
    X::GetNodeText(n5, text);
    EXPECT_EQ(L"M\u00fcller", text);
    EXPECT_EQ(0, X::GetDocumentFromFile(dir.File(L"missing.xml").c_str(), f3));
    EXPECT_TRUE(f3);
    EXPECT_EQ(0, X::GetDocumentFromFile(nullptr, f4));
}

TEST_F(Xml, FindingNodesAttributesAndTexts)
{
    // Name appears twice, at different depths, and WorkspaceConfig begins with the other element's
    // name, so a lookup by prefix would show up.
    CXmlDocument doc = Doc(L"<Root><Workspace a=\"1\"><Name>One</Name></Workspace>"
                           L"<WorkspaceConfig><Name>Not this</Name></WorkspaceConfig><Only x=\"v\">t<b>u</b></Only></Root>");
    CXmlNode node;
    // The document lookup wants exactly one element of the name: with two it answers 0 and leaves
    // the handle empty instead of picking the first.
    EXPECT_EQ(0, X::GetNode(L"Name", doc, node)) << "two elements of the name, at different depths";
    EXPECT_FALSE(node);
    EXPECT_EQ(0, X::GetNode(L"only", doc, node)) << "the document lookup is case-sensitive";
    ASSERT_EQ(1, X::GetNode(L"Root", doc, node));
    // The same handle as node and output descends one level in place; case is ignored.
    ASSERT_EQ(1, X::GetNode(L"WORKSPACE", node, node));
    // Filled beforehand so that a helper that leaves its output alone is noticed.
    std::wstring s = L"stale";
    EXPECT_EQ(1, X::GetNodeName(node, s));
    EXPECT_EQ(L"Workspace", s);
    EXPECT_EQ(1, X::GetNodeText(L"name", node, s));
    EXPECT_EQ(L"One", s);
    EXPECT_EQ(1, X::GetAttributeValue(L"a", node, s));
    EXPECT_EQ(L"1", s);
    EXPECT_EQ(0, X::GetAttributeValue(L"missing", node, s));
    EXPECT_EQ(L"1", s) << "unchanged on failure";
    CXmlNode empty;
    // An empty node handle clears the string, whereas the missing attribute above left it alone:
    // what a failure does to the output differs between helpers.
    EXPECT_EQ(0, X::GetNodeName(empty, s));
    EXPECT_EQ(L"", s);
    EXPECT_EQ(0, X::GetNodeText(empty, s));
    CXmlNode attr;
    EXPECT_EQ(1, X::GetAttribute(L"Only", L"x", doc, attr));
    // attr still holds x from the call before, so this also shows that a failed lookup empties the
    // handle.
    EXPECT_EQ(0, X::GetAttribute(L"Only", L"y", doc, attr));
    EXPECT_FALSE(attr);
    CXmlNode only;
    ASSERT_EQ(1, X::GetNode(L"Only", doc, only));
    EXPECT_EQ(1, X::GetNodeText(only, s));
    // An element's text includes that of its descendants: "t" of its own and "u" from the inner b.
    EXPECT_EQ(L"tu", s);
}

TEST_F(Xml, BuildingElementsAndAttributes)
{
    CXmlNode n;
    EXPECT_EQ(1, X::GetNewNode(n, L"Tab", L"Text"));
    std::wstring s;
    X::GetNodeText(n, s);
    EXPECT_EQ(L"Text", s);
    // The text is taken as markup, not escaped, so a bare < makes the call fail. n held the Tab
    // element and is emptied.
    EXPECT_EQ(0, X::GetNewNode(n, L"Tab", L"a < b"));
    EXPECT_FALSE(n);
    // Null text is allowed and gives an element without content; an empty element name is refused.
    EXPECT_EQ(1, X::GetNewNode(n, L"Empty", nullptr));
    EXPECT_EQ(0, X::GetNewNode(n, L"", L"x"));

    CXmlNode fromXml;
    // The helper hands back the first child of the parsed text. With a declaration in front, that
    // is the declaration and not the element e.
    EXPECT_EQ(1, X::GetNewNodeFromXMLString(fromXml, L"<?xml version=\"1.0\"?><e/>"));
    X::GetNodeName(fromXml, s);
    EXPECT_EQ(L"xml", s) << "the declaration is the first child";

    // An empty document handle is enough here: the element is made without a document from the
    // caller.
    CXmlDocument none;
    CXmlNode loose;
    EXPECT_EQ(1, X::GetNewNode(none, loose, L"Loose"));
    X::GetNodeName(loose, s);
    EXPECT_EQ(L"Loose", s);

    CXmlDocument doc = Doc(L"<Root/>");
    CXmlNode root;
    ASSERT_EQ(1, X::GetNode(L"Root", doc, root));
    CXmlNode child;
    // Attributes come as name and value pairs. An empty name skips its pair and reading goes on,
    // so b is still set; a null name ends the list.
    ASSERT_EQ(1, X::AddChildNode(L"Child", root, child, L"text", L"a", L"1", L"", L"skipped", L"b", L"2", nullptr,
                                 L"never"));
    EXPECT_EQ(1, X::GetAttributeValue(L"b", child, s));
    EXPECT_EQ(L"2", s);
    CXmlNode attr;
    EXPECT_EQ(0, X::GetAttribute(L"never", child, attr));
    // An existing attribute changes its value and comes back; a new one is added.
    ASSERT_EQ(1, X::AddAttributeNode(L"a", L"9", child, attr));
    X::GetAttributeValue(L"a", child, s);
    EXPECT_EQ(L"9", s);
    // A null value is stored as empty text: the attribute exists afterwards.
    ASSERT_EQ(1, X::AddAttributeNode(L"c", nullptr, child, attr));
    EXPECT_EQ(1, X::GetAttributeValue(L"c", child, s));
    EXPECT_EQ(L"", s);
    EXPECT_EQ(1, X::AddAttributeNodes(child));
    // d is set, then the null pair ends the list before e. Stopping early still counts as success,
    // as does the call without pairs above.
    EXPECT_EQ(1, X::AddAttributeNodes(child, L"d", L"4", nullptr, nullptr, L"e", L"5"));
    EXPECT_EQ(0, X::GetAttribute(L"e", child, attr));
    CXmlNode made;
    EXPECT_EQ(1, X::GetNewNode(L"Made", root, made));
    EXPECT_EQ(1, X::GetNewNode(L"Made2", L"unused", root, made));
    CXmlNode loneAttr;
    EXPECT_EQ(1, X::GetNewAttribute(L"q", L"w", root, loneAttr));
    CXmlNode nothing;
    // An attribute needs a node to be made from; unlike the element made with an empty document
    // above, it has no fallback.
    EXPECT_EQ(0, X::GetNewAttribute(L"q", L"w", nothing, loneAttr));
}

TEST_F(Xml, GetAllNodesCollectsInDocumentOrderAndNeverReleasesTheRoot)
{
    // Ids run in document order, with two tabs nested inside Group and one of them in lower case.
    // A walk level by level would give 1423 instead of 1234.
    CXmlDocument doc = Doc(L"<Root><Tab id=\"1\"/><Group><tab id=\"2\"/><Tab id=\"3\"/></Group><Tab id=\"4\"/></Root>");
    CXmlNode root;
    ASSERT_EQ(1, X::GetNode(L"Root", doc, root));
    {
        // The block ends the results' lifetime before root is used again below. A result that
        // released the borrowed root would show up there.
        X::CNodeResultArray tabs;
        EXPECT_EQ(1, X::GetAllNodes(tabs, root.Get(), L"tab"));
        ASSERT_EQ(4, tabs.GetSize());
        std::wstring ids;
        for (IXMLDOMNode* t : tabs) {
            CXmlNode h(t);
            std::wstring v;
            X::GetAttributeValue(L"id", h, v);
            ids += v;
        }
        EXPECT_EQ(L"1234", ids);
        // The result remembers the root it was given; the next call passes null and searches from
        // that root again.
        EXPECT_EQ(root.Get(), tabs.m_Root);
        // A second call on the same result adds to it.
        EXPECT_EQ(1, X::GetAllNodes(tabs, nullptr, L"Group"));
        // The four tabs from before plus the one Group.
        EXPECT_EQ(5, tabs.GetSize());
        // Everything, the root itself first and borrowed.
        X::CNodeResultArray all(root.Get());
        // A null name matches every element: Root, Group and four tabs make six. The second call
        // appends the same six again, hence 12.
        EXPECT_EQ(1, X::GetAllNodes(all, nullptr, nullptr));
        EXPECT_EQ(root.Get(), all[0]);
        EXPECT_EQ(6, all.GetSize());
        EXPECT_EQ(1, X::GetAllNodes(all, nullptr, nullptr));  // the root again, now with a reference
        EXPECT_EQ(12, all.GetSize());
    }
    // The root is still the caller's: its name can be read.
    std::wstring s;
    EXPECT_EQ(1, X::GetNodeName(root, s));
    EXPECT_EQ(L"Root", s);
    // With no root from the constructor or an earlier call, there is nothing to search and the
    // call answers 0.
    X::CNodeResultArray none;
    EXPECT_EQ(0, X::GetAllNodes(none, nullptr, nullptr));
}

// A document type declaration with an entity that thousands of references repeat: a quadratic
// blow-up the parser's own guard does not catch.
std::wstring EntityBlowUp(int references)
{
    // At 5,000 references, 15,000 characters of markup would expand to 500,000, as each reference
    // stands for 100.
    std::wstring text = L"<!DOCTYPE R [<!ENTITY a \"" + std::wstring(100, L'x') + L"\">]><R><Name>";
    for (int i = 0; i < references; ++i)
        text += L"&a;";
    return text + L"</Name></R>";
}

TEST_F(Xml, DocumentTypesAreRefusedWhereverTheTextComesFrom)
{
    struct Case {
        const char* what;
        std::wstring text;
        // The value each loader must return: 1 for loaded, 0 for refused.
        int loads;
    };
    // The nested entities multiply by ten per level, so one &c; stands for 1,000 characters. Among
    // the refusals are two texts that must load: one has the same comment and instruction without
    // a document type, the other has the declaration's words only as content.
    const Case cases[] = {
        {"an entity repeated 5,000 times", EntityBlowUp(5000), 0},
        {"nested entities",
         L"<!DOCTYPE R [<!ENTITY a \"xxxxxxxxxx\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         L"<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><R>&c;&c;&c;</R>",
         0},
        {"an external entity", L"<!DOCTYPE R [<!ENTITY e SYSTEM \"file:///C:/windows/win.ini\">]><R>&e;</R>", 0},
        {"a declaration after a comment and an instruction",
         L"<?xml version=\"1.0\"?>\r\n<!-- c --><?pi x?>\n<!DOCTYPE R><R/>", 0},
        {"an external subset", L"<!DOCTYPE R SYSTEM \"R.dtd\"><R/>", 0},
        {"a declaration, a comment and an instruction", L"<?xml version=\"1.0\"?>\r\n<!-- c --><?pi x?>\n<R/>", 1},
        {"a declaration's words as text and in a section", L"<R>&lt;!DOCTYPE R&gt;<![CDATA[<!DOCTYPE R>]]></R>", 1},
        {"an unterminated comment", L"<!-- <R/>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXmlDocument doc;
        EXPECT_EQ(c.loads, X::GetDocumentFromBuffer(c.text.c_str(), doc));
        EXPECT_TRUE(doc) << "the document made stays in the handle";
        CXmlNode node;
        // The same text as a node's source must meet the same verdict; otherwise this way in would
        // bypass the refusal.
        EXPECT_EQ(c.loads, X::GetNewNodeFromXMLString(node, c.text.c_str()));
        test::TempDir dir;
        const std::wstring path = dir.File(L"doc.xml");
        // Written out as wchar_t, U+FEFF becomes the bytes FF FE, which mark the file as
        // little-endian UTF-16.
        const std::wstring bom = L"\ufeff" + c.text;
        test::WriteBytes(path, std::string(reinterpret_cast<const char*>(bom.data()), bom.size() * sizeof(wchar_t)));
        CXmlDocument fromFile;
        EXPECT_EQ(c.loads, X::GetDocumentFromFile(path.c_str(), fromFile));
    }
}

TEST_F(Xml, OnlyPrologsWhoseMarkupTheCheckReadsArePassedOn)
{
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string bytes;
        bool safe;
    };
    // Literals with zero bytes carry the s suffix; without it the string would stop at the first
    // zero. In the UTF-7 case +ADw- stands for <, so a byte scan sees no document type; the
    // declared encoding is the reason to refuse. Blanks or a comment alone are refused as well,
    // since no element follows.
    const Case cases[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><R/>", true},
        {"UTF-8 with a mark and a document type", "\xEF\xBB\xBF<!DOCTYPE R><R/>", false},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding='ISO-8859-1'?><R>\xE4</R>", true},
        {"windows-1252 declared", "<?xml version=\"1.0\" encoding=\"windows-1252\" ?><R/>", true},
        {"UTF-7 declared", "<?xml version=\"1.0\" encoding=\"UTF-7\"?>+ADw-!DOCTYPE R+AD4-<R/>", false},
        {"EBCDIC declared", "<?xml version=\"1.0\" encoding=\"IBM037\"?><R/>", false},
        {"UTF-16LE with a mark", "\xFF\xFE<\0R\0/\0>\0"s, true},
        {"UTF-16LE with a mark and a document type", "\xFF\xFE<\0!\0D\0O\0C\0T\0Y\0P\0E\0 \0R\0>\0<\0R\0/\0>\0"s, false},
        {"UTF-16BE without a mark", "\0<\0R\0/\0>"s, true},
        {"UTF-16 declaring UTF-8", "\xFF\xFE<\0?\0x\0m\0l\0 \0e\0n\0c\0o\0d\0i\0n\0g\0=\0'\0u\0t\0f\0-\08\0'\0?\0>\0<\0R\0/\0>\0"s,
         false},
        {"UTF-32LE", "<\0\0\0R\0\0\0/\0\0\0>\0\0\0"s, false},
        {"EBCDIC without a declaration", "\x4C\xD9\x61\x6E", false},
        {"blanks only", "  \r\n", false},
        {"a comment only", "<!-- x -->", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Calls the check directly on raw bytes, so the result does not depend on what the DOM
        // would accept.
        EXPECT_EQ(c.safe, xml::HasSafeProlog(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()));
    }
}

TEST_F(Xml, WhatExceedsTheBoundIsNotParsed)
{
    // The DOM here refuses a size bound of its own, so the loaders measure.
    const std::wstring small = L"<R>" + std::wstring(100, L' ') + L"</R>";
    // Bounds count bytes, so text as UTF-16 weighs double: the small text's 107 characters are 214
    // bytes, the large one's 2,007 are 4,014.
    const std::wstring large = L"<R>" + std::wstring(2000, L' ') + L"</R>";
    const std::string largeBytes = "<R>" + std::string(2000, ' ') + "</R>";
    test::TempDir dir;
    test::WriteBytes(dir.File(L"large.xml"), largeBytes);
    test::WriteBytes(dir.File(L"small.xml"), "<R>" + std::string(100, ' ') + "</R>");
    // Each load gets a document of its own, so an earlier load cannot influence a later result.
    const auto fresh = [] {
        CXmlDocument doc;
        EXPECT_TRUE(xml::CreateDocument(doc, 1024));
        return doc;
    };
    CXmlDocument d1 = fresh(), d2 = fresh(), d3 = fresh(), d4 = fresh(), d5 = fresh(), d6 = fresh();
    EXPECT_EQ(1, xml::LoadText(d1, small.data(), small.size(), 1024));
    EXPECT_EQ(0, xml::LoadText(d2, large.data(), large.size(), 1024)) << "2,000 characters are 4,000 bytes";
    EXPECT_EQ(0, xml::LoadBytes(d3, reinterpret_cast<const unsigned char*>(largeBytes.data()), largeBytes.size(), 1024));
    // The same 2,007 bytes as one line up, now under 4,096. The document was created with 1,024,
    // so the bound passed to the loader is the one that decides.
    EXPECT_EQ(1, xml::LoadBytes(d4, reinterpret_cast<const unsigned char*>(largeBytes.data()), largeBytes.size(), 4096));
    EXPECT_EQ(0, xml::LoadFile(d5, dir.File(L"large.xml").c_str(), 1024));
    EXPECT_EQ(1, xml::LoadFile(d6, dir.File(L"small.xml").c_str(), 1024));
}

// What each way in makes of a text: the buffer, a UTF-16 file, and the byte loader.
struct Loads {
    int buffer = 0, file = 0, bytes = 0;
};

// The three results are kept apart so that a check missing from one way in shows up by name.
Loads LoadEverywhere(const std::wstring& text)
{
    Loads got;
    CXmlDocument fromBuffer;
    got.buffer = X::GetDocumentFromBuffer(text.c_str(), fromBuffer);
    test::TempDir dir;
    const std::wstring path = dir.File(L"doc.xml");
    const std::wstring bom = L"\ufeff" + text;
    test::WriteBytes(path, std::string(reinterpret_cast<const char*>(bom.data()), bom.size() * sizeof(wchar_t)));
    CXmlDocument fromFile;
    got.file = X::GetDocumentFromFile(path.c_str(), fromFile);
    // Each character is narrowed to one byte, which keeps its value only for ASCII. Without a
    // mark, the byte loader has to work out the encoding itself.
    const std::string bytes(text.begin(), text.end());  // the cases are ASCII
    CXmlDocument fromBytes;
    EXPECT_TRUE(xml::CreateDocument(fromBytes));
    got.bytes = xml::LoadBytes(fromBytes, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return got;
}

template <typename S>
S Repeat(const S& s, long n)
{
    S out;
    for (long i = 0; i < n; ++i)
        out += s;
    return out;
}

// Nested(2, "<a>", "x", "</a>") gives <a><a>x</a></a>, so depth counts the open elements around
// inner.
std::wstring Nested(long depth, const std::wstring& open, const std::wstring& inner, const std::wstring& close)
{
    return Repeat(open, depth) + inner + Repeat(close, depth);
}

TEST_F(Xml, DeclarationsWithOverLongValuesAreRefusedWhereverTheTextComesFrom)
{
    // The DOM here writes past a buffer of its own on such a version: without the check the
    // process ends.
    const std::wstring atBound = L"1." + std::wstring(xml::kMaxDeclarationValue - 2, L'0');
    const std::wstring zeros(42, L'0');
    struct Case {
        const char* what;
        std::wstring text;
        int loads;
    };
    // The bound covers version, encoding and standalone alike, in either kind of quotes and with
    // blanks around the sign. The target is matched without regard to case. The last case has the
    // same long value in another instruction and must load, so the limit applies to the XML
    // declaration only.
    const Case cases[] = {
        {"an ordinary declaration", L"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><a/>", 1},
        {"a version at the bound", L"<?xml version=\"" + atBound + L"\"?><a/>", 1},
        {"a version one past the bound", L"<?xml version=\"" + atBound + L"0\"?><a/>", 0},
        {"a version of 30 characters", L"<?xml version=\"1.0000000000000000000000000000\"?><a/>", 0},
        {"a version of 44 characters", L"<?xml version='1." + zeros + L"'?><a/>", 0},
        {"blanks around the sign", L"<?xml version = '1." + zeros + L"' ?><a/>", 0},
        {"a long encoding", L"<?xml version=\"1.0\" encoding=\"ISO-8859-1" + zeros + L"\"?><a/>", 0},
        {"a long standalone", L"<?xml version=\"1.0\" standalone=\"y" + zeros + L"s\"?><a/>", 0},
        {"an upper-case target", L"<?XML version=\"1." + zeros + L"\"?><a/>", 0},
        {"a value left open", L"<?xml version=\"1.0?><a/>", 0},
        {"a long value of another instruction", L"<?pi version=\"1." + zeros + L"\"?><a/>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loads got = LoadEverywhere(c.text);
        EXPECT_EQ(c.loads, got.buffer);
        EXPECT_EQ(c.loads, got.file);
        EXPECT_EQ(c.loads, got.bytes);
        // Called on the wide text without any loading, the check must give the same verdict as the
        // three loads.
        EXPECT_EQ(c.loads == 1, xml::HasSafeProlog(c.text.data(), c.text.size()));
    }
}

TEST_F(Xml, ElementsNestedDeeperThanTheBoundAreRefused)
{
    // The DOM refuses a depth bound of its own (and on Windows it has none by default).
    const long bound = xml::kMaxElementDepth;
    const std::wstring tooDeep = Nested(bound + 1, L"<a>", L"", L"</a>");
    // Both values hold characters that look like the end of a tag. A count that took the /> in x
    // for an empty element would not go down a level and would let the case one deeper pass.
    const std::wstring quoted = L"<a x='/>' y=\"'>\">";
    struct Case {
        const char* what;
        std::wstring text;
        int loads;
    };
    // An empty element counts as a level of its own, so <b/> inside bound open elements is
    // refused. The siblings, far more than the bound, show that closed elements stop counting. In
    // the last case, closing tags inside a section would, if counted, lower the depth by the bound
    // and hide the bound + 1 levels that follow.
    const Case cases[] = {
        {"nested to the bound", Nested(bound, L"<a>", L"x", L"</a>"), 1},
        {"one deeper", Nested(bound + 1, L"<a>", L"x", L"</a>"), 0},
        {"an empty element one deeper", Nested(bound, L"<a>", L"<b/>", L"</a>"), 0},
        {"an empty element with a blank one deeper", Nested(bound, L"<a>", L"<b />", L"</a>"), 0},
        {"many siblings", L"<r>" + Repeat(std::wstring(L"<a x='1'/><b></b>"), 2 * bound) + L"</r>", 1},
        {"quoted values with markup, to the bound", Nested(bound, quoted, L"", L"</a >"), 1},
        {"quoted values with markup, one deeper", Nested(bound + 1, quoted, L"", L"</a >"), 0},
        {"tags inside a comment", L"<r><!-- " + tooDeep + L" --></r>", 1},
        {"tags inside a section", L"<r><![CDATA[" + tooDeep + L"]]></r>", 1},
        {"tags inside an instruction", L"<r><?pi " + tooDeep + L"?></r>", 1},
        {"closing tags inside a section",
         L"<r><![CDATA[" + Repeat(std::wstring(L"</a>"), bound) + L"]]>" + Nested(bound, L"<a>", L"", L"</a>") + L"</r>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loads got = LoadEverywhere(c.text);
        EXPECT_EQ(c.loads, got.buffer);
        EXPECT_EQ(c.loads, got.file);
        EXPECT_EQ(c.loads, got.bytes);
    }
}

TEST_F(Xml, ASectionEndThatMayBeHalfACharacterIsNotTakenForOne)
{
    // In GBK (as in Shift_JIS, Big5, ...) "\x81]" is one character, so "\x81]]>" ends no section
    // there. A depth count that took it for the end would count the tags inside the sections
    // below: 150 closing ones in the first, 150 opening ones in the second, and see 200 levels
    // where there are 257. In windows-1252 the section does end there. (Of those encodings the DOM
    // here reads GBK only.)
    const std::string open = "<a>", close = "</a>", section = "<![CDATA[\x81]]>";
    const std::string gbk = "<?xml version=\"1.0\" encoding=\"gbk\"?>";
    const std::string ansi = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
    struct Case {
        const char* what;
        std::string bytes;
        int loads;
        bool measuredOnWine = false;  // whether the DOM reads GBK at all was measured on Wine's
    };
    // In the GBK case the first section hides 150 closing tags, so 200 + 57 = 257 elements are
    // open; 100 closings leave 157, which the end closes. The wrong count balances as well: 200 -
    // 150 + 57 - 100 + 150 - 157 = 0, so the closing tags alone would not give it away. In
    // windows-1252 the 150 closings are real: 50 remain, 57 more make 107, and 107 closings end
    // the text.
    const Case cases[] = {
        {"GBK text", gbk + "<r>\x82\xA0</r>", 1, true},
        {"257 deep behind that sequence in GBK",
         gbk + Repeat(open, 200) + section + Repeat(close, 150) + "]]>" + Repeat(open, 57) + Repeat(close, 100) +
             section + Repeat(open, 150) + "]]>" + Repeat(close, 157),
         0},
        {"200 deep with that sequence in windows-1252",
         ansi + Repeat(open, 200) + section + Repeat(close, 150) + Repeat(open, 57) + Repeat(close, 107), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXmlDocument doc;
        ASSERT_TRUE(xml::CreateDocument(doc));
        const int loads = xml::LoadBytes(doc, reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        // Away from Wine, a DOM that does not read GBK is noted instead of failing the test. The
        // refusal of 257 levels is expected everywhere.
        if (c.measuredOnWine)
            EXPECT_ON_WINE_EQ(c.loads, loads, "Wine's msxml3 reads GBK");
        else
            EXPECT_EQ(c.loads, loads);
    }
}

TEST_F(Xml, GetAllNodesWalksADeepTreeWithoutRecursing)
{
    // The parser stops at a depth of a few hundred; a tree built through the DOM has no such bound.
    CXmlDocument doc = Doc(L"<R/>");
    CXmlNode root;
    ASSERT_EQ(1, X::GetNode(L"R", doc, root));
    CXmlNode parent = root;
    // One stack frame per level would leave about 20 bytes for each in a stack of 1 MB, so a
    // recursive walk would overflow here.
    constexpr int kDepth = 50000;
    for (int i = 0; i < kDepth; ++i) {
        // Even steps make G and odd ones Tab, so half of the 50,000 elements, 25,000, match "tab";
        // the walk without a name finds all of them and the root.
        CBstr tag(i % 2 ? L"Tab" : L"G");
        CComPtr<IXMLDOMElement> element;
        ASSERT_TRUE(SUCCEEDED(doc->createElement(tag.Get(), element.Put())));
        CXmlNode child;
        ASSERT_TRUE(SUCCEEDED(parent->appendChild(element.Get(), child.Put())));
        // The next element goes below this one, which makes the tree a single chain.
        parent = child;
    }
    X::CNodeResultArray tabs;
    EXPECT_EQ(1, X::GetAllNodes(tabs, root.Get(), L"tab"));
    EXPECT_EQ(kDepth / 2, tabs.GetSize());
    X::CNodeResultArray all(root.Get());
    EXPECT_EQ(1, X::GetAllNodes(all, nullptr, nullptr));
    EXPECT_EQ(kDepth + 1, all.GetSize());
    EXPECT_EQ(root.Get(), all[0]);
}

// The committed private bytes. Wine 8 answers 0 for PrivateUsage; PagefileUsage is the same figure
// on Windows and the one Wine fills in.
SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS c{};
    // 0 stands for a failed query; the leak test asserts a figure above 0 before it relies on the
    // difference.
    c.cb = sizeof c;
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &c, sizeof c))
        return 0;
    return c.PagefileUsage;
}

TEST_F(Xml, NoReferenceLeaksAcrossManyCalls)
{
    // One round takes documents, nodes, attributes and a result array through the helpers and lets
    // them all go at its end. Return values are ignored, as only the references left behind
    // matter.
    const auto round = [] {
        CXmlDocument doc;
        X::GetDocumentFromBuffer(L"<R><A x=\"1\"><B>t</B></A><A/></R>", doc);
        CXmlNode root, child, attr, made;
        X::GetNode(L"R", doc, root);
        X::GetNode(L"A", root, child);
        std::wstring s;
        X::GetNodeText(L"B", child, s);
        X::GetAttributeValue(L"x", child, s);
        X::AddAttributeNode(L"y", L"2", child, attr);
        X::AddChildNode(L"C", root, made, L"c", L"k", L"v");
        X::CNodeResultArray all;
        X::GetAllNodes(all, root.Get(), nullptr);
    };
    // These rounds come before the first measurement, so that one-time allocations and the heap's
    // early growth are not taken for a leak.
    for (int i = 0; i < 1000; ++i)
        round();
    // A document or node kept by a lost reference costs well over a kilobyte: 5,000 rounds would
    // leak several megabytes, while the heap's own slack stays far below one.
    const SIZE_T before = PrivateBytes();
    ASSERT_GT(before, 0u) << "no committed bytes reported: the check below could not fail";
    for (int i = 0; i < 5000; ++i)
        round();
    const SIZE_T after = PrivateBytes();
    // 1 MB over 5,000 rounds allows about 210 bytes a round, so a loss of one kilobyte in each
    // would be some five times over the limit.
    EXPECT_LT(after, before + 1024 * 1024) << "private bytes grew from " << before << " to " << after;
}

}  // namespace
}  // namespace vek

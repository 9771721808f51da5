// The one way this library creates and loads DOM documents: DTDs prohibited, externals not
// resolved, no validation on parse, and a bound on size and element depth. Where the DOM ignores
// or refuses one of those settings (Wine's msxml3 takes ProhibitDTD without acting on it and
// refuses MaxXMLSize and MaxElementDepth), the same rules are checked here before the DOM sees
// the text.
#pragma once

#include "xml/XmlHelpers.h"
#include "xml/XmlProlog.h"

#include <cstddef>

namespace vek::xml {

// What one document may be unless a caller bounds it more tightly (the largest file the helpers read).
constexpr std::size_t kMaxXmlBytes = 256u * 1024 * 1024;

// A new, empty document with the safe settings; false when the DOM class cannot be created.
bool CreateDocument(CXmlDocument& doc, std::size_t maxBytes = kMaxXmlBytes);

// Loads wide text into a document made by CreateDocument; 1 on complete success. A text with a
// document type declaration, an XML declaration value longer than kMaxDeclarationValue, elements
// nested deeper than kMaxElementDepth, or longer than the bound, is refused without parsing (0).
int LoadText(CXmlDocument& doc, const wchar_t* text, std::size_t length, std::size_t maxBytes = kMaxXmlBytes);
// Loads the bytes of an XML file (the DOM detects their encoding); refused as LoadText refuses,
// and also when they are in an encoding whose markup is not plain ASCII.
int LoadBytes(CXmlDocument& doc, const unsigned char* bytes, std::size_t size, std::size_t maxBytes = kMaxXmlBytes);
// Reads the file (refused when larger than the bound) and loads its bytes.
int LoadFile(CXmlDocument& doc, const wchar_t* path, std::size_t maxBytes = kMaxXmlBytes);

}  // namespace vek::xml

// The prolog check of XML texts: standard C++ only (xml/XmlProlog.cpp), the DOM's loads refuse
// what it refuses.
#pragma once

#include <cstddef>

namespace vek::xml {

// Whether text the DOM would parse starts with a prolog that is safe to hand on: only the XML
// declaration, comments, processing instructions and blanks before the first element.
bool HasSafeProlog(const wchar_t* text, std::size_t length) noexcept;
bool HasSafeProlog(const unsigned char* bytes, std::size_t size) noexcept;

}  // namespace vek::xml

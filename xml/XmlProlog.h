// The prolog and depth checks of XML texts: standard C++ only (xml/XmlProlog.cpp); the DOM's
// loads refuse what they refuse.
#pragma once

#include <cstddef>

namespace vek::xml {

// The deepest nesting of elements a document may have.
constexpr long kMaxElementDepth = 256;
// The longest value the XML declaration may give its version, encoding or standalone. The DOM
// here writes past a buffer of its own on a version of 30 characters or more (measured: the
// process crashed from 34 on, and wrote silently before); real values are a few characters
// ("1.0", "windows-1252", "yes"), and the longest encoding name the byte loader takes has 15.
constexpr std::size_t kMaxDeclarationValue = 20;

// Whether text the DOM would parse starts with a prolog that is safe to hand on: only the XML
// declaration (its values closed and within kMaxDeclarationValue), comments, processing
// instructions and blanks before the first element.
bool HasSafeProlog(const wchar_t* text, std::size_t length) noexcept;
bool HasSafeProlog(const unsigned char* bytes, std::size_t size) noexcept;
// HasSafeProlog, and elements nested no deeper than kMaxElementDepth over the whole text: what the
// loaders check before the DOM sees a text.
bool IsSafeToParse(const wchar_t* text, std::size_t length) noexcept;
bool IsSafeToParse(const unsigned char* bytes, std::size_t size) noexcept;

}  // namespace vek::xml

// The names a ZIP archive gives its entries as text: UTF-8 when the entry says so, else code page
// 437, as the format defines. Standard C++ only, so that it also builds natively for a fuzzer; the
// same text the system's MultiByteToWideChar gives for these code pages (tests/support/ZipNamesTest.cpp
// compares them).
#pragma once

#include <string>
#include <string_view>

namespace menpack {

// The name's text. UTF-8: ill-formed sequences become U+FFFD as Wine's MultiByteToWideChar makes
// them (see ZipNames.cpp; Windows itself was not measured). Code page 437: one character a byte,
// 0x00 to 0x7F as themselves.
std::wstring DecodeZipName(std::string_view raw, bool utf8);

}  // namespace menpack

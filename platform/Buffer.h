// Bounded writes into caller buffers.
#pragma once

#include <cstddef>
#include <string_view>

namespace vek {

// Paths and registry texts handed to callers: 260 characters, terminator included.
constexpr std::size_t kPathChars = 260;

// Copies src into dst (capacity cch, terminator included); false when src had to be cut.
// A null dst or zero capacity writes nothing and gives false.
bool CopyToBuffer(wchar_t* dst, std::size_t cch, std::wstring_view src) noexcept;

}  // namespace vek

// Bounded writes into caller buffers.
#pragma once

#include "base/NoThrow.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vek {

// Paths and registry texts handed to callers: 260 characters, terminator included.
constexpr std::size_t kPathChars = 260;

// Copies src into dst (capacity cch, terminator included); false when src had to be cut.
// A null dst or zero capacity writes nothing and gives false.
bool CopyToBuffer(wchar_t* dst, std::size_t cch, std::wstring_view src) noexcept;

// Hands the text compute() gives out through buffer, or through own when buffer is null (either
// holds kPathChars characters); gives the one written. A text that does not fit, or a compute
// that throws, leaves it empty.
template <typename F>
wchar_t* DeliverPath(wchar_t* buffer, wchar_t* own, F compute) noexcept
{
    wchar_t* out = buffer != nullptr ? buffer : own;
    const bool delivered = NoThrow(false, [&] {
        const std::wstring text = compute();
        return text.size() < kPathChars && CopyToBuffer(out, kPathChars, text);
    });
    if (delivered)
        return out;
    out[0] = L'\0';
    return out;
}

}  // namespace vek

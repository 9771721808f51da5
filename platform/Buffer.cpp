// CopyToBuffer: the one bounded copy into a caller's buffer.
#include "platform/Buffer.h"

#include <cstring>

namespace vek {

bool CopyToBuffer(wchar_t* dst, std::size_t cch, std::wstring_view src) noexcept
{
    if (dst == nullptr || cch == 0)
        return false;
    // With cch 4, "abcd" gives n = 3 and the result false.
    const std::size_t n = src.size() < cch ? src.size() : cch - 1;
    if (n != 0)
        std::memcpy(dst, src.data(), n * sizeof(wchar_t));
    dst[n] = L'\0';
    return n == src.size();
}

}  // namespace vek

// The clipboard copy of the serial number, as ANSI text.
#include "app/Clipboard.h"

#include "platform/Handle.h"

#include <climits>
#include <cwchar>

namespace vek {

int CopyToClipboard(const wchar_t* text)
{
    if (text == nullptr || *text == L'\0')
        return 0;
    const std::size_t chars = std::wcslen(text);
    if (chars > INT_MAX / 4)
        return 0;
    if (!::OpenClipboard(nullptr))
        return 0;
    ::EmptyClipboard();

    // A double-byte ANSI code page needs more bytes than characters; size the block by the
    // conversion, so that no character is cut off.
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(chars), nullptr, 0, nullptr, nullptr);
    int result = 0;
    if (bytes > 0) {
        CGlobalMem block(::GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(bytes) + 1));
        if (block) {
            if (auto* dst = static_cast<char*>(::GlobalLock(block.Get()))) {
                const int written =
                    ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(chars), dst, bytes, nullptr, nullptr);
                dst[written > 0 ? written : 0] = '\0';
                ::GlobalUnlock(block.Get());
                // Once the clipboard has taken the block it owns it.
                if (written > 0 && ::SetClipboardData(CF_TEXT, block.Get()) != nullptr) {
                    (void)block.Release();
                    result = 1;
                }
            }
        }
    }
    ::CloseClipboard();
    return result;
}

}  // namespace vek

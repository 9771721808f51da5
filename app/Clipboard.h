// The clipboard copy of the serial number program.
#pragma once

namespace vek {

// Puts text on the clipboard as plain ANSI text. 1 when the clipboard took it; 0 for an absent or
// empty text or when the clipboard, the memory or the conversion failed.
int CopyToClipboard(const wchar_t* text);

}  // namespace vek

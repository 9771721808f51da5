// Windows of other processes and of this one, the clipboard, and screenshots.
#pragma once

#include "base/Win.h"

#include <string>

namespace vek::test {

// The first top-level window with this caption (of this process only when ownOnly), waiting up
// to timeoutMs; null when none appeared.
HWND WaitForWindow(const std::wstring& caption, DWORD timeoutMs, bool ownOnly = false);
// Waits until the window is gone.
bool WaitForWindowGone(HWND hwnd, DWORD timeoutMs);
// The text of a control, through WM_GETTEXT (works across processes).
std::wstring ControlText(HWND control);

// Plain ANSI text on the clipboard (a test-owned hidden window keeps the Wine session alive).
bool SetClipboardAnsi(const std::string& text);
bool GetClipboardAnsi(std::string& text);

// Saves what the screen shows of the window (or the whole screen for null) as a 24-bit BMP.
bool SaveScreenshot(HWND hwnd, const std::wstring& path);
// The folder the test run keeps its output in (VEK_TEST_OUTPUT), or the temporary folder.
std::wstring TestOutputFolder();

}  // namespace vek::test

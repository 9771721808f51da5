// dialog_driver wait <caption> <timeout ms>: waits for the window; prints its caption and the text
//                                           of its serial number field.
// dialog_driver ok <caption> <timeout ms>:   presses OK and waits until the window is gone.
// dialog_driver rect <caption> <timeout ms>: prints the window's rectangle on the screen as
//                                           <width>x<height>+<left>+<top>, for cropping a screenshot.
#include "tests/support/Process.h"
#include "tests/support/Windows.h"

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        std::fputs("usage: dialog_driver wait|ok|rect <caption> <timeout ms>\n", stderr);
        return 2;
    }
    const std::wstring command = argv[1];
    const std::wstring caption = argv[2];
    const DWORD timeout = static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10));
    HWND hwnd = vek::test::WaitForWindow(caption, timeout);
    if (hwnd == nullptr) {
        std::fputs("dialog_driver: no such window\n", stderr);
        return 1;
    }
    if (command == L"wait") {
        const std::string text = vek::test::WideToUtf8(vek::test::ControlText(::GetDlgItem(hwnd, 1000)));
        std::printf("caption=%s\ntext=%s\n", vek::test::WideToUtf8(caption).c_str(), text.c_str());
        return 0;
    }
    if (command == L"rect") {
        RECT r{};
        if (!::GetWindowRect(hwnd, &r) || r.right <= r.left || r.bottom <= r.top)
            return 1;
        std::printf("%ldx%ld+%ld+%ld\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
        return 0;
    }
    if (command == L"ok") {
        ::PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
        return vek::test::WaitForWindowGone(hwnd, timeout) ? 0 : 1;
    }
    std::fputs("dialog_driver: unknown command\n", stderr);
    return 2;
}

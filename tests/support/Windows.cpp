// Windows waited for and read, the clipboard and screenshots for the tests.
#include "tests/support/Windows.h"

#include "platform/Handle.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace vek::test {

namespace {

// caption points at the string of WaitForWindow's caller, so it is good only while EnumWindows
// runs.
struct FindData {
    const std::wstring* caption;
    bool ownOnly;
    HWND found;
};

BOOL CALLBACK FindProc(HWND hwnd, LPARAM lParam)
{
    auto* d = reinterpret_cast<FindData*>(lParam);
    wchar_t text[512];
    // The caption is asked for by message, and the window may belong to a process that no longer
    // answers. The 500 ms limit keeps one stuck window from blocking the search.
    const int n = static_cast<int>(::SendMessageTimeoutW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text),
                                                         SMTO_ABORTIFHUNG, 500, nullptr));
    (void)n;
    text[511] = L'\0';
    if (*d->caption != text)
        return TRUE;
    if (d->ownOnly) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(hwnd, &pid);
        if (pid != ::GetCurrentProcessId())
            return TRUE;
    }
    d->found = hwnd;
    // FALSE ends the enumeration, so the first match in EnumWindows' order is the one kept.
    return FALSE;
}

}  // namespace

HWND WaitForWindow(const std::wstring& caption, DWORD timeoutMs, bool ownOnly)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        FindData d{&caption, ownOnly, nullptr};
        ::EnumWindows(FindProc, reinterpret_cast<LPARAM>(&d));
        // A window that exists but is still hidden counts as not there yet, and polling goes on.
        if (d.found != nullptr && ::IsWindowVisible(d.found))
            return d.found;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 0x20, or 32 ms.
        if (::GetTickCount() - start > timeoutMs)
            return nullptr;
        ::Sleep(50);
    }
}

bool WaitForWindowGone(HWND hwnd, DWORD timeoutMs)
{
    const DWORD start = ::GetTickCount();
    while (::IsWindow(hwnd)) {
        if (::GetTickCount() - start > timeoutMs)
            return false;
        ::Sleep(50);
    }
    return true;
}

std::wstring ControlText(HWND control)
{
    const LRESULT n = ::SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
    // One character more than the reported length leaves room for the terminator that WM_GETTEXT
    // writes; the count it returns then trims the string.
    std::wstring text(static_cast<std::size_t>(n > 0 ? n : 0) + 1, L'\0');
    const LRESULT got = ::SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

bool SetClipboardAnsi(const std::string& text)
{
    if (!::OpenClipboard(nullptr))
        return false;
    ::EmptyClipboard();
    // Clipboard memory must be movable, and CF_TEXT ends at a zero, hence the extra byte.
    CGlobalMem block(::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1));
    bool ok = false;
    if (block) {
        if (void* p = ::GlobalLock(block.Get())) {
            std::memcpy(p, text.c_str(), text.size() + 1);
            ::GlobalUnlock(block.Get());
            // Once this succeeds the system owns the memory, so block has to give it up; after a
            // failure block keeps it.
            if (::SetClipboardData(CF_TEXT, block.Get()) != nullptr) {
                (void)block.Release();
                ok = true;
            }
        }
    }
    ::CloseClipboard();
    return ok;
}

bool GetClipboardAnsi(std::string& text)
{
    text.clear();
    // Another program may have the clipboard open for a moment; 50 tries 20 ms apart wait about a
    // second.
    for (int attempt = 0; attempt < 50 && !::OpenClipboard(nullptr); ++attempt)
        ::Sleep(20);
    HANDLE data = ::GetClipboardData(CF_TEXT);
    bool ok = false;
    if (data != nullptr) {
        if (const char* p = static_cast<const char*>(::GlobalLock(data))) {
            const SIZE_T size = ::GlobalSize(data);
            // GlobalSize may exceed the text's length, and it bounds the search for the
            // terminator.
            text.assign(p, strnlen(p, size));
            ::GlobalUnlock(data);
            ok = true;
        }
    }
    ::CloseClipboard();
    return ok;
}

bool SaveScreenshot(HWND hwnd, const std::wstring& path)
{
    RECT r{};
    if (hwnd != nullptr)
        ::GetWindowRect(hwnd, &r);
    else
        r = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    const int w = r.right - r.left, h = r.bottom - r.top;
    // A failed GetWindowRect leaves r all zero and ends here too, before any GDI object exists.
    if (w <= 0 || h <= 0)
        return false;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    // A positive height means rows run bottom up, the order a BMP file stores, so the bits can be
    // written unchanged.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bmp != nullptr) {
        // GdiFlush below completes batched drawing before bits is read directly. The old bitmap is
        // selected back before DeleteObject, which fails on a bitmap still selected.
        HGDIOBJ old = ::SelectObject(mem, bmp);
        ::BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
        ::GdiFlush();
        // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16.
        const DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u;
        const DWORD imageBytes = stride * static_cast<DWORD>(h);
        BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(sizeof fh + sizeof bi.bmiHeader + imageBytes), 0, 0,
                            static_cast<DWORD>(sizeof fh + sizeof bi.bmiHeader)};
        std::ofstream out(path.c_str(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
        out.write(reinterpret_cast<const char*>(&bi.bmiHeader), sizeof bi.bmiHeader);
        out.write(static_cast<const char*>(bits), imageBytes);
        ok = out.good();
        ::SelectObject(mem, old);
        ::DeleteObject(bmp);
    }
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return ok;
}

std::wstring TestOutputFolder()
{
    wchar_t buf[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"VEK_TEST_OUTPUT", buf, MAX_PATH);
    // 0 means unset or empty, and MAX_PATH or more means the value did not fit; both fall through
    // to the temporary folder.
    if (n > 0 && n < MAX_PATH)
        return buf;
    const DWORD t = ::GetTempPathW(MAX_PATH, buf);
    std::wstring temp(buf, t);
    if (!temp.empty() && temp.back() == L'\\')
        temp.pop_back();
    return temp;
}

}  // namespace vek::test

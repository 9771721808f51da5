// hold_file <path> <ms> [share]: keeps the file open for ms milliseconds, as another program
// working on it would: without sharing, or sharing what share names ("r", "w", "d" for reading,
// writing, deleting; "D" holds it open for deleting as well). "<path>.held" appears once the file
// is held.
#include "base/Win.h"

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    DWORD share = 0, access = GENERIC_READ | GENERIC_WRITE;
    for (const wchar_t* c = argc == 4 ? argv[3] : L""; *c != L'\0'; ++c) {
        share |= *c == L'r' ? FILE_SHARE_READ : *c == L'w' ? FILE_SHARE_WRITE : *c == L'd' ? FILE_SHARE_DELETE : 0;
        access |= *c == L'D' ? DELETE : 0;
    }
    HANDLE h = ::CreateFileW(argv[1], access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 1;
    const std::wstring marker = std::wstring(argv[1]) + L".held";
    HANDLE m = ::CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (m != INVALID_HANDLE_VALUE)
        ::CloseHandle(m);
    ::Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
    ::CloseHandle(h);
    ::DeleteFileW(marker.c_str());
    return 0;
}

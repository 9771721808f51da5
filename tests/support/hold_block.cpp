// hold_block <code> <name> <ms> <marker>: creates (or opens) the shared edition block, writes the
// code and name, creates the marker file, and holds the block until the event
// "hold_block_release_<its process id>" is set, for ms milliseconds at most. Exit code 0 when the
// block still holds what was written, 3 when another process changed it.
#include "base/Win.h"

#include <cstring>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 5)
        return 2;
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1044, L"$$VektoAppSelector$$");
    if (mapping == nullptr)
        return 1;
    auto* block = static_cast<unsigned char*>(::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 1044));
    if (block == nullptr)
        return 1;
    const int code = static_cast<int>(std::wcstol(argv[1], nullptr, 10));
    auto* name = reinterpret_cast<wchar_t*>(block);
    std::wcsncpy(name, argv[2], 259);
    name[259] = L'\0';
    std::memcpy(block + 1040, &code, 4);
    HANDLE marker = ::CreateFileW(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (marker != INVALID_HANDLE_VALUE)
        ::CloseHandle(marker);
    const std::wstring releaseName = L"hold_block_release_" + std::to_wstring(::GetCurrentProcessId());
    HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());
    const DWORD ms = static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10));
    if (release != nullptr) {
        ::WaitForSingleObject(release, ms);
        ::CloseHandle(release);
    } else {
        ::Sleep(ms);
    }
    int now = 0;
    std::memcpy(&now, block + 1040, 4);
    const bool intact = now == code && std::wcscmp(name, argv[2]) == 0;
    ::UnmapViewOfFile(block);
    ::CloseHandle(mapping);
    return intact ? 0 : 3;
}

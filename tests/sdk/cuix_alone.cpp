// Loads a VekSupport.dll from the folder it is in, reads a CUIx file's workspaces through it and
// prints the result and the failure detail: what a host sees when the DLL's companions are or are
// not beside it. A process of its own, so no companion another test loaded is found.
//   cuix_alone.exe <VekSupport.dll> <file.cuix>
#include "vek/VekSupport.h"
#include "base/Win.h"

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    HMODULE dll = ::LoadLibraryW(argv[1]);
    if (dll == nullptr)
        return 3;
    const auto workspaces =
        reinterpret_cast<decltype(&VekCuixWorkspaces)>(reinterpret_cast<void*>(::GetProcAddress(dll, "VekCuixWorkspaces")));
    const auto detail = reinterpret_cast<decltype(&VekLastErrorDetail)>(
        reinterpret_cast<void*>(::GetProcAddress(dll, "VekLastErrorDetail")));
    const auto close = reinterpret_cast<decltype(&VekListClose)>(reinterpret_cast<void*>(::GetProcAddress(dll, "VekListClose")));
    if (workspaces == nullptr || detail == nullptr || close == nullptr)
        return 4;
    VekList list = nullptr;
    const VEK_RESULT rc = workspaces(argv[2], &list);
    std::wprintf(L"rc=%d\n", rc);
    if (rc == VEK_OK)
        close(list);
    VekErrorDetail d{};
    if (rc != VEK_OK && detail(&d) == VEK_OK)
        std::wprintf(L"step=%ls\nobject=%ls\nsystem=%u\n", d.step, d.object, d.systemCode);
    return 0;
}

// Stand-in for the product module's drawing storage: every configuration handed over is appended
// to the file named by VEK_DRAWING_LOG, as "<module>|<name>|<text>" followed by a line feed.
#include "platform/Handle.h"
#include "base/Win.h"

#include <string>

extern "C" __declspec(dllexport) int WriteConfigurationToDrawing(const wchar_t* name, const wchar_t* text)
{
    wchar_t log[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"VEK_DRAWING_LOG", log, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return 0;
    const std::wstring entry = std::wstring(MODULE_NAME) + L"|" + (name ? name : L"(null)") + L"|" +
                               (text ? text : L"(null)") + L"\n";
    const vek::CKernelHandle f(::CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f)
        return 0;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(f.Get(), entry.data(), static_cast<DWORD>(entry.size() * sizeof(wchar_t)), &written, nullptr);
    return ok ? 1 : 0;
}

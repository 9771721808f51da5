#include "platform/TextFile.h"

#include "platform/Handle.h"

#include <string>

namespace vek {

int FileExists(const wchar_t* path, int* folder)
{
    if (folder != nullptr)
        *folder = 0;
    if (path == nullptr || path[0] == L'\0' || path[1] == L'\0')
        return 0;
    std::wstring p(path);
    const bool qualified = (p[0] == L'\\' && p[1] == L'\\') || p[1] == L':' || p.starts_with(L".\\") ||
                           p.starts_with(L"..\\");
    if (qualified) {
        while (p.size() >= 2 && p.back() == L'\\' && p[p.size() - 2] != L'\\' && p[p.size() - 2] != L':')
            p.pop_back();
    }
    WIN32_FIND_DATAW data;
    CFindHandle find(::FindFirstFileW(p.c_str(), &data));
    if (!find)
        return 0;
    const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder == nullptr)
        return isFolder ? 0 : 1;
    *folder = isFolder ? 1 : 0;
    return 1;
}

}  // namespace vek

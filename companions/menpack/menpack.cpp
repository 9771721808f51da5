// Stand-in for the CUIx module: its exports table opens CUIx packages (entry 1), closes them
// (entry 2) and extracts a named part into a temporary folder of its own (entry 6). Entry 19
// tells how many packages were opened (for the tests).
#include "companions/menpack/ZipReader.h"

#include "platform/Win.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Package {
    menpack::ZipReader zip;
    std::wstring folder;              // this package's own temporary folder
    std::vector<std::wstring> files;  // what was extracted there
};

std::atomic<int> g_Opens{0};
std::mutex g_Lock;

std::wstring NewFolder()
{
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH)
        return {};
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder = std::wstring(temp, n) + L"menpack_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                                    std::to_wstring(++counter);
        if (::CreateDirectoryW(folder.c_str(), nullptr))
            return folder;
    }
    return {};
}

using Handle = Package*;

Handle __cdecl Open(const wchar_t* path)
{
    try {
        if (path == nullptr || *path == L'\0')
            return nullptr;
        ++g_Opens;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return nullptr;
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto* p = new Package;
        if (!p->zip.Open(std::move(bytes))) {
            delete p;
            return nullptr;
        }
        return p;
    } catch (...) {
        return nullptr;
    }
}

void __cdecl Close(Handle* handle)
{
    if (handle == nullptr || *handle == nullptr)
        return;
    Package* p = *handle;
    *handle = nullptr;
    for (const std::wstring& f : p->files)
        ::DeleteFileW(f.c_str());
    if (!p->folder.empty())
        ::RemoveDirectoryW(p->folder.c_str());
    delete p;
}

int __cdecl Extract(Handle handle, const wchar_t* part, wchar_t* buffer)
{
    try {
        if (buffer != nullptr)
            buffer[0] = L'\0';
        if (handle == nullptr || part == nullptr || buffer == nullptr)
            return 0;
        const menpack::ZipEntry* e = handle->zip.Find(part);
        if (e == nullptr || !menpack::IsSafePartName(e->name))
            return 0;
        std::vector<unsigned char> data;
        if (!handle->zip.Extract(*e, data))
            return 0;
        std::lock_guard<std::mutex> lock(g_Lock);
        if (handle->folder.empty())
            handle->folder = NewFolder();
        if (handle->folder.empty())
            return 0;
        // Every part goes straight into the package's folder under a name of the module's own.
        const std::wstring file = handle->folder + L"\\part" + std::to_wstring(handle->files.size()) + L".xml";
        if (file.size() >= 260)
            return 0;
        {
            std::ofstream out(file.c_str(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
            if (!out)
                return 0;
        }
        handle->files.push_back(file);
        file.copy(buffer, file.size());
        buffer[file.size()] = L'\0';
        return 1;
    } catch (...) {
        return 0;
    }
}

int __cdecl OpenCount() { return g_Opens.load(); }

void* g_Table[20];

}  // namespace

extern "C" long long GetExportsObjectImpl()
{
    g_Table[1] = reinterpret_cast<void*>(&Open);
    g_Table[2] = reinterpret_cast<void*>(&Close);
    g_Table[6] = reinterpret_cast<void*>(&Extract);
    g_Table[19] = reinterpret_cast<void*>(&OpenCount);
    return static_cast<long long>(reinterpret_cast<unsigned long>(g_Table));
}

// Stand-in for the CUIx module: its exports table opens CUIx packages (entry 1), closes them
// (entry 2) and extracts a named part into a temporary folder of its own (entry 6). Entry 19
// tells how many packages were opened (for the tests).
#include "companions/menpack/ZipReader.h"

#include "base/NoThrow.h"
#include "platform/Handle.h"
#include "platform/Buffer.h"
#include "platform/CompanionTables.h"

#include <atomic>
#include <cwctype>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kFolderPrefix[] = L"menpack_";

struct Package {
    menpack::ZipReader zip;
    std::mutex lock;                          // guards the rest
    std::wstring folder;                      // this package's own temporary folder
    std::map<std::size_t, std::wstring> parts;  // entry index: the file it was extracted to, once
};

std::atomic<int> g_Opens{0};

std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH)
        return {};
    return std::wstring(temp, n);
}

// Digits only, at most ten, fitting 32 bits.
bool ParseNumber(const std::wstring& text, unsigned long& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    unsigned long long v = 0;
    for (wchar_t ch : text) {
        if (ch < L'0' || ch > L'9')
            return false;
        v = v * 10 + static_cast<unsigned>(ch - L'0');
    }
    if (v > 0xFFFFFFFFull)
        return false;
    value = static_cast<unsigned long>(v);
    return true;
}

// The process id in a folder name of exactly our own form "menpack_<pid>_<n>".
bool OwnFolderPid(const std::wstring& name, DWORD& pid)
{
    const std::size_t prefix = std::char_traits<wchar_t>::length(kFolderPrefix);
    if (name.compare(0, prefix, kFolderPrefix) != 0)
        return false;
    const std::size_t sep = name.find(L'_', prefix);
    unsigned long p = 0, n = 0;
    if (sep == std::wstring::npos || !ParseNumber(name.substr(prefix, sep - prefix), p) ||
        !ParseNumber(name.substr(sep + 1), n))
        return false;
    pid = p;
    return true;
}

// A part file name of our own form "part<n>.xml".
bool IsOwnPartFile(const std::wstring& name)
{
    unsigned long n = 0;
    return name.size() > 8 && name.compare(0, 4, L"part") == 0 && name.compare(name.size() - 4, 4, L".xml") == 0 &&
           ParseNumber(name.substr(4, name.size() - 8), n);
}

// Only a process that the system says does not exist counts as gone; access refused, or any
// other answer, counts as running.
bool ProcessIsGone(DWORD pid)
{
    vek::CKernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    return ::GetExitCodeProcess(process.Get(), &code) && code != STILL_ACTIVE;
}

// Removes the work folders that processes which no longer run left behind (killed or crashed):
// only folders of our own naming, never through a link, and only our own part files in them; a
// folder holding anything else stays.
void RemoveStaleFolders()
{
    const std::wstring temp = TempFolder();
    if (temp.empty())
        return;
    WIN32_FIND_DATAW found;
    vek::CFindHandle find(::FindFirstFileW((temp + kFolderPrefix + L"*").c_str(), &found));
    if (!find)
        return;
    const DWORD self = ::GetCurrentProcessId();
    do {
        DWORD pid = 0;
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !OwnFolderPid(name, pid) || pid == self ||
            !ProcessIsGone(pid))
            continue;
        const std::wstring folder = temp + name;
        WIN32_FIND_DATAW inner;
        vek::CFindHandle files(::FindFirstFileW((folder + L"\\*").c_str(), &inner));
        if (files) {
            do {
                const std::wstring file = inner.cFileName;
                if ((inner.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
                    IsOwnPartFile(file))
                    ::DeleteFileW((folder + L"\\" + file).c_str());
            } while (::FindNextFileW(files.Get(), &inner));
        }
        ::RemoveDirectoryW(folder.c_str());
    } while (::FindNextFileW(find.Get(), &found));
}

std::wstring NewFolder()
{
    const std::wstring temp = TempFolder();
    if (temp.empty())
        return {};
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder =
            temp + kFolderPrefix + std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
        if (::CreateDirectoryW(folder.c_str(), nullptr))
            return folder;
    }
    return {};
}

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

using Handle = Package*;

Handle __cdecl Open(const wchar_t* path)
{
    return vek::NoThrow(nullptr, [&]() -> Handle {
        static std::once_flag sweep;
        std::call_once(sweep, RemoveStaleFolders);
        if (path == nullptr || *path == L'\0')
            return nullptr;
        ++g_Opens;
        auto* p = new Package;
        if (!p->zip.OpenFile(path)) {
            delete p;
            return nullptr;
        }
        return p;
    });
}

void __cdecl Close(Handle* handle)
{
    if (handle == nullptr || *handle == nullptr)
        return;
    Package* p = *handle;
    *handle = nullptr;
    for (const auto& part : p->parts)
        ::DeleteFileW(part.second.c_str());
    if (!p->folder.empty())
        ::RemoveDirectoryW(p->folder.c_str());
    delete p;
}

int __cdecl Extract(Handle handle, const wchar_t* part, wchar_t* buffer)
{
    return vek::NoThrow(0, [&] {
        if (buffer != nullptr)
            buffer[0] = L'\0';
        if (handle == nullptr || part == nullptr || buffer == nullptr)
            return 0;
        const menpack::ZipEntry* e = handle->zip.Find(part);
        if (e == nullptr || !menpack::IsSafePartName(e->name))
            return 0;
        std::lock_guard<std::mutex> lock(handle->lock);
        // Each part is written once while the package is open, so the folder holds at most one
        // file per part however often it is asked for.
        auto known = handle->parts.find(e->index);
        std::wstring file;
        if (known != handle->parts.end() && FileExists(known->second)) {
            file = known->second;
        } else {
            std::vector<unsigned char> data;
            if (!handle->zip.Extract(*e, data))
                return 0;
            if (handle->folder.empty())
                handle->folder = NewFolder();
            if (handle->folder.empty())
                return 0;
            // Every part goes straight into the package's folder under a name of the module's own.
            file = handle->folder + L"\\part" + std::to_wstring(e->index) + L".xml";
            if (file.size() >= vek::kPathChars)
                return 0;
            handle->parts[e->index] = file;
            std::ofstream out(file.c_str(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
            out.close();
            if (!out) {
                ::DeleteFileW(file.c_str());
                handle->parts.erase(e->index);
                return 0;
            }
        }
        file.copy(buffer, file.size());
        buffer[file.size()] = L'\0';
        return 1;
    });
}

int __cdecl OpenCount() { return g_Opens.load(); }

void* g_Table[vek::kMenpackEntries];

}  // namespace

extern "C" long long GetExportsObjectImpl()
{
    g_Table[vek::kMenpackOpen] = reinterpret_cast<void*>(&Open);
    g_Table[vek::kMenpackClose] = reinterpret_cast<void*>(&Close);
    g_Table[vek::kMenpackExtract] = reinterpret_cast<void*>(&Extract);
    g_Table[vek::kMenpackOpenCount] = reinterpret_cast<void*>(&OpenCount);
    return vek::TableToExportResult(g_Table);
}

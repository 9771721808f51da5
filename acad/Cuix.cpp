// CUIx files opened through the MENPACK module, the process-wide cache of opened packages, and
// the record base of installations, profiles and workspaces.
#include "acad/Cuix.h"

#include "acad/CuixCache.h"
#include "base/NoThrow.h"
#include "platform/CompanionTables.h"
#include "platform/Lock.h"
#include "platform/Once.h"
#include "platform/ScopeExit.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vek {

VEK_IMPLEMENT_RUNTIME_CLASS(CAutoCADInfoBase, CObject)
VEK_IMPLEMENT_RUNTIME_CLASS(_CCuixFile, CObject)
VEK_IMPLEMENT_RUNTIME_CLASS(_CReadOnlyCuixFile, _CCuixFile)

using cuix::CacheEntry;

namespace {

using OpenFn = std::intptr_t (*)(const wchar_t*);
using cuix::CloseFn;

// The cache: entries kept in the order of their paths (case counts); they never move in memory.
struct CuixCache {
    CLock lock;
    std::vector<std::unique_ptr<CacheEntry>> entries;
    std::unordered_map<std::intptr_t, CacheEntry*> byHandle;

    // Runs at process end, and when a module that carries the library is unloaded: closes every
    // package with the close function taken at its opening, so the CUIx module removes its
    // files and folders, and looks nothing up (the loader lock may be held).
    ~CuixCache()
    {
        for (auto& entry : entries) {
            _CCuixFile& file = *entry->file;
            if (file.m_Handle != 0 && entry->close != nullptr)
                entry->close(&file.m_Handle);
            file.m_Handle = 0;
        }
    }
};

CuixCache& Cache()
{
    static CuixCache cache;  // destroyed at process end, which closes every cached handle
    return cache;
}

}  // namespace

namespace cuix {

CacheEntry* EntryOf(const _CCuixFile& file)
{
    if (file.m_Handle == 0)
        return nullptr;
    CuixCache& cache = Cache();
    std::lock_guard<CLock> guard(cache.lock);
    const auto it = cache.byHandle.find(file.m_Handle);
    return it != cache.byHandle.end() ? it->second : nullptr;
}

}  // namespace cuix

ExportsTable GetMenpackExports()
{
    static COnceFlag resolve;
    static FARPROC function = nullptr;
    static void* const nullTable[kMenpackEntries] = {};
    // One lookup per process, and its outcome is final (a failed one too, so that a missing module
    // costs one search, not one per call): a module that turns up later is not used, and no later
    // call tries to load it again. The module found is pinned for the life of the
    // process (the cache closes its packages at the end), also when whoever loaded it first
    // lets it go.
    return NoThrow(nullTable, [&] {
        CallOnce(resolve, [] {
            HMODULE module = ::GetModuleHandleW(L"MENPACK.dll");
            if (module == nullptr) {
                const std::wstring folder = GetOwnModuleFolder();
                // By full path beside the own module only: a bare name would take any menpack.dll
                // on the search path (the current folder included).
                if (!folder.empty())
                    module = ::LoadLibraryExW((folder + L"menpack.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
            }
            if (module == nullptr)
                return;
            HMODULE pinned = nullptr;
            ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                 reinterpret_cast<LPCWSTR>(module), &pinned);
            function = ResolveExport(module, "?GetExportsObject@@YA_JXZ");
        });
        ExportsTable table = CallExportsFunction(function);
        return table != nullptr ? table : nullTable;
    });
}

_CCuixFile::_CCuixFile(const wchar_t* path) : m_Path(path != nullptr ? path : L"") {}

_CCuixFile::~_CCuixFile()
{
    if (m_Handle != 0 && m_IsBorrowed == 0) {
        if (auto close = reinterpret_cast<CloseFn>(GetMenpackExports()[kMenpackClose]))
            close(&m_Handle);
    }
}

_CCuixFile& _CCuixFile::operator=(_CCuixFile& other)
{
    if (this != &other) {
        const std::int32_t borrowed = other.m_IsBorrowed;
        m_Handle = other.Detach();
        m_IsBorrowed = borrowed;
        m_Path = other.m_Path;
    }
    return *this;
}

std::intptr_t _CCuixFile::Detach() noexcept
{
    m_IsBorrowed = 1;
    return m_Handle;
}

_CReadOnlyCuixFile::_CReadOnlyCuixFile(const wchar_t* path)
{
    if (path == nullptr || *path == L'\0')
        return;
    NoThrowOr([&] { m_Handle = 0; m_IsBorrowed = 1; }, [&] {
        CuixCache& cache = Cache();
        CacheEntry* entry = nullptr;
        bool opener = false;
        {
            std::lock_guard<CLock> guard(cache.lock);
            auto it = cache.entries.begin();
            while (it != cache.entries.end() && (*it)->path < path)
                ++it;
            if (it != cache.entries.end() && (*it)->path == path) {
                entry = it->get();
            } else {
                auto fresh = std::make_unique<CacheEntry>();
                fresh->path = path;
                fresh->file = std::make_unique<_CCuixFile>(path);
                entry = fresh.get();
                cache.entries.insert(it, std::move(fresh));
                opener = true;
            }
        }
        if (opener) {
            // Set however the opening ends, exceptions included, so that no waiter spins for ever.
            const CScopeExit ready([&flag = entry->ready] { flag = 1; });
            ExportsTable table = GetMenpackExports();
            if (auto open = reinterpret_cast<OpenFn>(table[kMenpackOpen])) {
                entry->close = reinterpret_cast<CloseFn>(table[kMenpackClose]);
                const std::intptr_t handle = open(path);
                if (handle != 0) {
                    std::lock_guard<CLock> guard(cache.lock);
                    // Without the lookup the package is still usable, only read uncached.
                    NoThrow([&] { cache.byHandle[handle] = entry; });
                }
                entry->file->m_Handle = handle;
            }
        } else {
            while (entry->ready.load() == 0)
                ::Sleep(250);
        }
        m_Handle = entry->file->m_Handle;
        m_Path = entry->file->m_Path;
        m_IsBorrowed = 1;
    });
}

}  // namespace vek

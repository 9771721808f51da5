// Entry point of VekSupport.dll: the library finds its companions and marker files beside this
// module, not beside the host's executable.
#include "capi/ErrorDetail.h"
#include "capi/Unload.h"
#include "platform/Modules.h"
#include "base/Win.h"

#include <cstdlib>

#if defined(__MINGW32__)
#include <pthread.h>
#endif

#if defined(__WINPTHREADS_VERSION)
// The static thread runtime's callback for this module's threads. It keeps a record (an event and
// a thread handle) for every thread that used it and frees it when the thread ends; a host thread
// that outlives the DLL would otherwise keep one per load. The C++ runtime makes such a record on
// the thread that runs a once-only set-up (pthread_once pushes a cleanup record) or first touches
// its per-thread exception globals (emulated TLS through pthread_setspecific).
extern "C" PIMAGE_TLS_CALLBACK __xl_f;
#endif
#if defined(__GLIBCXX__)
// Gives back the C++ runtime's emergency exception arena, which it allocates at every load.
namespace __gnu_cxx {
void __freeres();
}
#endif

namespace {

HINSTANCE g_Instance = nullptr;
bool g_Unloaded = false;  // FreeLibrary, not the end of the process

// The calling thread's record, as if the thread ended: its pthread keys' values are destroyed
// (the emulated TLS blocks, none of which outlives a call) and its two handles closed. The module
// starts no threads of its own, so every thread that calls in is the host's.
void ReleaseThreadRecord() noexcept
{
#if defined(__WINPTHREADS_VERSION)
    if (__xl_f != nullptr)
        __xl_f(g_Instance, DLL_THREAD_DETACH, nullptr);
#endif
}

#if defined(__WINPTHREADS_VERSION)
// The static thread runtime keeps its per-thread records in one TLS index of its own, taken with
// TlsAlloc on first use and never given back (its variable is private to it): every load that calls
// in would keep one of the process's 1,088 indexes. Its index is the one whose value on this thread
// the release of this thread's record clears: the record is made (pthread_self) and released, and
// exactly one index must go from set to clear; on any doubt nothing is freed.
void FreeThreadRuntimeIndex() noexcept
{
    constexpr DWORD kIndexes = 1088;  // TLS_MINIMUM_AVAILABLE plus the expansion slots
    static void* before[kIndexes];    // no allocation, no large frame under the loader lock
    (void)pthread_self();
    for (DWORD i = 0; i < kIndexes; ++i)
        before[i] = ::TlsGetValue(i);
    ReleaseThreadRecord();
    DWORD found = TLS_OUT_OF_INDEXES;
    for (DWORD i = 0; i < kIndexes; ++i) {
        if (before[i] != nullptr && ::TlsGetValue(i) == nullptr) {
            if (found != TLS_OUT_OF_INDEXES)
                return;  // two changed: not certain which is the runtime's
            found = i;
        }
    }
    if (found != TLS_OUT_OF_INDEXES)
        ::TlsFree(found);
}
#endif

// Registered first, so it runs after every static of the module has been destroyed: what the
// static runtimes keep until the end of the process, given back when only this module ends. Other
// threads hold nothing by then: each exported call gives back its thread's record as it returns.
void ReleaseRuntimeState()
{
    if (!g_Unloaded)
        return;
#if defined(__GLIBCXX__)
    __gnu_cxx::__freeres();
#endif
#if defined(__WINPTHREADS_VERSION)
    // Last: nothing of the module uses the thread runtime after it.
    FreeThreadRuntimeIndex();
#endif
}

}  // namespace

// Only what is safe under the loader lock: the caches fill on first use and are emptied as the
// module's statics are destroyed after this call at detach.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_Instance = instance;
        vek::SetOwnModule(instance);
        vek::capi::SetThreadReleaser(ReleaseThreadRecord);
        std::atexit(ReleaseRuntimeState);
    } else if (reason == DLL_THREAD_DETACH) {
        vek::capi::DropThreadDetail();
    } else if (reason == DLL_PROCESS_DETACH) {
        g_Unloaded = reserved == nullptr;
        vek::capi::SetUnloading();
    }
    return TRUE;
}

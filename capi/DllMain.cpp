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

// Registered first, so it runs after every static of the module has been destroyed: what the
// static runtimes keep until the end of the process, given back when only this module ends. Other
// threads hold nothing by then: each exported call gives back its thread's record as it returns.
void ReleaseRuntimeState()
{
    if (!g_Unloaded)
        return;
    ReleaseThreadRecord();
#if defined(__GLIBCXX__)
    __gnu_cxx::__freeres();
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

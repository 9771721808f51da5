// Entry point of VekSupport.dll: the library finds its companions and marker files beside this
// module, not beside the host's executable.
#include "capi/ErrorDetail.h"
#include "capi/Unload.h"
#include "platform/Modules.h"
#include "platform/Win.h"

#include <cstdlib>

#if defined(__MINGW32__)
#include <pthread.h>
#endif

#if defined(__WINPTHREADS_VERSION)
// The static thread runtime's callback for this module's threads. It keeps a record (an event and
// a thread handle) for every thread that used it and frees it when the thread ends; a host thread
// that outlives the DLL would otherwise keep one per load.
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

// Registered first, so it runs after every static of the module has been destroyed: what the
// static runtimes keep until the end of the process, given back when only this module ends.
void ReleaseRuntimeState()
{
    if (!g_Unloaded)
        return;
#if defined(__WINPTHREADS_VERSION)
    if (__xl_f != nullptr)
        __xl_f(g_Instance, DLL_THREAD_DETACH, nullptr);
#endif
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
        std::atexit(ReleaseRuntimeState);
    } else if (reason == DLL_THREAD_DETACH) {
        vek::capi::DropThreadDetail();
    } else if (reason == DLL_PROCESS_DETACH) {
        g_Unloaded = reserved == nullptr;
        vek::capi::SetUnloading();
    }
    return TRUE;
}

// Entry point of VekSupport.dll: the library finds its companions and marker files beside this
// module, not beside the host's executable.
#include "capi/Unload.h"
#include "platform/Modules.h"
#include "platform/Win.h"

// Only what is safe under the loader lock: the caches fill on first use and are emptied as the
// module's statics are destroyed after this call at detach.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        vek::SetOwnModule(instance);
        ::DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        vek::capi::SetUnloading();
    }
    return TRUE;
}

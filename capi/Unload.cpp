// The unloading flag of VekSupport.dll and the release of what a calling thread keeps.
#include "capi/Unload.h"

#include <atomic>

namespace vek::capi {

namespace {
std::atomic<bool> g_Unloading{false};
std::atomic<void (*)() noexcept> g_Releaser{nullptr};
}  // namespace

bool Unloading() noexcept { return g_Unloading.load(); }
void SetUnloading() noexcept { g_Unloading.store(true); }

void ReleaseCallingThread() noexcept
{
    if (void (*releaser)() noexcept = g_Releaser.load())
        releaser();
}
void SetThreadReleaser(void (*releaser)() noexcept) noexcept { g_Releaser.store(releaser); }

}  // namespace vek::capi

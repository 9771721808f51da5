#include "capi/Unload.h"

#include <atomic>

namespace vek::capi {

namespace {
std::atomic<bool> g_Unloading{false};
}  // namespace

bool Unloading() noexcept { return g_Unloading.load(); }
void SetUnloading() noexcept { g_Unloading.store(true); }

}  // namespace vek::capi

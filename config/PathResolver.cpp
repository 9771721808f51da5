// The path variable resolver the product layer hands the store.
#include "config/PathResolver.h"

#include <atomic>

namespace vek {

namespace {
// Constant-initialised, so it is null before any module constructor runs and sets it.
constinit std::atomic<PathResolver> g_Resolver{nullptr};
}  // namespace

void SetPathResolver(PathResolver resolver) noexcept { g_Resolver.store(resolver, std::memory_order_release); }

PathResolver GetPathResolver() noexcept { return g_Resolver.load(std::memory_order_acquire); }

}  // namespace vek

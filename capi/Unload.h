// Whether the module is being unloaded (set at DLL_PROCESS_DETACH, before its statics go).
#pragma once

namespace vek::capi {

bool Unloading() noexcept;
void SetUnloading() noexcept;

}  // namespace vek::capi

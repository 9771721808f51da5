// Whether the module is being unloaded (set at DLL_PROCESS_DETACH, before its statics go), and
// what the static runtimes keep for a calling thread.
#pragma once

namespace vek::capi {

bool Unloading() noexcept;
void SetUnloading() noexcept;

// Gives back what the static thread runtime keeps for the calling thread (its record: an event and
// a thread handle). Each exported call ends with it, so a host thread that outlives the module keeps
// nothing of it; the next call on that thread makes a fresh record where it needs one. Without a
// releaser (the library linked into a program), nothing.
void ReleaseCallingThread() noexcept;
void SetThreadReleaser(void (*releaser)() noexcept) noexcept;

}  // namespace vek::capi

// A lock on the system's slim reader/writer primitive, usable with std::lock_guard. It holds no
// kernel object and no state of the static runtime, so nothing of it can stay behind when the
// library unloads as a DLL.
#pragma once

#include "base/Win.h"

namespace vek {

class CLock {
public:
    constexpr CLock() noexcept = default;
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    void lock() noexcept { ::AcquireSRWLockExclusive(&m_Lock); }
    bool try_lock() noexcept { return ::TryAcquireSRWLockExclusive(&m_Lock) != 0; }
    void unlock() noexcept { ::ReleaseSRWLockExclusive(&m_Lock); }

private:
    SRWLOCK m_Lock = SRWLOCK_INIT;
};

}  // namespace vek

// A lock on the system's slim reader/writer primitive, usable with std::lock_guard. It holds no
// kernel object, so nothing stays behind when the library unloads as a DLL; this runtime's
// std::mutex creates one on first contention and never gives it back.
#pragma once

#include "platform/Win.h"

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

// Locks: CLock, on the system's slim reader/writer primitive, between the threads of a process (it
// holds no kernel object and no state of the static runtime, so nothing of it can stay behind when
// the library unloads as a DLL); CFileLock, between the programs that save one file.
#pragma once

#include "base/Win.h"
#include "platform/Handle.h"

#include <string>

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

// The save lock of a file, held from reading what the file holds to its replacement, so that the
// saves of several programs follow one another. Every saver of a file finds the same lock: a file
// "<name>.lock" beside it, opened without sharing and gone when closed; "~vk<tag>.lock" in the
// same folder where "<name>.lock" would be too long a name (the tag comes from the file's full
// path, case folded); a byte range of the file itself where the folder takes no new file.
class CFileLock {
public:
    CFileLock() noexcept = default;
    CFileLock(CFileLock&&) noexcept = default;
    CFileLock& operator=(CFileLock&&) = delete;
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;
    ~CFileLock();

    explicit operator bool() const noexcept { return m_Handle.IsValid(); }
    // Whether the lock is a range of the file itself (the folder takes no new file).
    bool OnTheFile() const noexcept { return m_Range; }

    // The lock of target (a full path), waited for up to timeoutMs. Empty with the reason in error
    // when another saver held it that long (ERROR_SHARING_VIOLATION) or none can be had at all.
    static CFileLock Take(const std::wstring& target, int timeoutMs, DWORD& error);
    // The name of target's lock file.
    static std::wstring LockFileName(const std::wstring& target);

private:
    CKernelHandle m_Handle;
    bool m_Range = false;
};

}  // namespace vek

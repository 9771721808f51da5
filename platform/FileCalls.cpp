// The counted file-system calls of a save and the seam that makes one of them fail.
#include "platform/FileCalls.h"

#include <atomic>

namespace vek {

namespace {

std::atomic<long> g_calls{0};
std::atomic<long> g_failAt{0};
std::atomic<int> g_kinds[kMaxRecordedCalls];
std::atomic<DWORD> g_refuseNew{0};

// Counts a call of kind; true (the system's last error set) when it is the one to fail.
bool Fails(FileCall kind) noexcept
{
    const long n = g_calls.fetch_add(1) + 1;
    if (n <= kMaxRecordedCalls)
        g_kinds[n - 1].store(static_cast<int>(kind));
    long at = n;
    if (!g_failAt.compare_exchange_strong(at, 0))
        return false;
    ::SetLastError(ERROR_IO_DEVICE);
    return true;
}

}  // namespace

HANDLE FsCreateFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags, bool lock)
{
    if (Fails(lock ? FileCall::Lock : disposition == OPEN_EXISTING ? FileCall::Open : FileCall::Create))
        return INVALID_HANDLE_VALUE;
    if (const DWORD refused = g_refuseNew.load(); refused != 0 && disposition != OPEN_EXISTING) {
        ::SetLastError(refused);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

BOOL FsReadFile(HANDLE file, void* buffer, DWORD count, DWORD* got)
{
    if (Fails(FileCall::Read)) {
        *got = 0;
        return FALSE;
    }
    return ::ReadFile(file, buffer, count, got, nullptr);
}

BOOL FsWriteFile(HANDLE file, const void* data, DWORD count, DWORD* written)
{
    if (Fails(FileCall::Write)) {
        *written = 0;
        return FALSE;
    }
    return ::WriteFile(file, data, count, written, nullptr);
}

BOOL FsSetEndOfFile(HANDLE file) { return Fails(FileCall::Write) ? FALSE : ::SetEndOfFile(file); }
BOOL FsFlushFile(HANDLE file) { return Fails(FileCall::Flush) ? FALSE : ::FlushFileBuffers(file); }

BOOL FsSetFileAttributes(const wchar_t* path, DWORD attributes)
{
    return Fails(FileCall::SetAttributes) ? FALSE : ::SetFileAttributesW(path, attributes);
}

BOOL FsGetFileSecurity(const wchar_t* path, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR sd, DWORD size,
                       DWORD* needed)
{
    return Fails(FileCall::Read) ? FALSE : ::GetFileSecurityW(path, what, sd, size, needed);
}

BOOL FsSetFileSecurity(const wchar_t* path, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR sd)
{
    return Fails(FileCall::SetSecurity) ? FALSE : ::SetFileSecurityW(path, what, sd);
}

BOOL FsMoveFile(const wchar_t* from, const wchar_t* to, DWORD flags)
{
    return Fails(FileCall::Rename) ? FALSE : ::MoveFileExW(from, to, flags);
}

BOOL FsDeleteFile(const wchar_t* path) { return Fails(FileCall::Delete) ? FALSE : ::DeleteFileW(path); }

BOOL FsLockFile(HANDLE file, DWORD flags, DWORD low, DWORD high, OVERLAPPED* at)
{
    return Fails(FileCall::Lock) ? FALSE : ::LockFileEx(file, flags, 0, low, high, at);
}

void ResetFileCalls() noexcept
{
    g_failAt.store(0);
    g_refuseNew.store(0);
    g_calls.store(0);
}

void RefuseNewFiles(DWORD error) noexcept { g_refuseNew.store(error); }

void FailFileCallOnce(long n) noexcept { g_failAt.store(n); }
long FileCallsMade() noexcept { return g_calls.load(); }

FileCall FileCallKind(long i) noexcept
{
    return i >= 1 && i <= kMaxRecordedCalls ? static_cast<FileCall>(g_kinds[i - 1].load()) : FileCall::Open;
}

}  // namespace vek

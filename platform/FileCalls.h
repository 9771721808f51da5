// The file-system calls that change or lock a file on its way to being saved, in one place, so
// that a test can make any one of them fail and watch what a save leaves behind.
#pragma once

#include "base/Win.h"

namespace vek {

// The kinds of call below, in the order a save meets them.
enum class FileCall { Open, Read, Lock, Create, Write, Flush, SetAttributes, SetSecurity, Rename, Delete };

// CreateFileW: an OPEN_EXISTING counts as an open, any other disposition as a create; lock tells
// that the file made or opened is a lock.
HANDLE FsCreateFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
                    bool lock = false);
BOOL FsReadFile(HANDLE file, void* buffer, DWORD count, DWORD* got);
BOOL FsWriteFile(HANDLE file, const void* data, DWORD count, DWORD* written);
BOOL FsSetEndOfFile(HANDLE file);  // counts as a write
BOOL FsFlushFile(HANDLE file);
BOOL FsSetFileAttributes(const wchar_t* path, DWORD attributes);
// Counts as a read: what the replaced file's security is.
BOOL FsGetFileSecurity(const wchar_t* path, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR sd, DWORD size,
                       DWORD* needed);
BOOL FsSetFileSecurity(const wchar_t* path, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR sd);
BOOL FsMoveFile(const wchar_t* from, const wchar_t* to, DWORD flags);
BOOL FsDeleteFile(const wchar_t* path);
BOOL FsLockFile(HANDLE file, DWORD flags, DWORD low, DWORD high, OVERLAPPED* at);

// The test seam. Calls are counted from the last ResetFileCalls, which also ends every failure
// asked for; FailFileCallOnce(n) makes the n-th call from then fail once with ERROR_IO_DEVICE (0:
// none fails); RefuseNewFiles makes every open that may make a file fail with error, as in a folder
// that takes no new file. FileCallKind gives the kind of the i-th call (1-based) among the first
// kMaxRecordedCalls.
constexpr long kMaxRecordedCalls = 512;
void ResetFileCalls() noexcept;
void FailFileCallOnce(long n) noexcept;
void RefuseNewFiles(DWORD error) noexcept;
long FileCallsMade() noexcept;
FileCall FileCallKind(long i) noexcept;

}  // namespace vek

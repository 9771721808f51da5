// The save lock of a file shared by every program that saves it.
#include "platform/Lock.h"

#include "platform/FileCalls.h"
#include "platform/FileReplace.h"
#include "platform/Path.h"
#include "platform/TextFile.h"

namespace vek {

namespace {

// A lock held by another save is tried again this often.
constexpr DWORD kLockRetryMs = 10;
// The longest name a folder entry can have.
constexpr std::size_t kMaxNameChars = 255;
// The locked byte: far beyond any configuration file's end, so that no read or write meets it.
constexpr DWORD kRangeHigh = 0x40000000;

bool TimeIsUp(ULONGLONG start, int timeoutMs)
{
    return ::GetTickCount64() - start >= static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
}

}  // namespace

CFileLock::~CFileLock()
{
    if (m_Range && m_Handle) {
        OVERLAPPED at{};
        at.OffsetHigh = kRangeHigh;
        ::UnlockFileEx(m_Handle.Get(), 0, 1, 0, &at);
    }
}

std::wstring CFileLock::LockFileName(const std::wstring& target)
{
    if (PathFileName(target).size() + 5 <= kMaxNameChars)
        return target + L".lock";
    return PathFolderWithSeparator(target) + L"~vk" + SaveNameTag(target) + L".lock";
}

CFileLock CFileLock::Take(const std::wstring& target, int timeoutMs, DWORD& error)
{
    CFileLock taken;
    const std::wstring name = LockFileName(target);
    const ULONGLONG start = ::GetTickCount64();
    int denied = 0;
    for (;;) {
        taken.m_Handle.Reset(FsCreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, true));
        if (taken) {
            error = 0;
            return taken;
        }
        error = ::GetLastError();
        // Held by another save, or being removed by the one that held it last. A denial with no
        // lock file there is the folder's own, once it holds on: the file itself is locked then.
        if (error == ERROR_ACCESS_DENIED && !FileExists(name.c_str())) {
            if (++denied >= 3)
                break;
            continue;
        }
        denied = 0;
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            return taken;
        if (TimeIsUp(start, timeoutMs)) {
            error = ERROR_SHARING_VIOLATION;
            return taken;
        }
        ::Sleep(kLockRetryMs);
    }
    // Reading is all a range lock needs; every kind of sharing keeps the file's other users going.
    CKernelHandle file(FsCreateFile(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    OPEN_EXISTING, 0));
    if (!file) {
        // No file to lock: what keeps the lock file out is the reason.
        const DWORD why = ::GetLastError();
        error = why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? ERROR_ACCESS_DENIED : why;
        return taken;
    }
    for (;;) {
        OVERLAPPED at{};
        at.OffsetHigh = kRangeHigh;
        if (FsLockFile(file.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 1, 0, &at)) {
            taken.m_Handle = std::move(file);
            taken.m_Range = true;
            error = 0;
            return taken;
        }
        error = ::GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
            return taken;
        if (TimeIsUp(start, timeoutMs)) {
            error = ERROR_SHARING_VIOLATION;
            return taken;
        }
        ::Sleep(kLockRetryMs);
    }
}

}  // namespace vek

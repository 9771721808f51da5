// Before any other code of a test program runs: creates the file that VEK_STARTED_FILE names, so
// that scripts/wine-test.sh can tell a program Wine never started (no file) from one of ours that
// ended without a word (the file is there).
#include "base/Win.h"

namespace {

__attribute__((constructor(101))) void MarkStarted()
{
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"VEK_STARTED_FILE", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    const HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
}

}  // namespace

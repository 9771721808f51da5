// Environment variables read as paths, expanded texts and the temporary folder.
#include "platform/Environment.h"

#include "platform/Buffer.h"
#include "base/Win.h"

namespace vek {

bool ReadEnvironmentPath(const wchar_t* name, std::wstring& out)
{
    wchar_t buf[kPathChars];
    const DWORD n = ::GetEnvironmentVariableW(name, buf, kPathChars);
    // On success n leaves out the terminator, so 259 is the longest value accepted.
    if (n == 0 || n >= kPathChars)
        return false;
    out.assign(buf, n);
    return true;
}

std::wstring ExpandPath(const std::wstring& text)
{
    wchar_t buf[kPathChars];
    const DWORD n = ::ExpandEnvironmentStringsW(text.c_str(), buf, kPathChars);
    // Here n counts the terminator, so 260 still fits.
    return n != 0 && n <= kPathChars ? std::wstring(buf) : text;
}

std::wstring ReadTempFolder()
{
    wchar_t buf[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, buf);
    return n != 0 && n <= MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

}  // namespace vek

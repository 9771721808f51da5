// Stand-in for the configuration-reader module: its exports table, whose second entry reads a
// string from a profile (ini) file.
#include "platform/Buffer.h"
#include "platform/CompanionTables.h"
#include "base/Win.h"

namespace {

// file path, section, name, buffer of 260 characters; 1 when the value was found.
int ReadProfileString(const wchar_t* file, const wchar_t* section, const wchar_t* name, wchar_t* buffer)
{
    if (file == nullptr || section == nullptr || name == nullptr || buffer == nullptr)
        return 0;
    constexpr wchar_t kMissing[] = L"\x01missing\x01";
    const DWORD n = ::GetPrivateProfileStringW(section, name, kMissing, buffer, static_cast<DWORD>(vek::kPathChars), file);
    if (n >= vek::kPathChars - 1 || lstrcmpW(buffer, kMissing) == 0) {
        buffer[0] = L'\0';
        return 0;
    }
    return 1;
}

int Version() { return 1; }

void* const g_Exports[] = {
    reinterpret_cast<void*>(&Version),
    reinterpret_cast<void*>(&ReadProfileString),
    nullptr,
    nullptr,
};

}  // namespace

extern "C" long long GetExportsObjectImpl()
{
    return vek::TableToExportResult(g_Exports);
}

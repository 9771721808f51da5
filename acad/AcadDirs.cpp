// GetAcadDirs and GetAcadRoamableDirs: the folders of one release's installations by flavour,
// each year's export family made by the VEK_ACAD_*_YEARS lists.
#include "acad/AcadDirs.h"

#include "acad/Installations.h"
#include "acad/Releases.h"
#include "base/NoThrow.h"
#include "platform/Buffer.h"
#include "platform/Handle.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/Text.h"

#include <cstring>
#include <cwchar>

namespace vek {

namespace {

// Reads "RoamableRootFolder" of the user's product key into buffer (260 characters, terminator
// included); one trailing backslash removed. False when missing or longer.
bool ReadRoamable(const std::wstring& productKey, wchar_t* buffer)
{
    CRegKey key(OpenRegKey(HKEY_CURRENT_USER, productKey.c_str(), RegView::Bits64));
    if (!key)
        return false;
    DWORD type = 0;
    std::vector<BYTE> data;
    // The limit is in bytes: 260 characters of two bytes each make 520. REG_EXPAND_SZ text is
    // accepted too, but no variables in it are expanded here.
    if (QueryRegValueBytes(key.Get(), L"RoamableRootFolder", type, data, kPathChars * sizeof(wchar_t)) !=
            ERROR_SUCCESS ||
        data.empty() || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    std::wstring text = RegBytesToString(data.data(), data.size());
    // Measured before the trailing backslash is removed: 259 characters are the most that pass,
    // and 260 ending in a backslash are refused.
    if (text.size() >= kPathChars)
        return false;
    text = WithoutTrailingSeparator(text);
    CopyToBuffer(buffer, kPathChars, text);
    return true;
}

int YearForm(int year, wchar_t* lt, wchar_t* acad, wchar_t* architecture, bool roamable)
{
    return NoThrow(0, [&] {
        const int slot = year - 2000;
        int result = 0;
        wchar_t* buffers[3] = {lt, acad, architecture};
        for (int family = 0; family < 3; ++family) {
            wchar_t* buffer = buffers[family];
            if (buffer == nullptr)
                continue;
            int flags[kReleaseFlags] = {};
            int* pointers[kReleaseFlags];
            for (int i = 0; i < kReleaseFlags; ++i)
                pointers[i] = &flags[i];
            int* interest = &flags[family * kReleaseSlots + slot - 1];
            if (family == 1) {
                // The caller's text is read no further than its 260 characters.
                const std::wstring_view request(buffer, ::wcsnlen(buffer, kPathChars));
                *interest = EqualsOrdinalNoCase(request, L"NonPureAcads=FALSE") ? 2 : 0;
            }
            buffer[0] = L'\0';
            int* found = nullptr;
            wchar_t key[kPathChars] = {}, profile[kPathChars] = {};
            if (DetectReleases(pointers, found, key, profile, buffer, interest) != 1)
                continue;
            if (std::wcschr(buffer, L'\\') == nullptr)
                continue;
            CopyToBuffer(buffer, kPathChars, PathFolder(buffer));
            if (!roamable)
                result = 1;
            else if (ReadRoamable(key, buffer))
                result = 1;
        }
        return result;
    });
}

// The buffer of a flavour index (0 LT, 1 AutoCAD, 2 Architecture, 3 Electrical, 4 Civil), or null.
wchar_t* Selected(int flavour, wchar_t* const buffers[5]) { return flavour >= 0 && flavour < 5 ? buffers[flavour] : nullptr; }

int ArgumentForm(int year, wchar_t* lt, wchar_t* acad, wchar_t* architecture, wchar_t* electrical, wchar_t* civil,
                 bool roamable)
{
    return NoThrow(0, [&] {
        WorkingReleaseScope scope(year);
        CAutoCADInfos infos;
        infos.FillExecutables();  // all that is read of Fill(0, 1) here
        wchar_t* const buffers[5] = {lt, acad, architecture, electrical, civil};
        int result = 0;
        for (const CAutoCADInfo& info : infos) {
            wchar_t* buffer = Selected(GetProductFlavourIndex(info.m_Name.c_str()), buffers);
            if (buffer == nullptr)
                continue;
            if (roamable) {
                if (ReadRoamable(info.m_ProductKey, buffer))
                    result = 1;
                continue;
            }
            if (!HasPathSeparator(info.m_AcadExe)) {
                CopyToBuffer(buffer, kPathChars, info.m_AcadExe);
                continue;
            }
            const std::wstring folder = PathFolder(info.m_AcadExe);
            // A folder that does not fit the buffer counts as missing: a cut one would name its parent.
            if (folder.size() >= kPathChars)
                continue;
            CopyToBuffer(buffer, kPathChars, folder);
            result = 1;
        }
        return result;
    });
}

}  // namespace

int GetAcadDirsOfYear(int year, wchar_t* lt, wchar_t* acad, wchar_t* architecture, bool roamable)
{
    return YearForm(year, lt, acad, architecture, roamable);
}

}  // namespace vek

extern "C" {

int __cdecl GetAcadDirs(int year, wchar_t* lt, wchar_t* acad, wchar_t* architecture, wchar_t* electrical,
                        wchar_t* civil)
{
    return vek::ArgumentForm(year, lt, acad, architecture, electrical, civil, false);
}

int __cdecl GetAcadRoamableDirs(int year, wchar_t* lt, wchar_t* acad, wchar_t* architecture, wchar_t* electrical,
                                wchar_t* civil)
{
    return vek::ArgumentForm(year, lt, acad, architecture, electrical, civil, true);
}

// The header undefines its own macros of these names, which only declare; these define the bodies
// over the same year lists, so declarations and definitions cannot drift apart.
#define VEK_DIRS_FAMILY(year)                                                       \
    int __cdecl GetAcadDirs##year(wchar_t* lt, wchar_t* acad, wchar_t* architecture) \
    {                                                                               \
        return vek::GetAcadDirsOfYear(year, lt, acad, architecture, false);         \
    }
#define VEK_ROAMABLE_FAMILY(year)                                                           \
    int __cdecl GetAcadRoamableDirs##year(wchar_t* lt, wchar_t* acad, wchar_t* architecture) \
    {                                                                                       \
        return vek::GetAcadDirsOfYear(year, lt, acad, architecture, true);                  \
    }

VEK_ACAD_DIRS_YEARS(VEK_DIRS_FAMILY)
VEK_ACAD_ROAMABLE_DIRS_YEARS(VEK_ROAMABLE_FAMILY)
}

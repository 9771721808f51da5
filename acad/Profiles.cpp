// CAutoCADProfile: a profile's menu file, pure-AutoCAD flag, workspaces and product menu state.
#include "acad/Profiles.h"

#include "base/NoThrow.h"
#include "platform/AsciiCase.h"
#include "config/CfgReader.h"
#include "acadkeys/StoreValues.h"
#include "platform/Handle.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace vek {

// Builds a profile from its user registry key: the MenuFile value leads to a menu file, and that
// file supplies the workspaces and the product menu state. m_Name is set last and only when the
// profile is usable, so callers test it and not the return value. The profile list sorts and
// searches by that name without regard to case.
VEK_IMPLEMENT_RUNTIME_CLASS(CAutoCADProfile, CAutoCADInfoBase)

namespace {

}  // namespace

CAutoCADProfile::CAutoCADProfile(const wchar_t* path, int withoutCuix) { InitFromRegistry(path, withoutCuix); }

CAutoCADProfile::CAutoCADProfile(const CAutoCADProfile& other) : CAutoCADInfoBase() { *this = other; }

CAutoCADProfile& CAutoCADProfile::operator=(const CAutoCADProfile& other)
{
    // Assigning to itself would otherwise empty m_WorkSpaces before the copy.
    if (this == &other)
        return *this;
    m_Name = other.m_Name;
    m_MenuFile = other.m_MenuFile;
    m_IsPureAcadProfile = other.m_IsPureAcadProfile;
    m_WorkSpaces.RemoveAll();
    // Appends directly, as the source's workspaces are already in order.
    for (const CWorkSpace& w : other.m_WorkSpaces)
        m_WorkSpaces.Items().push_back(w);
    m_State = other.m_State;
    m_CreatedFrom = other.m_CreatedFrom;
    return *this;
}

bool CAutoCADProfile::operator<(const CAutoCADProfile& o) const noexcept { return LowerAscii(m_Name) < LowerAscii(o.m_Name); }
bool CAutoCADProfile::operator==(const CAutoCADProfile& o) const noexcept { return LowerAscii(m_Name) == LowerAscii(o.m_Name); }

int CAutoCADProfile::InitFromRegistry(const wchar_t* path, int withoutCuix)
{
    return NoThrow(0, [&] {
        // -1 means that the state is not known; set first so that it holds on each early return.
        m_State = -1;
        if (path == nullptr || *path == L'\0')
            return 0;
        const std::wstring p(path);
        const std::wstring name = PathFileName(p);
        if (!HasPathSeparator(p) || name.empty())
            return 0;
        // Two values of the profile, read as a store over its key gives them.
        CRegKey key(OpenStoreKey(p));
        // The subkey is opened only below a valid profile key; otherwise an empty handle goes on
        // to the read.
        CRegKey general(key ? OpenRegKey(key, L"General Configuration", RegView::Bits64) : CRegKey());
        std::wstring menu = ReadStoreValue(general.Get(), p + L"\\General Configuration", L"MenuFile");
        if (menu.empty())
            return 0;
        // The value is stored without an extension: "C:\Support\acad" becomes
        // "C:\Support\acad.cuix".
        menu += L".cuix";
        std::wstring portable, expanded;
        // If the variables cannot be expanded, the path stays as read.
        if (CCfgReader::GetPathWithoutVars(portable, expanded, menu.c_str(), 0))
            menu = expanded;
        m_IsPureAcadProfile = ReadStoreFlag(key.Get(), p, L"IsPureAcadProfile");
        m_MenuFile = menu;
        // Returns 0 although the profile is valid, because no workspaces were filled; the name set
        // here marks it as usable.
        if (withoutCuix != 0) {
            m_Name = name;
            return 0;
        }
        _CReadOnlyCuixFile file(m_MenuFile.c_str());
        const int filled = m_WorkSpaces.FillFromCuix(file);
        if (filled == 1)
            m_Name = name;
        // Passing the open file spares GetProductMenuState from opening the menu a second time.
        m_State = GetProductMenuState(&file);
        return filled;
    });
}

// Gives 1 when the product's menu is the main file or one of its partial menus, 0 when it is
// neither and -1 when there is no path to judge by.
int CAutoCADProfile::GetProductMenuState(_CCuixFile* file)
{
    return NoThrow(-1, [&] {
        std::wstring path = m_MenuFile;
        if (path.empty() && file != nullptr)
            path = file->m_Path;
        if (!HasPathSeparator(path))
            return -1;
        // Only the first seven characters, "_VekTes", are compared, so "_VekTessary_.cuix" counts
        // as well.
        if (StartsWithNoCase(PathFileName(path), std::wstring_view(L"_VekTessary").substr(0, 7)))
            return 1;
        CStringArray partials;
        if (file != nullptr) {
            GetPartialMenuFiles(*file, partials);
        } else {
            _CReadOnlyCuixFile own(m_MenuFile.c_str());
            GetPartialMenuFiles(own, partials);
        }
        int pos = 0;
        // The search relies on partials being sorted.
        return FindSortedString(L"_VekTessary.cuix", partials, pos) ? 1 : 0;
    });
}

int CAutoCADProfiles::Find(const wchar_t* name, int& index, CAutoCADProfile*& profile)
{
    profile = nullptr;
    if (name == nullptr || *name == L'\0') {
        index = -1;
        return 0;
    }
    // Only the name takes part in the comparison, so the rest of the key stays empty.
    CAutoCADProfile key;
    key.m_Name = name;
    const int found = CSortedArray<CAutoCADProfile>::Find(key, index);
    if (found)
        profile = &(*this)[index];
    return found;
}

}  // namespace vek

// AutoCAD profiles of the current user: menu file, pure-AutoCAD flag, workspaces, product menu state.
#pragma once

#include "acad/Cuix.h"

#include <string>

namespace vek {

class CAutoCADProfile : public CAutoCADInfoBase {
    VEK_DECLARE_RUNTIME_CLASS()

public:
    // Reads the profile at a registry path ("HKEY_CURRENT_USER\...\Profiles\<name>"); withoutCuix
    // nonzero reads the registry only.
    explicit CAutoCADProfile(const wchar_t* path = nullptr, int withoutCuix = 1);
    CAutoCADProfile(const CAutoCADProfile& other);
    CAutoCADProfile& operator=(const CAutoCADProfile& other);
    bool operator<(const CAutoCADProfile& other) const noexcept;
    bool operator==(const CAutoCADProfile& other) const noexcept;

    // 1 when the workspaces of the profile's CUIx file were read.
    int InitFromRegistry(const wchar_t* path, int withoutCuix);
    // 1 when the profile's menu is the product's own or loads it as a partial menu; -1 without a file.
    int GetProductMenuState(_CCuixFile* file);

    std::wstring m_CreatedFrom;
    CWorkSpaces m_WorkSpaces;
    std::wstring m_MenuFile;
    std::int32_t m_IsPureAcadProfile = 0;
};

class CAutoCADProfiles : public CSortedArray<CAutoCADProfile> {
public:
    // Found flag; index (position or insertion position, -1 for no name); the profile or null.
    int Find(const wchar_t* name, int& index, CAutoCADProfile*& profile);
};

}  // namespace vek

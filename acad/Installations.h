// The AutoCAD installations of the working release, with the user's profiles of each.
#pragma once

#include "acad/Profiles.h"
#include "base/Win.h"

#include <string>

namespace vek {

class CAutoCADInfo : public CAutoCADInfoBase {
    VEK_DECLARE_RUNTIME_CLASS()

public:
    CAutoCADInfo() = default;
    CAutoCADInfo(const wchar_t* keyName, const wchar_t* profile, const wchar_t* workspace);
    CAutoCADInfo(const wchar_t* path, int withoutCuix);
    CAutoCADInfo(const CAutoCADInfo& other);
    CAutoCADInfo& operator=(const CAutoCADInfo& other);
    bool operator<(const CAutoCADInfo& other) const noexcept;
    bool operator==(const CAutoCADInfo& other) const noexcept;

    // From a product key name of the working release; profile may carry "|CreatedFrom:<name>".
    int Init(const wchar_t* keyName, const wchar_t* profile, const wchar_t* workspace);
    // From the registry path of a product key (machine or user root, or none).
    void InitFromRegistry(const wchar_t* path, int withoutCuix);
    std::wstring ReadProductName() const;
    int HasProductLoader() const;

    std::wstring m_KeyName;
    std::wstring m_AcadExe;
    std::wstring m_ProductKey;
    CAutoCADProfiles m_Profiles;
    std::wstring m_ProductCode;
    std::wstring m_SerialNumber;

private:
    friend class CAutoCADInfos;
    // InitFromRegistry for a user-root path, with the machine's product key already open and,
    // when known, its product name.
    // whole false reads only what names the installation and its executable (m_KeyName,
    // m_ProductKey, m_Name, m_AcadExe).
    void InitFromKeys(const std::wstring& userPath, HKEY machine, const std::wstring* productName, int withoutCuix,
                      bool whole = true);
    void ReadCode(const std::wstring& location, const std::wstring& upiLocation);
};

class CAutoCADInfos : public CSortedArray<CAutoCADInfo> {
public:
    explicit CAutoCADInfos(int fill = 0);
    // Adds the installations of the working release (productOption 1: with the product's own
    // profile and workspaces). 1 when one with an executable was kept.
    int Fill(int productOption, int withoutCuix);
    // Fill(0, 1) as far as the directory queries read it: the installations with their key
    // names, product keys, names and executables; profiles, codes and states are not read.
    int FillExecutables();
    int Find(const wchar_t* keyName, int& index, CAutoCADInfo*& info);

private:
    int FillFrom(int productOption, int withoutCuix, bool whole);
};

}  // namespace vek

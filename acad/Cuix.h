// CUIx files through the CUIx module, the process-wide cache of opened files, and workspaces.
#pragma once

#include "base/Array.h"
#include "platform/Modules.h"
#include "platform/SortedArray.h"
#include "xml/XmlHelpers.h"

#include <cstdint>
#include <string>

namespace vek {

// The common base of the installation model's records.
class CAutoCADInfoBase : public CObject {
    VEK_DECLARE_RUNTIME_CLASS()

public:
    std::wstring m_Name;
    std::int32_t m_State = -1;  // -1: not determined
};

// The CUIx module's table (entries 1 open, 2 close, 6 extract), or the all-null table.
ExportsTable GetMenpackExports();

class _CCuixFile : public CObject {
    VEK_DECLARE_RUNTIME_CLASS()

public:
    _CCuixFile() noexcept = default;
    explicit _CCuixFile(const wchar_t* path);
    ~_CCuixFile() override;
    // Takes over the source's handle (and its borrowing); the source becomes a borrower.
    _CCuixFile& operator=(_CCuixFile& other);
    _CCuixFile(const _CCuixFile&) = delete;

    // Marks this file as borrower and gives its handle.
    std::intptr_t Detach() noexcept;

    std::intptr_t m_Handle = 0;
    std::int32_t m_IsBorrowed = 0;
    std::wstring m_Path;
};

// A file opened through the cache: each path is opened once per process and shared.
class _CReadOnlyCuixFile : public _CCuixFile {
    VEK_DECLARE_RUNTIME_CLASS()

public:
    explicit _CReadOnlyCuixFile(const wchar_t* path = nullptr);
};

int LoadCuixPart(_CCuixFile& file, const wchar_t* part, CXmlDocument& doc);
int GetWorkspaceList(CXmlDocument& doc, CStringArray& names, CArray<CXmlNode>& nodes);
int GetWorkspaceNames(_CCuixFile& file, CStringArray& names);
int GetWorkspaceTabIds(_CCuixFile& file, CStringArray& tabs, const wchar_t* workspace);
int GetProductTabIds(CStringArray& tabs);
int GetPartialMenuFiles(_CCuixFile& file, CStringArray& names);

class CWorkSpace : public CAutoCADInfoBase {
    VEK_DECLARE_RUNTIME_CLASS()

public:
    explicit CWorkSpace(const wchar_t* name = nullptr);
    CWorkSpace(const CWorkSpace& other);
    CWorkSpace& operator=(const CWorkSpace& other);
    bool operator<(const CWorkSpace& other) const noexcept;
    bool operator==(const CWorkSpace& other) const noexcept;
    // 1 when this workspace shows at least as many of the product's ribbon tabs as it defines.
    int GetProductTabsState(_CCuixFile& file);
};

class CWorkSpaces : public CSortedArray<CWorkSpace> {
public:
    int FillFromCuix(_CCuixFile& file);
    // Found flag; index (position or insertion position, -1 for no name); the workspace or null.
    int Find(const wchar_t* name, int& index, CWorkSpace*& workspace);
};

}  // namespace vek

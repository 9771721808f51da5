// CFullCfg: a container for a complete configuration made of several parts.
#pragma once

#include "base/Array.h"
#include "base/Export.h"

#include <string>

namespace vek {

class VEK_API CFullCfg : public CObject {
    VEK_DECLARE_RUNTIME_CLASS()

public:
    // An empty container: not initialised, no configuration file, no names, no parts.
    CFullCfg() noexcept;
    // Destroys every object of the part list.
    ~CFullCfg() override;
    CFullCfg(const CFullCfg&) = delete;
    CFullCfg& operator=(const CFullCfg&) = delete;

    // References to the members, for callers that fill the container: the initialised flag (0 until a
    // caller sets it), the configuration file, the names and the parts (owned). Nothing here keeps the
    // names and the parts in step or acts on the flag.
    int& IsInit() noexcept;
    std::wstring& Get_m_cfgFile() noexcept;
    CStringArray& Names() noexcept;
    COwnedArray<CObject>& Parts() noexcept;

private:
    int m_IsInit;
    CStringArray m_Names;
    COwnedArray<CObject> m_Parts;
    std::wstring m_cfgFile;
};

}  // namespace vek

// CFullCfg's members.
#include "config/FullCfg.h"

namespace vek {

VEK_IMPLEMENT_RUNTIME_CLASS(CFullCfg, CObject)

CFullCfg::CFullCfg() noexcept : m_IsInit(0) {}

CFullCfg::~CFullCfg() = default;

int& CFullCfg::IsInit() noexcept { return m_IsInit; }
std::wstring& CFullCfg::Get_m_cfgFile() noexcept { return m_cfgFile; }
CStringArray& CFullCfg::Names() noexcept { return m_Names; }
COwnedArray<CObject>& CFullCfg::Parts() noexcept { return m_Parts; }

}  // namespace vek

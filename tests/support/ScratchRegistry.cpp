// HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER redirected to scratch keys for an owner's lifetime.
#include "tests/support/ScratchRegistry.h"

#include <utility>

namespace vek::test {

CScratchRegistry::CScratchRegistry(std::wstring scratch) : m_Scratch(std::move(scratch))
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, m_Scratch.c_str());
    // The chain stops at the first failure, so m_Active is true only when all four calls
    // succeeded.
    m_Active = ::RegCreateKeyExW(HKEY_CURRENT_USER, (m_Scratch + L"\\HKLM").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, m_Machine.Put(), nullptr) == ERROR_SUCCESS &&
               ::RegCreateKeyExW(HKEY_CURRENT_USER, (m_Scratch + L"\\HKCU").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, m_User.Put(), nullptr) == ERROR_SUCCESS &&
               ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_Machine.Get()) == ERROR_SUCCESS &&
               ::RegOverridePredefKey(HKEY_CURRENT_USER, m_User.Get()) == ERROR_SUCCESS;
}

CScratchRegistry::~CScratchRegistry()
{
    ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    m_Machine.Reset();
    m_User.Reset();
    if (!m_Scratch.empty())
        ::RegDeleteTreeW(HKEY_CURRENT_USER, m_Scratch.c_str());
}

}  // namespace vek::test

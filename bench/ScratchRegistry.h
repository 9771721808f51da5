// Redirects HKLM and HKCU of this process to a scratch key below the real HKCU for a
// benchmark's lifetime, and removes the scratch key afterwards.
#pragma once

#include "platform/Handle.h"

#include <string>

namespace vek::bench {

class ScratchRegistry {
public:
    explicit ScratchRegistry(const wchar_t* scratch) : m_Scratch(scratch)
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, m_Scratch.c_str());
        ::RegCreateKeyExW(HKEY_CURRENT_USER, (m_Scratch + L"\\HKLM").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          m_Machine.Put(), nullptr);
        ::RegCreateKeyExW(HKEY_CURRENT_USER, (m_Scratch + L"\\HKCU").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          m_User.Put(), nullptr);
        ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_Machine.Get());
        ::RegOverridePredefKey(HKEY_CURRENT_USER, m_User.Get());
    }
    ~ScratchRegistry()
    {
        ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        m_Machine.Reset();
        m_User.Reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, m_Scratch.c_str());
    }
    ScratchRegistry(const ScratchRegistry&) = delete;
    ScratchRegistry& operator=(const ScratchRegistry&) = delete;

private:
    std::wstring m_Scratch;
    CRegKey m_Machine;
    CRegKey m_User;
};

}  // namespace vek::bench

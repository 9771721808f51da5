// Redirects HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER of this process to fresh scratch keys below
// the real HKEY_CURRENT_USER for the owner's lifetime; the keys are restored and deleted after.
// The tests' registry fixture and the benchmarks both use it.
#pragma once

#include "platform/Handle.h"

#include <string>

namespace vek::test {

class CScratchRegistry {
public:
    // scratch: the key below HKEY_CURRENT_USER that holds the two redirected roots.
    explicit CScratchRegistry(std::wstring scratch);
    ~CScratchRegistry();
    CScratchRegistry(const CScratchRegistry&) = delete;
    CScratchRegistry& operator=(const CScratchRegistry&) = delete;

    // True when both roots were created and redirected.
    bool IsActive() const noexcept { return m_Active; }

private:
    std::wstring m_Scratch;
    CRegKey m_Machine;
    CRegKey m_User;
    bool m_Active = false;
};

}  // namespace vek::test

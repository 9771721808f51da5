// Registry isolation: HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER of this process are redirected to
// fresh scratch keys for the test's duration, then restored and deleted.
#pragma once

#include "platform/Handle.h"
#include "platform/RegKey.h"
#include "tests/support/ScratchRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vek::test {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // Creates path below root in view and writes one value; also for tests that write the real
    // registry, such as those whose child processes read it. Bits64 is where AutoCAD's keys are,
    // Bits32 where the library reads the product's keys and the shell folders.
    static void PutValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, const void* data,
                         DWORD bytes, RegView view = RegView::Bits64);
    static void PutString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text,
                          DWORD type = REG_SZ, RegView view = RegView::Bits64);
    static void PutDword(HKEY root, const std::wstring& path, const wchar_t* name, std::uint32_t v,
                         RegView view = RegView::Bits64);
    static void PutKey(HKEY root, const std::wstring& path, RegView view = RegView::Bits64);

private:
    std::optional<CScratchRegistry> m_Registry;
};

}  // namespace vek::test

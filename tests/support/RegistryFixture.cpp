// The registry fixture of the tests: scratch keys, and keys and values put into them.
#include "tests/support/RegistryFixture.h"

#include "platform/Registry.h"
#include "tests/support/TempDir.h"

#include <cstring>

namespace vek::test {

namespace {
// Gives each test a scratch registry area below this root, set up in SetUp and released in
// TearDown through m_Registry. The Put helpers write keys and values for a test to find; the
// string and number forms both go through PutValue.
constexpr wchar_t kScratchRoot[] = L"Software\\VekTests";
}

void RegistryTest::SetUp()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id in the name keeps test processes running at once apart.
    m_Registry.emplace(std::wstring(kScratchRoot) + L"\\" + LetterTag(::GetCurrentProcessId()) + L"_" +
                       std::wstring(info->name(), info->name() + std::strlen(info->name())));
    // A fatal failure here makes googletest skip the test body.
    ASSERT_TRUE(m_Registry->IsActive());
}

void RegistryTest::TearDown() { m_Registry.reset(); }

void RegistryTest::PutKey(HKEY root, const std::wstring& path, RegView view)
{
    CRegKey key;
    // Missing parent keys are created too, and an existing key is simply opened. A failed
    // assertion leaves this helper but not the calling test.
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0,
                                               KEY_ALL_ACCESS | RegViewRights(view), nullptr, key.Put(),
                                               nullptr));
}

void RegistryTest::PutValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, const void* data,
                            DWORD bytes, RegView view)
{
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0,
                                               KEY_ALL_ACCESS | RegViewRights(view), nullptr, key.Put(),
                                               nullptr));
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(key.Get(), name, 0, type, static_cast<const BYTE*>(data), bytes));
}

void RegistryTest::PutString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text,
                             DWORD type, RegView view)
{
    // The size is in bytes and includes the terminator: "ab" is stored as 6 bytes.
    PutValue(root, path, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), view);
}

void RegistryTest::PutDword(HKEY root, const std::wstring& path, const wchar_t* name, std::uint32_t v, RegView view)
{
    PutValue(root, path, name, REG_DWORD, &v, sizeof v, view);
}

}  // namespace vek::test

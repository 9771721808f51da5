// The registry keys of the product family: each text is written here once. The machine keys are
// the ones the 32-bit installers write, read in the 32-bit view (RegView::Bits32, a store's kView32).
#pragma once

#include <string>

namespace vek {

// The keys of the product's own release, below HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
inline constexpr wchar_t kMainProductKey[] = L"Software\\Vekto\\Vek Tessary 2020";
inline constexpr wchar_t kPirkProductKey[] = L"Software\\Vekto\\Vek Pirk 2020";
// The same below HKEY_LOCAL_MACHINE, as a store's path.
inline constexpr wchar_t kMainProductMachinePath[] = L"HKEY_LOCAL_MACHINE\\Software\\Vekto\\Vek Tessary 2020";
inline constexpr wchar_t kPirkProductMachinePath[] = L"HKEY_LOCAL_MACHINE\\Software\\Vekto\\Vek Pirk 2020";

// The keys of any release year; the main product's releases before Vek Tessary were named Vek Olm.
inline std::wstring MainProductKey(int year) { return L"Software\\Vekto\\Vek Tessary " + std::to_wstring(year); }
inline std::wstring OlmProductKey(int year) { return L"Software\\Vekto\\Vek Olm " + std::to_wstring(year); }
inline std::wstring PirkProductKey(int year) { return L"Software\\Vekto\\Vek Pirk " + std::to_wstring(year); }

}  // namespace vek

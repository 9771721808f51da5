// Installation and per-user folders of the product family, and names adapted to the edition.
#pragma once

#include "base/Export.h"

#include <string>

namespace vek {

// The product's own release year: what the fixed forms of the folder functions below ask for.
inline constexpr int kProductYear = 2020;

// Each fills buffer (at least 260 characters) or, when it is null, a buffer of its own that the
// next call of the same function overwrites, and give it; emptied when nothing is found, the
// folder does not fit, or anything fails.
VEK_API wchar_t* GetCentralAppDir(wchar_t* buffer);
VEK_API wchar_t* GetCentralAppDir(wchar_t* buffer, int year);
VEK_API wchar_t* GetCentralRAppDir(wchar_t* buffer, int year);
VEK_API wchar_t* GetLocalAppDir(wchar_t* buffer);
VEK_API wchar_t* GetLocalAppDir(wchar_t* buffer, int year);
VEK_API wchar_t* GetLocalRAppDir(wchar_t* buffer);
VEK_API wchar_t* GetLocalRAppDir(wchar_t* buffer, int year);

// The per-user data folder, the user's settings first.
wchar_t* GetUserAppDir(wchar_t* buffer, int year);
// 1 when the light edition's installation value is to be read; flags receives the setup flags.
int UsesQuillfernInstallDir(int* flags = nullptr);

// The name of the detected edition for a base-product name; in place, and as a text that stays
// valid for 500 further calls of this form (null gives null).
std::wstring& AdaptToEdition(std::wstring& text);
const wchar_t* AdaptToEdition(const wchar_t* text);

}  // namespace vek

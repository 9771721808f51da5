// Standard folders: by "Shell Folders" names, by known-folder ids, and their fallbacks.
#pragma once

#include "base/Array.h"
#include "base/Win.h"

#include <functional>
#include <string>
#include <string_view>

namespace vek {

// The "Shell Folders" key below HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE: the user's and the
// machine's 32-bit view, then for names that view lacks the machine's 64-bit view.
inline constexpr wchar_t kShellFoldersKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// 1 and the folder, or 0 and an empty output; fails for the whole process when the shell's
// known-folder function is not to be had from an already loaded "Shell32.dll".
int QueryKnownFolder(const GUID& id, std::wstring& out);
// The folder of a "Shell Folders" name through its known-folder id (case ignored).
int GetKnownFolderByName(const wchar_t* name, std::wstring& out);
// Appends the folders of the user's and the machine's "Shell Folders" keys, names sorted (case
// ignored), paths at the same positions. 1 when at least one was listed.
int ListShellFolders(CStringArray& names, CStringArray& paths);
// Calls visit(name, type, data text) for each value of root's "Shell Folders" key in enumeration
// order, with 260-character name and data buffers; the first error (a longer value too) ends a key.
// For the machine, the 32-bit view's values come first, then the 64-bit view's names it lacks.
void EnumShellFolderValues(HKEY root, const std::function<void(std::wstring_view, DWORD, std::wstring)>& visit);

// The folder of one name; "AppData" falls back to the environment and the temporary folder.
int GetShellFolder(const wchar_t* name, std::wstring& out);

}  // namespace vek

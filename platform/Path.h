// Paths taken apart and put together: folder paths and registry key paths alike. The separator is
// the backslash alone; a '/' is an ordinary character here (a registry key's name may hold one, and
// the paths given to these functions come from the system and the registry in backslash form).
#pragma once

#include <string>
#include <string_view>

namespace vek {

// True when path holds a backslash, so that it has a folder part (an empty one for "\x").
bool HasPathSeparator(std::wstring_view path) noexcept;

// What follows the last backslash ("C:\a\b.txt" gives "b.txt"); the whole path when it has none,
// empty when it ends with one.
std::wstring PathFileName(std::wstring_view path);
// What stands before the last backslash, without it ("C:\a\b.txt" gives "C:\a"; a root's folder
// loses it too: "C:\b.txt" gives "C:"); empty when path has none.
std::wstring PathFolder(std::wstring_view path);
// The same with its backslash ("C:\a\b.txt" gives "C:\a\"); empty when path has none. Followed
// by PathFileName it gives path again.
std::wstring PathFolderWithSeparator(std::wstring_view path);

// path without one trailing backslash: "C:\a\" gives "C:\a", "C:\" gives "C:", "a\\" gives "a\".
std::wstring WithoutTrailingSeparator(std::wstring_view path);
// The same, except for a backslash that ends a root or follows another one, which stays: "\",
// "C:\", "\\" and "a\\" are given back as they are, "\\server\share\" gives "\\server\share".
std::wstring WithoutTrailingSeparatorKeepingRoot(std::wstring_view path);

// folder with a trailing backslash, added when it has none; an empty folder stays empty.
std::wstring WithTrailingSeparator(std::wstring_view folder);
// name below folder: folder, a backslash unless folder ends with one, then name as it is; name
// alone when folder is empty.
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);

}  // namespace vek

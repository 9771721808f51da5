// Paths taken apart and joined, with the backslash as the one separator.
#include "platform/Path.h"

namespace vek {

namespace {

constexpr wchar_t kSeparator = L'\\';

bool EndsWithSeparator(std::wstring_view path) noexcept { return !path.empty() && path.back() == kSeparator; }

}  // namespace

bool HasPathSeparator(std::wstring_view path) noexcept { return path.find(kSeparator) != std::wstring_view::npos; }

std::wstring PathFileName(std::wstring_view path)
{
    const std::size_t slash = path.rfind(kSeparator);
    // For a path that ends in a separator, slash + 1 equals the size, which substr accepts and
    // answers with an empty view.
    return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

std::wstring PathFolder(std::wstring_view path)
{
    const std::size_t slash = path.rfind(kSeparator);
    return slash == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, slash));
}

std::wstring PathFolderWithSeparator(std::wstring_view path)
{
    const std::size_t slash = path.rfind(kSeparator);
    return slash == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, slash + 1));
}

std::wstring WithoutTrailingSeparator(std::wstring_view path)
{
    if (EndsWithSeparator(path))
        path.remove_suffix(1);
    return std::wstring(path);
}

std::wstring WithoutTrailingSeparatorKeepingRoot(std::wstring_view path)
{
    // The size test lets the character before the last be read: a lone "\" stops there, "C:\" at
    // the colon, "a\\" at the other backslash, while "a\" becomes "a".
    if (path.size() >= 2 && EndsWithSeparator(path) && path[path.size() - 2] != kSeparator &&
        path[path.size() - 2] != L':')
        path.remove_suffix(1);
    return std::wstring(path);
}

std::wstring WithTrailingSeparator(std::wstring_view folder)
{
    std::wstring out(folder);
    if (!out.empty() && out.back() != kSeparator)
        out += kSeparator;
    return out;
}

std::wstring JoinPath(std::wstring_view folder, std::wstring_view name)
{
    std::wstring out = WithTrailingSeparator(folder);
    out += name;
    return out;
}

}  // namespace vek

// What a line of a store is (header, entry, comment, simple list switch) and a list's key names.
#include "config/CfgLines.h"

#include "config/CfgIndex.h"

namespace vek {

CfgLineKind ReadCfgLine(std::wstring_view line, std::wstring_view& name) noexcept
{
    name = {};
    if (line.empty())
        return CfgLineKind::Empty;
    const wchar_t c = line[0];
    if (c == L'[') {
        const std::wstring_view inner = line.substr(1);
        name = TrimLine(inner.substr(0, inner.find(L']')));
        return CfgLineKind::Header;
    }
    if (c == L';' || c == L'/' || c == L':')
        return CfgLineKind::Comment;
    const std::size_t eq = line.find(L'=');
    if (eq == std::wstring_view::npos)
        return CfgLineKind::Text;
    name = TrimLine(line.substr(0, eq));
    return CfgLineKind::Entry;
}

bool SwitchesSimpleList(std::wstring_view key, std::wstring_view value, CfgTextOrder& order)
{
    // An ordinal match ignoring case needs equal lengths: most keys are ruled out without asking.
    constexpr std::wstring_view kSimpleList = L"SimpleList";
    return key.size() == kSimpleList.size() && order.EqualsNoCase(key, kSimpleList) &&
           (value == L"1" || order.EqualsNoCase(value, L"True"));
}

bool SplitEntry(std::wstring_view line, std::wstring_view& key, std::wstring_view& value) noexcept
{
    const std::size_t eq = line.find(L'=');
    if (eq == std::wstring_view::npos)
        return false;
    key = TrimLine(line.substr(0, eq));
    value = TrimLine(line.substr(eq + 1));
    return true;
}

std::wstring MakeListKey(int n)
{
    // 42 takes "000" and becomes "00042".
    const wchar_t* pad = n <= 9 ? L"0000" : n < 100 ? L"000" : n < 1000 ? L"00" : n <= 9999 ? L"0" : L"";
    return pad + std::to_wstring(n);
}

}  // namespace vek

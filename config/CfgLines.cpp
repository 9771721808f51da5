/*
 * Splits and trims the "key = value" lines of a store and makes the numbered keys of simple lists.
 */
#include "config/CfgLines.h"

namespace vek {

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

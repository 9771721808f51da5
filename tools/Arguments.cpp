// vekinfo's checks of numeric arguments: each must fit what the library takes, and a wrong one is named.
#include "tools/Commands.h"

#include <string>

namespace vek::tools {

// Writes value only on success, so a caller's default survives a refused argument. On failure it
// leaves a message in a.problem: flag "73" of 72 in "releases" is reported as not being a whole
// number from 1 to 72. Both limits are themselves allowed.
bool TakeNumberText(const Args& a, const wchar_t* text, const wchar_t* name, int& value, int low, int high)
{
    int v = 0;
    if (text != nullptr && ParseInt(text, v) && v >= low && v <= high) {
        value = v;
        return true;
    }
    a.problem = std::wstring(L"vekinfo ") + a.command + L": " + name + L" is \"" + (text != nullptr ? text : L"") +
                L"\"; it must be a whole number from " + std::to_wstring(low) + L" to " + std::to_wstring(high);
    return false;
}

// An index past the end becomes nullptr, which TakeNumberText refuses and shows as "" in its
// message, so callers need no size check of their own for a required argument.
bool TakeNumber(const Args& a, std::size_t index, const wchar_t* name, int& value, int low, int high)
{
    return TakeNumberText(a, index < a.size() ? a[index] : nullptr, name, value, low, high);
}

// The allowed values are not one range, so they are compared one by one: 2 or 258 is refused
// though it lies between allowed ones. As above, value is left alone on failure.
bool TakeRegType(const Args& a, const wchar_t* text, const wchar_t* name, int& value)
{
    int v = -1;
    if (text != nullptr && ParseInt(text, v)) {
        for (int allowed : {0, 1, 256, 257, 512, 513}) {
            if (v == allowed) {
                value = v;
                return true;
            }
        }
    }
    a.problem = std::wstring(L"vekinfo ") + a.command + L": " + name + L" is \"" + (text != nullptr ? text : L"") +
                L"\"; it must be 0 or 1 (the process's view), 256 or 257 (64-bit view), 512 or 513 (32-bit view)";
    return false;
}

}  // namespace vek::tools

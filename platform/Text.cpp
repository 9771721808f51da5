// Ordinal case-ignoring comparisons and searches, and numbers read from text.
#include "platform/Text.h"

#include "base/Win.h"
#include "platform/Modules.h"

#include <climits>

namespace vek {

// Compares and searches texts by the system's ordinal rules without regard to case, makes
// upper-case copies, and reads decimal numbers. The search, containment and prefix tests all come
// down to one equality test at a position, so they agree on what matches. The 32-bit number reader
// narrows the result of the 64-bit one.
bool EqualsOrdinalNoCase(std::wstring_view a, std::wstring_view b) noexcept
{
    if (a.size() != b.size() || a.size() > INT_MAX)
        return false;
    if (a.empty())
        return true;
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool UpperOrdinal(std::wstring_view text, std::wstring& upper)
{
    using UpcaseFn = WCHAR(WINAPI*)(WCHAR);
    static const auto upcase =
        reinterpret_cast<UpcaseFn>(reinterpret_cast<void*>(SystemExport(L"ntdll.dll", "RtlUpcaseUnicodeChar")));
    if (upcase == nullptr)
        return false;
    // Folded in a copy, so text may be a view of upper itself.
    std::wstring key(text);
    for (wchar_t& ch : key)
        ch = upcase(ch);
    upper = std::move(key);
    return true;
}

std::wstring UpperLinguistic(std::wstring_view text)
{
    std::wstring upper(text);
    if (!upper.empty() && upper.size() <= MAXDWORD)
        ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    return upper;
}

bool MatchesAtNoCase(std::wstring_view text, std::wstring_view what, std::size_t at) noexcept
{
    // The position is checked first, as the subtraction would otherwise wrap around.
    return at <= text.size() && what.size() <= text.size() - at && EqualsOrdinalNoCase(text.substr(at, what.size()), what);
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) noexcept
{
    return MatchesAtNoCase(text, prefix, 0);
}

std::size_t FindNoCase(std::wstring_view text, std::wstring_view what) noexcept
{
    for (std::size_t i = 0; i + what.size() <= text.size(); ++i)
        if (MatchesAtNoCase(text, what, i))
            return i;
    return std::wstring_view::npos;
}

bool ContainsNoCase(std::wstring_view text, std::wstring_view what) noexcept
{
    return FindNoCase(text, what) != std::wstring_view::npos;
}

std::int64_t ParseLeadingInt64(std::wstring_view t) noexcept
{
    std::size_t i = 0;
    while (i < t.size() && (t[i] == L' ' || (t[i] >= L'\t' && t[i] <= L'\r')))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == L'+' || t[i] == L'-'))
        negative = t[i++] == L'-';
    // Accumulated as a negative number, whose range reaches one further than the positive one.
    std::int64_t v = 0;
    for (; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i) {
        const int d = t[i] - L'0';
        // Checked before the multiplication, which could overflow. For d = 8 the limit is
        // -922337203685477580, and v at that limit still gives exactly INT64_MIN; for d = 9 it is
        // -922337203685477579, so the same v is clamped.
        if (v < (INT64_MIN + d) / 10) {
            v = INT64_MIN;
            while (i < t.size() && t[i] >= L'0' && t[i] <= L'9')
                ++i;
            break;
        }
        v = v * 10 - d;
    }
    if (negative)
        return v;
    // INT64_MIN has no positive counterpart, so 9223372036854775808 without a minus sign gives
    // INT64_MAX.
    return v == INT64_MIN ? INT64_MAX : -v;
}

std::int32_t ParseLeadingInt(std::wstring_view t) noexcept
{
    const std::int64_t v = ParseLeadingInt64(t);
    // A bare cast would keep just the low bits: 4294967297 would become 1 instead of INT32_MAX.
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(v);
}

}  // namespace vek

// Binary search and insertion in sorted string and number arrays.
#include "platform/SortedArray.h"

#include "base/Win.h"

#include <climits>

namespace vek {

// Compares texts linguistically through the system and bisects arrays in ascending order, using
// that comparison for strings and plain integer order for numbers. The searches return 1 with the
// first equal position, or 0 with an insertion position, and insertion puts a new text at the
// position its search gave. An array must therefore already be sorted by the same comparison, or
// the halving drops the wrong side.
Order CompareNoCase(std::wstring_view a, std::wstring_view b) noexcept
{
    // The system call takes int lengths, and a larger size would not survive the cast.
    if (a.size() > INT_MAX || b.size() > INT_MAX)
        return Order::Failed;
    const wchar_t* pa = a.empty() ? L"" : a.data();
    const wchar_t* pb = b.empty() ? L"" : b.data();
    switch (::CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, pa, static_cast<int>(a.size()), pb,
                             static_cast<int>(b.size()))) {
    case CSTR_LESS_THAN: return Order::Less;
    case CSTR_EQUAL: return Order::Equal;
    case CSTR_GREATER_THAN: return Order::Greater;
    default: return Order::Failed;
    }
}

namespace {

// Steps back over equal neighbours to the first of them.
template <typename Array, typename Equal>
int FirstEqual(const Array& a, int pos, Equal equal)
{
    while (pos > 0 && equal(a[pos - 1]))
        --pos;
    return pos;
}

}  // namespace

int FindSortedString(std::wstring_view text, const CStringArray& a, int& pos)
{
    pos = 0;
    if (a.IsEmpty())
        return 0;
    const auto equal = [&](const std::wstring& s) { return CompareNoCase(text, s) == Order::Equal; };
    int lo = 0;
    int hi = a.GetSize() - 1;
    while (hi != lo) {
        const int mid = (lo + hi) / 2;
        switch (CompareNoCase(text, a[mid])) {
        case Order::Less: hi = mid; break;
        case Order::Equal: pos = FirstEqual(a, mid, equal); return 1;
        // With two elements left, mid rounds down to lo, so lo = mid would loop forever: lo 0 and
        // hi 1 give mid 0, and the step to 1 ends the loop.
        case Order::Greater: lo = (lo == mid) ? lo + 1 : mid; break;
        case Order::Failed: pos = lo; return 0;
        }
    }
    switch (CompareNoCase(text, a[lo])) {
    case Order::Less: pos = lo; return 0;
    case Order::Equal: pos = FirstEqual(a, lo, equal); return 1;
    case Order::Greater: pos = lo + 1; return 0;
    case Order::Failed: break;
    }
    pos = lo;
    return 0;
}

int FindSortedStringForInsert(std::wstring_view text, const CStringArray& a, int& pos)
{
    // Only a clear Greater takes the shortcut; a text equal to the last one goes to the full
    // search, which finds the first of its duplicates.
    if (!a.IsEmpty() && CompareNoCase(text, a[a.GetSize() - 1]) == Order::Greater) {
        pos = a.GetSize();
        return 0;
    }
    return FindSortedString(text, a, pos);
}

int InsertSortedString(std::wstring_view text, CStringArray& a)
{
    int pos = 0;
    if (!FindSortedString(text, a, pos))
        a.InsertAt(pos, std::wstring(text));
    return pos;
}

int FindSortedNumber(std::uint32_t n, const CDWordArray& a, int& pos) noexcept
{
    pos = 0;
    if (a.IsEmpty())
        return 0;
    const auto equal = [&](std::uint32_t v) { return v == n; };
    int lo = 0;
    int hi = a.GetSize() - 1;
    while (hi != lo) {
        const int mid = (lo + hi) / 2;
        if (n < a[mid]) {
            hi = mid;
        } else if (n == a[mid]) {
            // Bisection can land anywhere in a run of equals: in {5, 5, 5, 7} a search for 5 meets
            // mid 1 and steps back to 0.
            pos = FirstEqual(a, mid, equal);
            return 1;
        } else {
            lo = (lo == mid) ? lo + 1 : mid;
        }
    }
    if (n == a[lo]) {
        pos = FirstEqual(a, lo, equal);
        return 1;
    }
    pos = n < a[lo] ? lo : lo + 1;
    return 0;
}

}  // namespace vek


// Sorted arrays and binary search over string and number arrays.
#pragma once

#include "base/Array.h"

#include <cwchar>
#include <string_view>

namespace vek {

// Result of comparing two texts under the system default locale, case ignored.
enum class Order { Less, Equal, Greater, Failed };

// Linguistic comparison (CompareStringW, system default locale, NORM_IGNORECASE).
Order CompareNoCase(std::wstring_view a, std::wstring_view b) noexcept;

// 1 and the position of the first equal text, or 0 and the insertion position.
int FindSortedString(std::wstring_view text, const CStringArray& array, int& pos);
// FindSortedString for a text about to be inserted: one that sorts after the last element (input
// arriving in order) costs a single comparison. Same results as FindSortedString on a sorted array.
int FindSortedStringForInsert(std::wstring_view text, const CStringArray& array, int& pos);
// The position of the first equal text, or of the text inserted there.
int InsertSortedString(std::wstring_view text, CStringArray& array);
// 1 and the position of the first equal number, or 0 and the insertion position.
int FindSortedNumber(std::uint32_t number, const CDWordArray& array, int& pos) noexcept;

// How CSortedPtrArray orders its pointers: by the pointed-to value; texts ordinally.
template <typename P>
struct SortedPtrOrder {
    static bool Less(P a, P b) { return *a < *b; }
    static bool Equal(P a, P b) { return *a == *b; }
};
template <>
struct SortedPtrOrder<const wchar_t*> {
    static bool Less(const wchar_t* a, const wchar_t* b) { return std::wcscmp(a, b) < 0; }
    static bool Equal(const wchar_t* a, const wchar_t* b) { return std::wcscmp(a, b) == 0; }
};
template <>
struct SortedPtrOrder<wchar_t*> : SortedPtrOrder<const wchar_t*> {};

namespace detail {

// The bisection shared by the templates; elements are unique, so an equal one ends the search.
template <typename Array, typename V, typename Less, typename Equal>
int FindUnique(const Array& a, const V& value, int& pos, Less less, Equal equal)
{
    pos = 0;
    if (a.IsEmpty())
        return 0;
    int lo = 0;
    int hi = a.GetSize() - 1;
    while (hi != lo) {
        const int mid = (lo + hi) / 2;
        if (less(value, a[mid])) {
            hi = mid;
        } else if (equal(value, a[mid])) {
            pos = mid;
            return 1;
        } else {
            lo = (lo == mid) ? lo + 1 : mid;
        }
    }
    if (equal(value, a[lo])) {
        pos = lo;
        return 1;
    }
    pos = less(value, a[lo]) ? lo : lo + 1;
    return 0;
}

}  // namespace detail

// Values kept in ascending order of T's "less than"; equal values are not inserted twice.
template <typename T>
class CSortedArray : public CArray<T> {
public:
    int Find(const T& value, int& pos) const
    {
        return detail::FindUnique(*this, value, pos, [](const T& a, const T& b) { return a < b; },
                                  [](const T& a, const T& b) { return a == b; });
    }
    int Add(const T& value)
    {
        int pos = 0;
        if (!Find(value, pos))
            this->InsertAt(pos, value);
        return pos;
    }
};

// Pointers kept in the order of what they point to (see SortedPtrOrder); not owned.
template <typename P>
class CSortedPtrArray : public CArray<P> {
public:
    int Find(P value, int& pos) const
    {
        return detail::FindUnique(*this, value, pos, &SortedPtrOrder<P>::Less, &SortedPtrOrder<P>::Equal);
    }
    int Add(P value)
    {
        int pos = 0;
        if (!Find(value, pos))
            this->InsertAt(pos, value);
        return pos;
    }
};

}  // namespace vek

#include "platform/SortKey.h"

#include "platform/Win.h"

#include <climits>

namespace vek {

std::string MakeSortKey(std::wstring_view text)
{
    if (text.size() > INT_MAX / 8)
        return {};
    const wchar_t* src = text.empty() ? L"" : text.data();
    const int len = static_cast<int>(text.size());
    // Most keys fit a small buffer; longer texts ask for their size.
    char small[256];
    int n = ::LCMapStringW(LOCALE_SYSTEM_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, src, len,
                           reinterpret_cast<LPWSTR>(small), sizeof small);
    if (n > 0)
        return std::string(small, static_cast<std::size_t>(n - 1));  // without the closing zero byte
    n = ::LCMapStringW(LOCALE_SYSTEM_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, src, len, nullptr, 0);
    if (n <= 0)
        return {};
    std::string key(static_cast<std::size_t>(n), '\0');
    n = ::LCMapStringW(LOCALE_SYSTEM_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, src, len,
                       reinterpret_cast<LPWSTR>(key.data()), n);
    if (n <= 0)
        return {};
    key.resize(static_cast<std::size_t>(n - 1));
    return key;
}

int FindSortedKey(const std::string& key, const std::vector<std::string>& keys, int& pos) noexcept
{
    pos = 0;
    const int size = static_cast<int>(keys.size());
    if (size == 0)
        return 0;
    if (key.compare(keys[size - 1]) > 0) {
        pos = size;
        return 0;
    }
    // Lower bound: the first element not less than key.
    int lo = 0, hi = size;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (keys[mid].compare(key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    pos = lo;
    return (lo < size && keys[lo] == key) ? 1 : 0;
}

}  // namespace vek

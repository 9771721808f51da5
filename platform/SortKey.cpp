// Sort keys of the system default locale, with a cache of the texts asked for last.
#include "platform/SortKey.h"

#include "platform/Lock.h"
#include "base/NoThrow.h"
#include "base/Win.h"

#include <climits>
#include <mutex>

namespace vek {

namespace {

// What follows the weights in the key of every text made of plain characters: the empty
// diacritic, case and special levels.
constexpr char kPlainTail[] = "\x01\x01\x01\x01";
constexpr std::size_t kPlainTailSize = 4;
// The diacritic weight of a character without a diacritic; trailing ones are left out of a key.
constexpr char kNoDiacritic = '\x02';

// Characters whose key the table composes: ASCII and the Latin letters with diacritics.
constexpr wchar_t kTableEnd = 0x250;

// For each character whose own key is weights, a separator, at most one diacritic weight and the
// empty case and special levels: those weights (length 0 for the others, which need the system).
struct PlainWeights {
    static constexpr std::size_t kMax = 4;
    char weights[kTableEnd][kMax] = {};
    unsigned char length[kTableEnd] = {};
    char diacritic[kTableEnd] = {};
    bool composesDiacritics = false;

    PlainWeights()
    {
        for (wchar_t c = 0x20; c < kTableEnd; ++c) {
            if (c >= 0x7F && c < 0xC0)
                continue;
            Learn(c);
        }
        // Keys with diacritics are composed only where the system builds them the way Compose
        // does (weights, then the diacritic weights without trailing empty ones); else ASCII only.
        composesDiacritics = true;
        for (const wchar_t* probe : {L"a\u00e4", L"\u00e4a", L"x\u00e9y\u00fcz", L"\u00c4rger", L"ab\u00f6"}) {
            std::string composed;
            if (!Compose(probe, composed) || composed != MakeSystemSortKey(probe)) {
                composesDiacritics = false;
                break;
            }
        }
        if (!composesDiacritics)
            for (wchar_t c = 0x7F; c < kTableEnd; ++c)
                length[c] = 0;
    }

    void Learn(wchar_t c)
    {
        const std::string key = MakeSystemSortKey(std::wstring_view(&c, 1));
        // weights 01 [diacritic] 01 01 01
        const std::size_t sep = key.find('\x01');
        if (sep == std::string::npos || sep == 0 || sep > kMax || key.find('\0') < sep)
            return;
        const std::string_view rest = std::string_view(key).substr(sep);
        char d = kNoDiacritic;
        if (rest == std::string_view(kPlainTail, kPlainTailSize)) {
        } else if (rest.size() == kPlainTailSize + 1 && rest[1] != '\x01' && rest[1] != '\0' &&
                   rest.substr(2) == std::string_view(kPlainTail + 1, kPlainTailSize - 1) && sep == 2) {
            d = rest[1];
        } else {
            return;
        }
        key.copy(weights[c], sep);
        length[c] = static_cast<unsigned char>(sep);
        diacritic[c] = d;
    }

    // The key of text from the table; false when a character is not in it.
    bool Compose(std::wstring_view text, std::string& key) const
    {
        key.resize(text.size() * (kMax + 1) + kPlainTailSize);
        char* out = key.data();
        std::size_t marked = 0;  // characters up to the last one with a diacritic
        bool wide = false;       // a character of more than one weight: its diacritic places are unknown
        for (std::size_t i = 0; i < text.size(); ++i) {
            const wchar_t c = text[i];
            if (c >= kTableEnd || length[c] == 0)
                return false;
            for (unsigned k = 0; k < length[c]; ++k)
                *out++ = weights[c][k];
            if (diacritic[c] != kNoDiacritic)
                marked = i + 1;
            wide = wide || length[c] != 2;
        }
        if (marked != 0 && wide)
            return false;
        *out++ = '\x01';
        for (std::size_t i = 0; i < marked; ++i)
            *out++ = diacritic[text[i]];
        for (std::size_t i = 1; i < kPlainTailSize; ++i)
            *out++ = kPlainTail[i];
        key.resize(static_cast<std::size_t>(out - key.data()));
        return true;
    }
};

const PlainWeights& Plain()
{
    static const PlainWeights table;
    return table;
}

// The system's keys of the texts asked for last, by a hash of the text: lookups ask for the same
// section names again and again, and the system takes microseconds for each.
class SystemKeyCache {
public:
    bool Find(std::wstring_view text, std::string& key)
    {
        if (text.size() > kMaxChars)
            return false;
        const std::lock_guard<CLock> lock(m_Lock);
        const Slot& s = m_Slots[Hash(text)];
        if (!s.used || s.text != text)
            return false;
        key.assign(s.key);
        return true;
    }
    void Add(std::wstring_view text, const std::string& key) noexcept
    {
        if (text.size() > kMaxChars || key.empty())
            return;
        NoThrow([&] {
            const std::lock_guard<CLock> lock(m_Lock);
            Slot& s = m_Slots[Hash(text)];
            s.text.assign(text);
            s.key = key;
            s.used = true;
        });
    }

private:
    static constexpr std::size_t kSlots = 256;
    static constexpr std::size_t kMaxChars = 64;
    struct Slot {
        std::wstring text;
        std::string key;
        bool used = false;
    };
    static std::size_t Hash(std::wstring_view text) noexcept
    {
        std::uint32_t h = 2166136261u;
        for (wchar_t c : text)
            h = (h ^ static_cast<std::uint32_t>(c)) * 16777619u;
        return (h ^ (h >> 16)) % kSlots;
    }
    CLock m_Lock;
    Slot m_Slots[kSlots];
};

SystemKeyCache& Cache()
{
    static SystemKeyCache cache;
    return cache;
}

}  // namespace

void MakeSortKey(std::wstring_view text, std::string& key)
{
    if (Plain().Compose(text, key))
        return;
    if (!Cache().Find(text, key)) {
        key = MakeSystemSortKey(text);
        Cache().Add(text, key);
    }
}

std::string MakeSortKey(std::wstring_view text)
{
    std::string key;
    MakeSortKey(text, key);
    return key;
}

std::string MakeSystemSortKey(std::wstring_view text)
{
    // The system maps no characters to nothing but the empty levels; it refuses a zero length.
    if (text.empty())
        return std::string(kPlainTail, kPlainTailSize);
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

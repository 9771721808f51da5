#include "platform/SortKey.h"

#include "platform/Win.h"

#include <climits>
#include <mutex>

namespace vek {

namespace {

// What follows the weights in the key of every text made of plain characters: the empty
// diacritic, case and special levels.
constexpr char kPlainTail[] = "\x01\x01\x01\x01";
constexpr std::size_t kPlainTailSize = 4;

// The weights of each ASCII character whose own key is weights followed by the plain tail;
// none (length 0) for the others (hyphen and apostrophe, control characters), which need the system.
struct PlainWeights {
    static constexpr std::size_t kMax = 4;
    char weights[128][kMax] = {};
    unsigned char length[128] = {};
    PlainWeights()
    {
        for (wchar_t c = 0x20; c < 0x7F; ++c) {
            const std::string key = MakeSystemSortKey(std::wstring_view(&c, 1));
            if (key.size() <= kPlainTailSize || key.compare(key.size() - kPlainTailSize, kPlainTailSize, kPlainTail) != 0)
                continue;
            const std::string w = key.substr(0, key.size() - kPlainTailSize);
            if (w.size() <= kMax && w.find('\x01') == std::string::npos && w.find('\0') == std::string::npos) {
                w.copy(weights[c], w.size());
                length[c] = static_cast<unsigned char>(w.size());
            }
        }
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
        const std::lock_guard<std::mutex> lock(m_Lock);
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
        try {
            const std::lock_guard<std::mutex> lock(m_Lock);
            Slot& s = m_Slots[Hash(text)];
            s.text.assign(text);
            s.key = key;
            s.used = true;
        } catch (...) {
        }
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
    std::mutex m_Lock;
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
    const PlainWeights& plain = Plain();
    // Written in place into room for the longest weights; cut to what was written.
    key.resize(text.size() * PlainWeights::kMax + kPlainTailSize);
    char* out = key.data();
    for (wchar_t c : text) {
        if (c >= 128 || plain.length[c] == 0) {
            if (!Cache().Find(text, key)) {
                key = MakeSystemSortKey(text);
                Cache().Add(text, key);
            }
            return;
        }
        for (unsigned i = 0; i < plain.length[c]; ++i)
            *out++ = plain.weights[c][i];
    }
    for (std::size_t i = 0; i < kPlainTailSize; ++i)
        *out++ = kPlainTail[i];
    key.resize(static_cast<std::size_t>(out - key.data()));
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

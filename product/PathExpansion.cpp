// Path variables expanded and paths made portable over a given table, in standard C++.
#include "product/PathExpansion.h"

#include "platform/AsciiCase.h"

#include <algorithm>
#include <numeric>

namespace vek::pathvars {

namespace {

constexpr std::uint64_t kOffset = 1469598103934665603ULL;
constexpr std::uint64_t kPrime = 1099511628211ULL;

constexpr wchar_t UpperAscii(wchar_t c) noexcept { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

std::uint64_t NameHash(std::wstring_view s) noexcept
{
    std::uint64_t h = kOffset;
    for (wchar_t c : s)
        h = (h ^ static_cast<std::uint32_t>(UpperAscii(c))) * kPrime;
    return h;
}

// A fold under which texts equal in the ordinal comparison, case ignored, are equal: ASCII in
// upper case, the two letters whose upper case is ASCII as that letter, all others as one mark.
constexpr std::uint32_t FoldOrdinal(wchar_t c) noexcept
{
    if (c < 0x80)
        return UpperAscii(c);
    if (c == 0x131)
        return L'I';
    if (c == 0x17F)
        return L'S';
    return 0x80;
}

// Rolling hashes of the folded prefixes of text from `at`: prefix[n] covers n characters.
void PrefixHashes(std::wstring_view text, std::size_t at, std::size_t longest, std::vector<std::uint64_t>& prefix)
{
    prefix.clear();
    prefix.push_back(0);
    const std::size_t n = at < text.size() ? std::min(text.size() - at, longest) : 0;
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < n; ++i) {
        h = h * kPrime + FoldOrdinal(text[at + i]) + 1;
        prefix.push_back(h);
    }
}

std::uint64_t FoldedHash(std::wstring_view s) noexcept
{
    std::uint64_t h = 0;
    for (wchar_t c : s)
        h = h * kPrime + FoldOrdinal(c) + 1;
    return h;
}

}  // namespace

VariableTable::VariableTable(std::vector<std::wstring> names, std::vector<std::wstring> paths, const TextRules& rules)
    : m_Names(std::move(names)), m_Paths(std::move(paths)), m_Rules(&rules)
{
    m_Paths.resize(m_Names.size());
    std::size_t slots = 16;
    while (slots < m_Names.size() * 2)
        slots *= 2;
    m_Slots.assign(slots, 0);
    m_NameHashes.resize(m_Names.size());
    for (std::size_t i = 0; i < m_Names.size(); ++i) {
        m_NameHashes[i] = NameHash(m_Names[i]);
        std::size_t s = static_cast<std::size_t>(m_NameHashes[i]) & (slots - 1);
        while (m_Slots[s] != 0)
            s = (s + 1) & (slots - 1);
        m_Slots[s] = static_cast<std::uint32_t>(i + 1);
    }
    // A variable with an empty path is left out of the folders MakePortable looks for: the empty
    // path matches the start of every text and would put the variable's name in front of each.
    for (std::size_t i = 0; i < m_Paths.size(); ++i)
        if (!m_Paths[i].empty())
            m_ByLength.push_back(static_cast<std::uint32_t>(i));
    std::stable_sort(m_ByLength.begin(), m_ByLength.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return m_Paths[a].size() > m_Paths[b].size(); });
    m_PathHashes.resize(m_Paths.size());
    for (std::size_t i = 0; i < m_Paths.size(); ++i) {
        m_PathHashes[i] = FoldedHash(m_Paths[i]);
        m_LongestPath = std::max(m_LongestPath, m_Paths[i].size());
    }
}

std::ptrdiff_t VariableTable::Find(std::wstring_view token) const
{
    const std::uint64_t h = NameHash(token);
    const std::size_t mask = m_Slots.size() - 1;
    for (std::size_t s = static_cast<std::size_t>(h) & mask; m_Slots[s] != 0; s = (s + 1) & mask) {
        const std::size_t i = m_Slots[s] - 1;
        // Texts equal but for the case of ASCII letters are equal in any case-insensitive order,
        // so a name found this way is the one the sorted search finds.
        if (m_NameHashes[i] == h && EqualsAsciiNoCase(m_Names[i], token))
            return static_cast<std::ptrdiff_t>(i);
    }
    // Names equal in the rules' order without being equal in ASCII (other letters, characters
    // the order ignores): the sorted search decides.
    return FindSorted(token);
}

std::ptrdiff_t VariableTable::FindSorted(std::wstring_view token) const
{
    if (m_Names.empty())
        return -1;
    const auto firstEqual = [&](std::size_t pos) {
        while (pos > 0 && m_Rules->CompareNoCase(token, m_Names[pos - 1]) == TextOrder::Equal)
            --pos;
        return static_cast<std::ptrdiff_t>(pos);
    };
    std::size_t lo = 0;
    std::size_t hi = m_Names.size() - 1;
    while (hi != lo) {
        const std::size_t mid = (lo + hi) / 2;
        switch (m_Rules->CompareNoCase(token, m_Names[mid])) {
        case TextOrder::Less: hi = mid; break;
        case TextOrder::Equal: return firstEqual(mid);
        case TextOrder::Greater: lo = (lo == mid) ? lo + 1 : mid; break;
        case TextOrder::Failed: return -1;
        }
    }
    return m_Rules->CompareNoCase(token, m_Names[lo]) == TextOrder::Equal ? firstEqual(lo) : -1;
}

void VariableTable::Expand(std::wstring_view text, std::size_t bound, std::wstring& out) const
{
    out.clear();
    if (text.size() > bound)
        text = text.substr(0, bound);
    std::size_t i = 0;
    for (;;) {
        const std::size_t open = text.find(L'%', i);
        const std::size_t close = open == std::wstring_view::npos ? open : text.find(L'%', open + 1);
        if (close == std::wstring_view::npos) {
            out.append(text.substr(i));
            return;
        }
        out.append(text.substr(i, open - i));
        const std::ptrdiff_t found = Find(text.substr(open, close - open + 1));
        i = close + 1;
        if (found < 0)
            continue;  // an unknown variable is removed
        const std::wstring& path = m_Paths[static_cast<std::size_t>(found)];
        const std::size_t rest = text.size() - i;
        if (out.size() + path.size() + rest > bound) {
            // What does not fit is cut off, the rest of the text unexpanded.
            out.append(path, 0, std::min(path.size(), bound - std::min(bound, out.size())));
            if (out.size() < bound)
                out.append(text.substr(i, bound - out.size()));
            return;
        }
        out.append(path);
    }
}

void VariableTable::MakePortable(std::wstring& text) const
{
    std::vector<std::uint64_t> atStart, afterQuote;
    bool stale = true;
    for (const std::uint32_t e : m_ByLength) {
        if (stale) {
            PrefixHashes(text, 0, m_LongestPath, atStart);
            afterQuote.clear();
            if (!text.empty() && text[0] == L'"')
                PrefixHashes(text, 1, m_LongestPath, afterQuote);
            stale = false;
        }
        const std::wstring& path = m_Paths[e];
        const std::size_t n = path.size();
        const std::uint64_t h = m_PathHashes[e];
        if (n < afterQuote.size() && afterQuote[n] == h &&
            m_Rules->EqualsOrdinalNoCase(std::wstring_view(text).substr(1, n), path)) {
            text.replace(1, n, m_Names[e]);
            stale = true;
        } else if (n < atStart.size() && atStart[n] == h &&
                   m_Rules->EqualsOrdinalNoCase(std::wstring_view(text).substr(0, n), path)) {
            text.replace(0, n, m_Names[e]);
            stale = true;
        }
    }
}

}  // namespace vek::pathvars

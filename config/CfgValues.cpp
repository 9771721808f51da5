// Writing values, typed values and the line positions they move.
#include "config/CfgReader.h"

#include "base/NoThrow.h"
#include "config/CfgIndex.h"
#include "config/CfgLines.h"
#include "config/CfgText.h"
#include "platform/TextFile.h"
#include "platform/Registry.h"
#include "platform/Text.h"

#include <algorithm>
#include <optional>

namespace vek {

namespace {

constexpr wchar_t kNullValue[] = L"_Null";

std::wstring_view View(const wchar_t* s) noexcept { return s != nullptr ? std::wstring_view(s) : std::wstring_view(); }

bool HasLineBreak(std::wstring_view s) noexcept { return s.find_first_of(L"\r\n") != std::wstring_view::npos; }

// Whether a file would read these back as the same entry of the same section: no line breaks,
// no "]" in the section nor outer blanks, and a key that holds no "=", does not open a header and
// is not trimmed.
bool KeepsFileShape(std::wstring_view section, std::wstring_view key, std::wstring_view value, bool comment) noexcept
{
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || section.find(L']') != std::wstring_view::npos)
        return false;
    // Outer blanks of a section name are trimmed when its header is read.
    if (TrimLine(section).size() != section.size())
        return false;
    // Outer blanks of a value are trimmed when the line is read.
    if (TrimLine(value).size() != value.size())
        return false;
    if (comment)
        return true;
    // A key that reads as a comment, or one that would switch the file into a simple list.
    const wchar_t c = key.front();
    if (c == L';' || c == L':' || c == L'/' || EqualsOrdinalNoCase(key, L"SimpleList"))
        return false;
    return key.find(L'=') == std::wstring_view::npos && c != L'[' && TrimLine(key).size() == key.size();
}

// Whether a registry store's lines give back this section and key exactly, so that the value is
// written under its own name and nowhere else.
bool KeepsRegistryShape(std::wstring_view section, std::wstring_view key) noexcept
{
    return IsRegistrySectionName(section) && KeepsRegistryValueName(key);
}

}  // namespace

int CCfgReader::GetIntValue(int& out, const wchar_t* section, const wchar_t* key, int def, int flagMode)
{
    return NoThrowOr([&] { out = def; return 0; }, [&] {
        if (flagMode == 1 && def != 1)
            def = 0;
        std::wstring value;
        if (GetValue(value, section, key, kNullValue) != 1) {
            out = def;
            return 0;
        }
        if (value.empty() || value == kNullValue)
            out = def;
        else if (flagMode != 1)
            out = ParseLeadingInt(value);
        else if (EqualsOrdinalNoCase(value, L"True"))
            out = 1;
        else if (EqualsOrdinalNoCase(value, L"False"))
            out = 0;
        else
            out = ParseLeadingInt(value) != 0 ? 1 : 0;
        return 1;
    });
}

int CCfgReader::SetIntValue(const wchar_t* section, const wchar_t* key, int value, int flagMode)
{
    return NoThrow(0, [&] {
        if (flagMode == 1)
            return SetValue(section, key, value != 0 ? L"True" : L"False");
        return SetValue(section, key, std::to_wstring(value).c_str());
    });
}

// Updates "key=..." of a comment key in place: 1 when the section holds such a line, -1 when not.
int CCfgReader::SetCommentValue(std::wstring_view section, std::wstring_view key, std::wstring_view value)
{
    Settle();
    // The section's first header, as the index reads headers and compares names.
    CfgTextOrder& order = StoreTextOrder();
    std::string wanted, name;
    order.SortKey(section, wanted);
    const int lines = m_Data.GetSize();
    int p = 0;
    for (; p < lines; ++p) {
        std::wstring_view read;
        if (ReadCfgLine(m_Data[p], read) == CfgLineKind::Header && (order.SortKey(read, name), name == wanted))
            break;
    }
    if (p == lines)
        return -1;
    const std::wstring prefix = std::wstring(key) + L"=";
    for (++p; p < lines && !(m_Data[p].size() && m_Data[p][0] == L'['); ++p) {
        if (m_Data[p].empty() || !StartsWithNoCase(m_Data[p], prefix))
            continue;
        std::wstring line = prefix + std::wstring(value);
        if (line != m_Data[p]) {
            m_Data[p] = std::move(line);
            m_HasChanged = 1;
        }
        return 1;
    }
    return -1;
}

int CCfgReader::SetValue(const wchar_t* section, const wchar_t* key, const wchar_t* value)
{
    return NoThrow(0, [&] {
        if (section == nullptr || *section == L'\0' || key == nullptr || *key == L'\0')
            return 0;
        std::wstring v(View(value));
        const std::wstring_view k(key);
        const bool comment = k.starts_with(L";;") || k.starts_with(L"//");
        // A file store refuses what would change the shape of its file; registry data may hold
        // anything.
        HKEY root = nullptr;
        std::wstring subkey;
        if (SplitRegistryPath(m_File.c_str(), root, subkey) == 1) {
            if (!KeepsRegistryShape(section, k))
                return 0;
        } else if (!KeepsFileShape(section, k, v, comment) || !TextFitsEncoding(section, m_FileType) ||
                   !TextFitsEncoding(k, m_FileType) || !TextFitsEncoding(v, m_FileType)) {
            return 0;
        }
        if (comment) {
            if (SetCommentValue(section, k, v) == 1)
                return 1;
        }
        if (m_HasVarPath != 0)
            ResolveValuePath(v, 0);
        std::wstring current;
        if (GetValue(current, section, key) == 1 && current == v) {
            // The store's own entry already holds it; the save still writes it, over a value
            // another program may have put in the file meanwhile.
            int i = 0, j = 0;
            if (FindSection(section, i) && FindKey(i, k, j)) {
                const std::pair<std::wstring, std::wstring> set(section, k);
                if (std::find(m_SetAsLoaded.begin(), m_SetAsLoaded.end(), set) == m_SetAsLoaded.end())
                    m_SetAsLoaded.push_back(set);
            }
            return 1;
        }
        std::uint32_t p = 0;
        const int added = AddLine(section, key, p, v);
        if (added < 0)
            return 0;
        if (added == 1)
            return 1;
        std::wstring* entry = LineAt(p);
        if (entry == nullptr)
            return 0;
        std::wstring& line = *entry;
        const std::size_t eq = line.find(L'=');
        if (eq == std::wstring::npos)
            return 0;
        // The new line is made beside the old one, which stays whole until it is swapped in.
        std::wstring updated;
        updated.reserve(eq + 1 + v.size());
        updated.append(line, 0, eq + 1).append(v);
        line.swap(updated);
        m_HasChanged = 1;
        return 1;
    });
}

int CCfgReader::AddEntry(const wchar_t* section, const wchar_t* key)
{
    return NoThrow(-1, [&] {
        Settle();
        std::uint32_t p = 0;
        if (AddLine(View(section), View(key), p) < 0)
            return -1;
        // A line inserted now is the only one waiting: it goes right before its anchor.
        if ((p & kPendingLine) != 0)
            p = m_Pending.front().anchor;
        Settle();
        return static_cast<int>(p);
    });
}

int CCfgReader::AddLine(std::wstring_view s, std::wstring_view k, std::uint32_t& position,
                        std::optional<std::wstring_view> value)
{
    // A section name with outer blanks would be read back trimmed: another section.
    if (s.empty() || k.empty() || TrimLine(s).size() != s.size())
        return -1;
    // A new line is made whole before anything changes; the store changes all at once or not at all.
    // With a value it is the entry's line as SetValue has always written it: the value follows the
    // line's first "=", which for a key holding "=" (a registry store allows it) is the key's own.
    std::wstring entry;
    entry.reserve(k.size() + 1 + (value ? value->size() : 0));
    entry.append(k).append(1, L'=');
    if (value) {
        entry.resize(entry.find(L'=') + 1);
        entry.append(*value);
    }
    int i = 0;
    if (FindSection(s, i)) {
        int j = 0;
        std::string sortKey;
        if (FindKey(i, k, j, &sortKey)) {
            position = (*m_VariablesSortedIndexArrays[i])[j];
            return 0;
        }
        // Header positions are always settled ones.
        const std::uint32_t p = m_KeySortedIndex[i] + 1;
        if (p > static_cast<std::uint32_t>(m_Data.GetSize()) || m_Pending.size() >= kPendingLine - 1)
            return -1;
        ReserveSettle(1, 0);
        const std::uint32_t mark = kPendingLine | static_cast<std::uint32_t>(m_Pending.size());
        InsertKey(i, j, k, mark, true, std::move(sortKey));
        m_Pending.push_back(PendingLine{p, std::move(entry)});  // reserved: does not throw
        m_HasChanged = 1;
        position = mark;
        return 1;
    }
    std::wstring header;
    header.reserve(s.size() + 2);
    header.append(1, L'[').append(s).append(1, L']');
    ReserveSettle(0, 3);
    // The last line may be one still waiting (a new first entry of the last section).
    const bool lastIsEntry = std::any_of(m_Pending.begin(), m_Pending.end(), [&](const PendingLine& l) {
        return l.anchor == static_cast<std::uint32_t>(m_Data.GetSize());
    });
    const bool blank = !m_Data.IsEmpty() && (lastIsEntry || !m_Data[m_Data.GetSize() - 1].empty());
    const auto n = static_cast<std::uint32_t>(m_Data.GetSize()) + (blank ? 1u : 0u);
    const bool sortKeyAdded = AddSection(s, n, i);
    try {
        InsertKey(i, 0, k, n + 1, false);
    } catch (...) {
        RemoveSectionAt(i, sortKeyAdded);
        throw;
    }
    // Room for the three lines was reserved above: these do not throw.
    if (blank)
        m_Data.Items().emplace_back();
    m_Data.Items().push_back(std::move(header));
    m_Data.Items().push_back(std::move(entry));
    m_HasChanged = 1;
    position = n + 1;
    return 1;
}

int CCfgReader::DeleteValue(const wchar_t* section, const wchar_t* key)
{
    const std::wstring_view k = View(key);
    return k.empty() ? -1 : RemoveLines(View(section), &k);
}

int CCfgReader::DeleteSection(const wchar_t* section) { return RemoveLines(View(section), nullptr); }

int CCfgReader::RemoveLines(std::wstring_view section, const std::wstring_view* key)
{
    if (section.empty())
        return -1;
    return NoThrow(-1, [&] {
        Settle();
        CfgTextOrder& order = StoreTextOrder();
        std::string wanted, wantedKey, name;
        order.SortKey(section, wanted);
        if (key != nullptr)
            order.SortKey(*key, wantedKey);
        std::vector<std::wstring> kept;
        kept.reserve(m_Data.Items().size());
        bool inSection = false, removed = false;
        for (const std::wstring& line : m_Data.Items()) {
            std::wstring_view read;
            const CfgLineKind kind = ReadCfgLine(line, read);
            if (kind == CfgLineKind::Header) {
                order.SortKey(read, name);
                // A repeated header continues the section of its name, as the index reads it.
                inSection = name == wanted;
                if (inSection && key == nullptr) {
                    removed = true;
                    continue;
                }
            } else if (inSection) {
                bool drop = key == nullptr;
                if (!drop && kind == CfgLineKind::Entry && !read.empty()) {
                    order.SortKey(read, name);
                    drop = name == wantedKey;
                }
                if (drop) {
                    removed = true;
                    continue;
                }
            }
            kept.push_back(line);
        }
        if (!removed)
            return 0;
        // The index is made anew from the lines left; the text last loaded or saved stays what
        // the save compares with.
        std::vector<std::wstring> before;
        before.swap(m_Data.Items());
        std::wstring original = m_Original;
        m_Data.Items().swap(kept);
        const int registryType = m_IsRegistry, init = m_IsInit, timeout = m_Timeout, readOnly = m_ReadOnly;
        std::vector<std::pair<std::wstring, std::wstring>> sets = m_SetAsLoaded;
        BuildIndex();
        if (m_IsInit != init) {
            // The index failed, which emptied the store: the lines it had come back.
            m_Data.Items().swap(before);
            m_IsInit = init;
            m_IsRegistry = registryType;
            m_Timeout = timeout;
            m_ReadOnly = readOnly;
            BuildIndex();
            m_Original.swap(original);
            m_SetAsLoaded.swap(sets);
            return -1;
        }
        m_Original.swap(original);
        m_HasChanged = 1;
        return 1;
    });
}

void CCfgReader::ReserveSettle(std::size_t extraPending, std::size_t extraLines)
{
    const auto grow = [](auto& v, std::size_t need) {
        if (v.capacity() < need)
            v.reserve(std::max(need, v.capacity() + v.capacity() / 2 + 16));
    };
    const std::size_t pending = m_Pending.size() + extraPending;
    grow(m_Pending, pending);
    grow(m_SettleOrder, 2 * pending);
    grow(m_Data.Items(), m_Data.Items().size() + extraLines + pending);
}

std::wstring* CCfgReader::LineAt(std::uint32_t p) noexcept
{
    if ((p & kPendingLine) != 0) {
        const std::uint32_t n = p & ~kPendingLine;
        return n < m_Pending.size() ? &m_Pending[n].text : nullptr;
    }
    return p < static_cast<std::uint32_t>(m_Data.GetSize()) ? &m_Data[static_cast<int>(p)] : nullptr;
}

void CCfgReader::Settle() noexcept
{
    if (m_Pending.empty())
        return;
    std::vector<std::wstring>& lines = m_Data.Items();
    const std::size_t n = lines.size(), k = m_Pending.size();
    // Room was reserved with each insert; lines added past that (through a held reference) may
    // still need it, and without it the lines keep waiting rather than fail here.
    if (lines.capacity() < n + k || m_SettleOrder.capacity() < 2 * k) {
        const bool reserved = NoThrow(false, [&] {
            lines.reserve(n + k);
            m_SettleOrder.reserve(2 * k);
            return true;
        });
        if (!reserved)
            return;
    }
    // Lines removed through a held reference: what waits for them goes to the end.
    for (PendingLine& l : m_Pending)
        l.anchor = std::min(l.anchor, static_cast<std::uint32_t>(n));
    // order: the waiting lines in their final order (by anchor; a later insert before an earlier
    // one at the same anchor); rank: each one's place in that order.
    std::vector<std::uint32_t>& order = m_SettleOrder;
    order.resize(2 * k);
    for (std::size_t t = 0; t < k; ++t)
        order[t] = static_cast<std::uint32_t>(t);
    std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k), [&](std::uint32_t a, std::uint32_t b) {
        return m_Pending[a].anchor != m_Pending[b].anchor ? m_Pending[a].anchor < m_Pending[b].anchor : a > b;
    });
    for (std::size_t r = 0; r < k; ++r)
        order[k + order[r]] = static_cast<std::uint32_t>(r);

    // Lines from the back: each moves up by the number of waiting lines placed before it.
    lines.resize(n + k);
    std::size_t r = k;
    for (std::size_t q = n; q-- > 0;) {
        while (r > 0 && m_Pending[order[r - 1]].anchor > q) {
            --r;
            lines[m_Pending[order[r]].anchor + r] = std::move(m_Pending[order[r]].text);
        }
        if (r == 0)
            break;  // nothing waits before this line: it and all before it stay
        lines[q + r] = std::move(lines[q]);
    }
    while (r > 0) {
        --r;
        lines[m_Pending[order[r]].anchor + r] = std::move(m_Pending[order[r]].text);
    }

    const auto moved = [&](std::uint32_t v) -> std::uint32_t {
        if ((v & kPendingLine) != 0) {
            const std::uint32_t t = v & ~kPendingLine;
            return t < k ? m_Pending[t].anchor + order[k + t] : v;
        }
        // The number of waiting lines whose anchor is at or before v.
        std::size_t lo = 0, hi = k;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (m_Pending[order[mid]].anchor <= v)
                lo = mid + 1;
            else
                hi = mid;
        }
        return v + static_cast<std::uint32_t>(lo);
    };
    const auto shift = [&](CDWordArray& positions) {
        for (std::uint32_t& p : positions.Items())
            p = moved(p);
    };
    shift(m_KeySortedIndex);
    shift(m_KeyIndex);
    for (auto& a : m_VariablesSortedIndexArrays)
        shift(*a);
    for (auto& a : m_VariablesIndexArrays)
        shift(*a);
    std::vector<PendingLine>().swap(m_Pending);
    std::vector<std::uint32_t>().swap(m_SettleOrder);
}

void CCfgReader::ShiftLineIndices(std::uint32_t first, int amount)
{
    Settle();
    const auto delta = static_cast<std::uint32_t>(amount);  // wraps as the positions do
    const auto shift = [&](CDWordArray& positions) {
        std::uint32_t* p = positions.Items().data();
        const std::size_t n = positions.Items().size();
        for (std::size_t i = 0; i < n; ++i)
            p[i] += p[i] >= first ? delta : 0u;
    };
    shift(m_KeySortedIndex);
    shift(m_KeyIndex);
    for (auto& a : m_VariablesSortedIndexArrays)
        shift(*a);
    for (auto& a : m_VariablesIndexArrays)
        shift(*a);
}

}  // namespace vek

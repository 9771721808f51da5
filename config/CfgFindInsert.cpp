// The store's own finds and inserts of sections and keys in its sorted lists, and the index
// built anew from the lines.
#include "config/CfgReader.h"

#include "base/NoThrow.h"
#include "config/CfgIndex.h"
#include "config/CfgLines.h"
#include "platform/SortKey.h"
#include "platform/SortedArray.h"
#include "platform/Text.h"

#include <climits>
#include <memory>
#include <utility>

namespace vek {

namespace {

// The store's order: sort keys of the system default locale, case ignored.
class SystemTextOrder final : public CfgTextOrder {
public:
    void SortKey(std::wstring_view text, std::string& key) override { MakeSortKey(text, key); }
    bool EqualsNoCase(std::wstring_view a, std::wstring_view b) override { return EqualsOrdinalNoCase(a, b); }
};

SystemTextOrder g_Order;

// pos clamped to the positions of v (less `fewer` at the end), as the arrays' InsertAt clamps it.
template <typename Vector>
std::ptrdiff_t ClampedPosition(const Vector& v, int pos, std::size_t fewer = 0) noexcept
{
    const std::size_t size = v.size() >= fewer ? v.size() - fewer : 0;
    return pos < 0 ? 0 : static_cast<std::size_t>(pos) > size ? static_cast<std::ptrdiff_t>(size) : pos;
}

}  // namespace

CfgTextOrder& StoreTextOrder() noexcept { return g_Order; }

bool CCfgReader::AddSection(std::wstring_view name, std::uint32_t line, int sortedPos)
{
    // The search that gave sortedPos left the keys parallel to the lists. Everything that
    // allocates comes first, so that a failure leaves every list as it was; each list then takes
    // its entry at sortedPos, clamped to its own length, in room already had.
    CfgSortKeys* keys = SortKeys();
    std::wstring text(name);
    auto sorted = std::make_unique<CDWordArray>();
    auto order = std::make_unique<CDWordArray>();
    auto names = std::make_unique<CStringArray>();
    ReserveOneMore(m_KeyStrings.Items());
    ReserveOneMore(m_KeySortedIndex.Items());
    ReserveOneMore(m_KeyIndex.Items());
    ReserveOneMore(m_VariablesSortedIndexArrays.Items());
    ReserveOneMore(m_VariablesIndexArrays.Items());
    ReserveOneMore(m_VariablesStringArrays.Items());
    CfgKeySlot slot;
    if (keys != nullptr) {
        ReserveOneMore(keys->sections);
        ReserveOneMore(keys->keys);
        MakeSortKey(name, keys->scratch);
        slot = keys->Append(keys->scratch, CfgTextPrint(name));
    }
    m_KeyStrings.InsertAt(sortedPos, std::move(text));
    m_KeySortedIndex.InsertAt(sortedPos, line);
    m_KeyIndex.Add(line);
    m_VariablesSortedIndexArrays.InsertAt(sortedPos, std::move(sorted));
    m_VariablesIndexArrays.InsertAt(sortedPos, std::move(order));
    m_VariablesStringArrays.InsertAt(sortedPos, std::move(names));
    if (keys == nullptr)
        return false;
    keys->sections.insert(keys->sections.begin() + ClampedPosition(keys->sections, sortedPos), slot);
    keys->keys.insert(keys->keys.begin() + ClampedPosition(keys->keys, sortedPos), std::vector<CfgKeySlot>());
    return true;
}

void CCfgReader::RemoveSectionAt(int sortedPos, bool withSortKeys) noexcept
{
    // Each list gave its entry the position sortedPos clamped to its length before the insert:
    // clamped to the length after it less one, that is where the entry is.
    const auto last = [sortedPos](const auto& v) { return ClampedPosition(v, sortedPos, 1); };
    CfgSortKeys* keys = withSortKeys ? m_SortKeys.get() : nullptr;
    if (keys != nullptr) {
        const std::ptrdiff_t at = last(keys->sections);
        keys->Drop(keys->sections[static_cast<std::size_t>(at)]);
        keys->sections.erase(keys->sections.begin() + at);
        keys->keys.erase(keys->keys.begin() + last(keys->keys));
    }
    m_KeyStrings.Items().erase(m_KeyStrings.Items().begin() + last(m_KeyStrings.Items()));
    m_KeySortedIndex.Items().erase(m_KeySortedIndex.Items().begin() + last(m_KeySortedIndex.Items()));
    m_KeyIndex.Items().pop_back();
    auto& sorted = m_VariablesSortedIndexArrays.Items();
    sorted.erase(sorted.begin() + last(sorted));
    auto& order = m_VariablesIndexArrays.Items();
    order.erase(order.begin() + last(order));
    auto& names = m_VariablesStringArrays.Items();
    names.erase(names.begin() + last(names));
}

CfgSortKeys* CCfgReader::SortKeys() noexcept
{
    if (!m_SortKeys)
        return nullptr;
    // Sections added or removed through the exported arrays: each list is keyed anew when searched.
    const auto n = static_cast<std::size_t>(m_VariablesStringArrays.GetSize());
    if (m_SortKeys->keys.size() != n) {
        for (const auto& list : m_SortKeys->keys)
            for (const CfgKeySlot& slot : list)
                m_SortKeys->Drop(slot);
        const bool assigned = NoThrow(false, [&] {
            m_SortKeys->keys.assign(n, std::vector<CfgKeySlot>());
            return true;
        });
        if (!assigned) {
            m_SortKeys->Clear();
            return nullptr;
        }
    }
    return m_SortKeys.get();
}

int CCfgReader::FindSection(std::wstring_view name, int& pos)
{
    CfgSortKeys* keys = SortKeys();
    if (keys == nullptr)
        return FindSortedString(name, m_KeyStrings, pos);
    MakeSortKey(name, keys->scratch);
    return FindCfgText(keys->scratch, m_KeyStrings, keys->sections, *keys, g_Order, pos, false, keys->verifySections);
}

int CCfgReader::FindKey(int section, std::wstring_view key, int& pos, std::string* sortKey)
{
    CfgSortKeys* keys = SortKeys();
    if (keys == nullptr || section < 0 || section >= m_VariablesStringArrays.GetSize())
        return FindSortedString(key, *m_VariablesStringArrays[section], pos);
    std::string& k = sortKey != nullptr ? *sortKey : keys->scratch;
    MakeSortKey(key, k);
    return FindCfgText(k, *m_VariablesStringArrays[section], keys->keys[static_cast<std::size_t>(section)], *keys,
                       g_Order, pos, false, keys->verifyKeys);
}

void CCfgReader::InsertKey(int section, int pos, std::wstring_view key, std::uint32_t line, bool front,
                           std::string sortKey)
{
    // The search that gave pos left this section's keys parallel to its list.
    CfgSortKeys* keys = SortKeys();
    std::vector<CfgKeySlot>* slots = nullptr;
    if (keys != nullptr) {
        slots = &keys->keys[static_cast<std::size_t>(section)];
        if (slots->size() != static_cast<std::size_t>(m_VariablesStringArrays[section]->GetSize()))
            slots = nullptr;
    }
    // Everything that allocates comes first: a failure leaves the section's lists as they were,
    // of one length, and the inserts below cannot fail.
    std::vector<std::wstring>& names = m_VariablesStringArrays[section]->Items();
    std::vector<std::uint32_t>& sorted = m_VariablesSortedIndexArrays[section]->Items();
    std::vector<std::uint32_t>& order = m_VariablesIndexArrays[section]->Items();
    std::wstring name(key);
    ReserveOneMore(sorted);
    ReserveOneMore(order);
    ReserveOneMore(names);
    CfgKeySlot slot;
    if (slots != nullptr) {
        ReserveOneMore(*slots);
        if (sortKey.empty())
            MakeSortKey(key, sortKey);
        slot = keys->Append(sortKey, CfgTextPrint(key));
    }
    // Each list takes its entry at pos clamped to its own length, as the arrays' InsertAt does.
    names.insert(names.begin() + ClampedPosition(names, pos), std::move(name));
    sorted.insert(sorted.begin() + ClampedPosition(sorted, pos), line);
    if (front)
        order.insert(order.begin(), line);
    else
        order.push_back(line);
    if (slots != nullptr)
        slots->insert(slots->begin() + ClampedPosition(*slots, pos), slot);
}

int CCfgReader::BuildIndex()
{
    // An index that could not be completed must not answer lookups half-built.
    const auto emptied = [this] { ClearKeepingType(); };
    NoThrowOr(emptied, [&] {
        Settle();
        JoinLines(m_Data, m_Original);
        std::unique_ptr<CfgSortKeys> scratchKeys;
        CfgSortKeys* keys = m_SortKeys.get();
        if (keys == nullptr) {
            scratchKeys = std::make_unique<CfgSortKeys>();
            keys = scratchKeys.get();
        }
        keys->Clear();
        // The index is made from the lines alone, also when one was built before.
        ClearIndexLists();
        const bool simpleList =
            BuildCfgIndex({m_Data, m_KeySortedIndex, m_KeyIndex, m_KeyStrings, m_VariablesSortedIndexArrays,
                           m_VariablesIndexArrays, m_VariablesStringArrays},
                          *keys, g_Order);
        // An arena made once holds its keys in file order, each section's side by side, with
        // little room to spare; only one that grew is rewritten.
        if (keys->ArenaRoom() - keys->LiveBytes() > keys->LiveBytes() / 4 + 256)
            keys->Compact();
        if (simpleList)
            JoinLines(m_Data, m_Original);
    });
    return m_IsInit;
}

int CCfgReader::JoinLines(const CStringArray& lines, std::wstring& text)
{
    const std::ptrdiff_t n = JoinTextLines(lines.Items(), text);
    return n > static_cast<std::ptrdiff_t>(INT_MAX) ? -1 : static_cast<int>(n);
}

int CCfgReader::GetSortedKeyArray(CStringArray*& keys)
{
    if (m_IsInit == 0)
        return 0;
    if (m_SortKeys)
        m_SortKeys->verifySections = true;
    keys = &m_KeyStrings;
    return 1;
}

}  // namespace vek

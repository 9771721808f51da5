// The index over a store's lines in standard C++: the sort key arena, the one-pass build and the
// bisection over cached keys.
#include "config/CfgIndex.h"

#include "config/CfgLines.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace vek {

CfgKeySlot CfgSortKeys::Append(std::string_view key, std::uint32_t print)
{
    if (m_Arena.size() + key.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("sort key arena");
    // Waste from replaced keys is reclaimed once it outweighs what is still in use.
    if (m_Arena.size() > 4096 && m_Arena.size() - m_Live > m_Live && m_Arena.size() + key.size() > m_Arena.capacity())
        Compact();
    CfgKeySlot slot;
    slot.offset = static_cast<std::uint32_t>(m_Arena.size());
    slot.length = static_cast<std::uint32_t>(key.size());
    slot.print = print;
    m_Arena.append(key);
    m_Live += key.size();
    return slot;
}

void CfgSortKeys::Clear() noexcept
{
    sections.clear();
    keys.clear();
    m_Arena.clear();
    m_Live = 0;
}

void CfgSortKeys::Compact()
{
    std::string arena;
    arena.reserve(m_Live);
    const auto move = [&](CfgKeySlot& slot) {
        const std::string_view bytes = Key(slot);
        slot.offset = static_cast<std::uint32_t>(arena.size());
        arena.append(bytes);
    };
    for (CfgKeySlot& slot : sections)
        move(slot);
    for (auto& list : keys)
        for (CfgKeySlot& slot : list)
            move(slot);
    m_Arena = std::move(arena);
    m_Live = m_Arena.size();
}

std::uint32_t CfgTextPrint(std::wstring_view text) noexcept
{
    std::uint32_t h = 2166136261u ^ static_cast<std::uint32_t>(text.size());
    for (wchar_t c : text) {
        h ^= static_cast<std::uint32_t>(c);
        h *= 16777619u;
    }
    return h;
}

namespace {

struct Entry {
    std::uint32_t line;
    CfgKeySlot slot;
    std::wstring key;
};

struct Section {
    std::uint32_t line;
    CfgKeySlot slot;
    std::wstring name;
    std::vector<Entry> entries;
};

// The order line-by-line insertion gives: sorted by key; among equal keys the first in file
// order, then the others from the last to the second (each was put directly after the first).
template <typename Item>
std::vector<std::uint32_t> InsertionOrder(const std::vector<Item>& items, const CfgSortKeys& keys)
{
    std::vector<std::uint32_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return keys.Key(items[a].slot) < keys.Key(items[b].slot);
    });
    for (std::size_t g = 0; g < order.size();) {
        std::size_t end = g + 1;
        while (end < order.size() && keys.Key(items[order[end]].slot) == keys.Key(items[order[g]].slot))
            ++end;
        std::reverse(order.begin() + static_cast<std::ptrdiff_t>(g + 1), order.begin() + static_cast<std::ptrdiff_t>(end));
        g = end;
    }
    return order;
}

// The room the sort keys of the lines' section names and keys take. Keys of plain characters take
// two bytes a character (one more with a diacritic) and a short tail: the room of the names and
// keys alone, so that the arena is made once and needs no compaction after. Other keys grow it.
std::size_t SortKeyRoom(const CStringArray& data)
{
    std::size_t keyBytes = 0;
    for (const std::wstring& line : data) {
        std::wstring_view name;
        const CfgLineKind kind = ReadCfgLine(line, name);
        if (kind != CfgLineKind::Header && kind != CfgLineKind::Entry)
            continue;
        const std::size_t n = name.size();
        for (std::size_t i = 0; i < n; ++i)
            keyBytes += line[i] < 0x80 ? 2 : 3;
        keyBytes += 5;
    }
    return std::min<std::size_t>(keyBytes, std::numeric_limits<std::uint32_t>::max() / 4) + 256;
}

// The lines read into sections and their entries, in file order: headers are tidied, a repeated
// header continues the section of that name, and once a simple list is switched on its plain
// lines get their keys. True when a simple list was switched on.
bool ReadSections(CStringArray& data, CfgSortKeys& keys, CfgTextOrder& order, std::vector<Section>& sections,
                  std::unordered_map<std::string, std::size_t>& byKey)
{
    std::string key;
    keys.Reserve(SortKeyRoom(data));

    Section* current = nullptr;
    bool simpleList = false;
    int counter = 0;
    const int count = data.GetSize();
    for (int p = 0; p < count; ++p) {
        ++counter;
        std::wstring& line = data[p];
        std::wstring_view read;
        const CfgLineKind kind = ReadCfgLine(line, read);
        if (kind == CfgLineKind::Empty || kind == CfgLineKind::Comment)
            continue;

        if (kind == CfgLineKind::Header) {
            const std::size_t close = line.find(L']');
            const std::size_t inner = close == std::wstring::npos ? line.size() - 1 : close - 1;
            std::wstring name(read);
            if (close == std::wstring::npos)
                line = L"[" + name + L"]";
            else if (name.size() < inner)
                line = L"[" + name + line.substr(close);
            order.SortKey(name, key);
            auto [it, added] = byKey.try_emplace(key, sections.size());
            if (added) {
                Section s;
                s.line = static_cast<std::uint32_t>(p);
                s.slot = keys.Append(key, CfgTextPrint(name));
                s.name = std::move(name);
                sections.push_back(std::move(s));
            }
            current = &sections[it->second];
            counter = 0;
            continue;
        }

        std::wstring_view k, value;
        std::wstring listKey;
        if (kind == CfgLineKind::Text) {
            if (!simpleList)
                continue;
            listKey = MakeListKey(counter);
            line = listKey + L"=" + line;
            k = listKey;
        } else {
            SplitEntry(line, k, value);
        }
        if (!simpleList && SwitchesSimpleList(k, value, order)) {
            line = std::wstring(k) + L"=0";
            k = std::wstring_view(line).substr(0, line.size() - 2);
            simpleList = true;
            counter = 0;
        }
        if (current != nullptr && !k.empty()) {
            order.SortKey(k, key);
            Entry e;
            e.line = static_cast<std::uint32_t>(p);
            e.slot = keys.Append(key, CfgTextPrint(k));
            e.key.assign(k);
            current->entries.push_back(std::move(e));
        }
    }
    return simpleList;
}

// The sections and their entries handed to the lists of a and keys in the order line-by-line
// insertion gives; the entries are moved out.
void FillIndexArrays(const CfgIndexArrays& a, std::vector<Section>& sections, CfgSortKeys& keys)
{
    const std::vector<std::uint32_t> sorted = InsertionOrder(sections, keys);
    const int n = static_cast<int>(sections.size());
    a.keyStrings.Reserve(n);
    a.keySortedIndex.Reserve(n);
    a.keyIndex.Reserve(n);
    a.sortedPositions.Reserve(n);
    a.filePositions.Reserve(n);
    a.keyLists.Reserve(n);
    keys.sections.reserve(sections.size());
    keys.keys.reserve(sections.size());
    for (const Section& s : sections)
        a.keyIndex.Add(s.line);
    for (std::uint32_t i : sorted) {
        Section& s = sections[i];
        auto positions = std::make_unique<CDWordArray>();
        auto files = std::make_unique<CDWordArray>();
        auto names = std::make_unique<CStringArray>();
        const int m = static_cast<int>(s.entries.size());
        positions->Reserve(m);
        files->Reserve(m);
        names->Reserve(m);
        std::vector<CfgKeySlot> slots;
        slots.reserve(s.entries.size());
        for (const Entry& e : s.entries)
            files->Add(e.line);
        for (std::uint32_t j : InsertionOrder(s.entries, keys)) {
            Entry& e = s.entries[j];
            positions->Add(e.line);
            names->Add(std::move(e.key));
            slots.push_back(e.slot);
        }
        std::vector<Entry>().swap(s.entries);
        a.keyStrings.Add(std::move(s.name));
        a.keySortedIndex.Add(s.line);
        a.sortedPositions.Add(std::move(positions));
        a.filePositions.Add(std::move(files));
        a.keyLists.Add(std::move(names));
        keys.sections.push_back(s.slot);
        keys.keys.push_back(std::move(slots));
    }
}

}  // namespace

bool BuildCfgIndex(const CfgIndexArrays& a, CfgSortKeys& keys, CfgTextOrder& order)
{
    std::vector<Section> sections;
    // Sections by the bytes of their sort keys: a repeated header continues the section of that
    // name. The map lives until the lists are filled: freed before, it leaves Wine's heap so that
    // the first inserts into the filled lists cost several times as much.
    std::unordered_map<std::string, std::size_t> byKey;
    const bool simpleList = ReadSections(a.data, keys, order, sections, byKey);
    FillIndexArrays(a, sections, keys);
    return simpleList;
}

int FindCfgText(const std::string& key, const CStringArray& texts, std::vector<CfgKeySlot>& slots, CfgSortKeys& keys,
                CfgTextOrder& order, int& pos, bool forInsert, bool verify)
{
    std::string remade;
    const int size = texts.GetSize();
    if (slots.size() != static_cast<std::size_t>(size)) {
        // The list was extended or shortened through the exported arrays: key it anew.
        for (const CfgKeySlot& s : slots)
            keys.Drop(s);
        slots.clear();
        slots.reserve(static_cast<std::size_t>(size));
        for (const std::wstring& t : texts) {
            order.SortKey(t, remade);
            slots.push_back(keys.Append(remade, CfgTextPrint(t)));
        }
    }
    // The order of the key at i against the key looked for, from the text as it is now.
    const auto compare = [&](int i) {
        CfgKeySlot& slot = slots[static_cast<std::size_t>(i)];
        if (verify) {
            const std::wstring& text = texts[i];
            const std::uint32_t print = CfgTextPrint(text);
            if (print != slot.print) {
                order.SortKey(text, remade);
                keys.Drop(slot);
                slot = keys.Append(remade, print);
            }
        }
        return key.compare(keys.Key(slot));
    };
    const auto firstEqual = [&](int i) {
        while (i > 0 && compare(i - 1) == 0)
            --i;
        return i;
    };

    pos = 0;
    if (size == 0)
        return 0;
    if (forInsert && compare(size - 1) > 0) {
        pos = size;
        return 0;
    }
    int lo = 0;
    int hi = size - 1;
    while (hi != lo) {
        const int mid = (lo + hi) / 2;
        const int c = compare(mid);
        if (c < 0) {
            hi = mid;
        } else if (c == 0) {
            pos = firstEqual(mid);
            return 1;
        } else {
            lo = (lo == mid) ? lo + 1 : mid;
        }
    }
    const int c = compare(lo);
    if (c == 0) {
        pos = firstEqual(lo);
        return 1;
    }
    pos = c < 0 ? lo : lo + 1;
    return 0;
}

}  // namespace vek

// The store's index over its lines and the searches in it, in the standard library alone: the
// text order comes in through CfgTextOrder, so the system's sort keys can be replaced by a
// stand-in (an ordinal case fold) in a build without the system.
#pragma once

#include "base/Array.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

// How the store orders and equates section names and keys.
class CfgTextOrder {
public:
    virtual ~CfgTextOrder() = default;
    // Bytes whose plain comparison orders and equates texts as the store does. An empty key (a
    // text the order could not map) is equal to every other empty key and before all others.
    virtual void SortKey(std::wstring_view text, std::string& key) = 0;
    // Ordinal equality ignoring case, for the words of the line syntax ("SimpleList", "True").
    virtual bool EqualsNoCase(std::wstring_view a, std::wstring_view b) = 0;
};

// The store's own order: the system's sort keys (default locale, case ignored), as every lookup,
// the index and the merge of a save compare names.
CfgTextOrder& StoreTextOrder() noexcept;

// One cached sort key: its bytes in the arena, and a print of the text it was made from, so
// that a text a caller changed in place through the exported arrays is noticed.
struct CfgKeySlot {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t print = 0;
};

// The sort keys of the section names and of each section's keys, parallel to the store's
// sorted lists, with their bytes in one arena.
class CfgSortKeys {
public:
    std::vector<CfgKeySlot> sections;
    std::vector<std::vector<CfgKeySlot>> keys;
    std::string scratch;  // the key of a text being looked up
    // Set once the section names or the key lists were handed out by reference: from then on a
    // search checks each text it reaches against the print of its key (callers may rename).
    bool verifySections = false;
    bool verifyKeys = false;

    std::string_view Key(const CfgKeySlot& slot) const noexcept
    {
        return std::string_view(m_Arena).substr(slot.offset, slot.length);
    }
    CfgKeySlot Append(std::string_view key, std::uint32_t print);
    // Empties the lists and the arena; the verify flags stay (references handed out stay valid).
    void Clear() noexcept;
    void Reserve(std::size_t bytes) { m_Arena.reserve(bytes); }
    void ShrinkToFit() { m_Arena.shrink_to_fit(); }
    std::size_t ArenaBytes() const noexcept { return m_Arena.size(); }
    std::size_t ArenaRoom() const noexcept { return m_Arena.capacity(); }
    std::size_t LiveBytes() const noexcept { return m_Live; }
    // Rewrites the arena with the bytes of the live slots only, in list order (sorted lists keep
    // their keys side by side, which is what a bisection reads).
    void Compact();
    // Forgets a slot that is replaced or removed.
    void Drop(const CfgKeySlot& slot) noexcept { m_Live -= slot.length <= m_Live ? slot.length : m_Live; }

private:
    std::string m_Arena;
    std::size_t m_Live = 0;
};

// The print of a text (FNV-1a over its characters and length).
std::uint32_t CfgTextPrint(std::wstring_view text) noexcept;

// The arrays the index consists of: the store's members of the same meaning.
struct CfgIndexArrays {
    CStringArray& data;
    CDWordArray& keySortedIndex;
    CDWordArray& keyIndex;
    CStringArray& keyStrings;
    COwnedArray<CDWordArray>& sortedPositions;
    COwnedArray<CDWordArray>& filePositions;
    COwnedArray<CStringArray>& keyLists;
};

// Indexes data into the empty lists of a and keys, rewriting header and simple-list lines as the
// line syntax asks. Gives exactly the lists that inserting line by line gives (a repeated key
// directly after the first equal one), in O(n log n) whatever the order of the lines. True when
// a simple list was switched on (its lines were rewritten).
bool BuildCfgIndex(const CfgIndexArrays& a, CfgSortKeys& keys, CfgTextOrder& order);

// Searches texts, a sorted list whose cached keys are slots, for key (the sort key of the text
// looked for) with the bisection of FindSortedString: 1 and the first equal position, or 0 and
// the insertion position. A slot list of another length than texts is made anew; with verify, each
// slot whose text changed since it was made is made again when reached. So the result is that of
// the texts as they are now. forInsert first tries the place after the last text.
int FindCfgText(const std::string& key, const CStringArray& texts, std::vector<CfgKeySlot>& slots, CfgSortKeys& keys,
                CfgTextOrder& order, int& pos, bool forInsert, bool verify);

}  // namespace vek

// The store's index over random lines, with an ordinal case fold standing in for the system's
// sort keys: sections and keys sorted and in step with their keys, every position pointing at the
// line it names, the order that inserting line by line gives, and still sorted after each insert.
#include "config/CfgIndex.h"
#include "config/CfgLines.h"
#include "FuzzSupport.h"
#include "base/Win.h"  // the fuzz build's case fold

#include <algorithm>
#include <memory>
#include <vector>

using namespace vek;

namespace {

// Sort keys are the folded characters, two bytes each, high byte first; a text holding a lone
// surrogate cannot be mapped and gets the empty key, as the system's mapping fails on it.
class FoldOrder : public CfgTextOrder {
public:
    void SortKey(std::wstring_view text, std::string& key) override
    {
        key.clear();
        key.reserve(2 * text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<std::uint32_t>(text[i]);
            if (c >= 0xD800 && c <= 0xDFFF) {
                key.clear();
                return;
            }
            const auto f = static_cast<std::uint32_t>(fuzz::FoldCase(text[i]));
            key += static_cast<char>(f >> 8);
            key += static_cast<char>(f & 0xFF);
        }
    }
    bool EqualsNoCase(std::wstring_view a, std::wstring_view b) override
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (fuzz::FoldCase(a[i]) != fuzz::FoldCase(b[i]))
                return false;
        return true;
    }
};

std::string KeyOf(FoldOrder& order, std::wstring_view text)
{
    std::string key;
    order.SortKey(text, key);
    return key;
}

// Bytes as lines at '\n'; FF becomes a lone surrogate and FE a zero character.
void MakeLines(std::string_view bytes, CStringArray& data)
{
    std::wstring line;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes[i] == '\n') {
            data.Add(line);
            line.clear();
            continue;
        }
        const auto b = static_cast<unsigned char>(bytes[i]);
        line += b == 0xFF ? static_cast<wchar_t>(0xDC01) : b == 0xFE ? L'\0' : static_cast<wchar_t>(b);
    }
}

std::wstring_view EntryKey(const std::wstring& line)
{
    std::wstring_view key, value;
    FUZZ_CHECK(SplitEntry(line, key, value));
    return key;
}

void CheckSorted(FoldOrder& order, CfgSortKeys& keys, const CStringArray& texts, const std::vector<CfgKeySlot>& slots,
                 bool strictly)
{
    FUZZ_CHECK(slots.size() == static_cast<std::size_t>(texts.GetSize()));
    static std::string key;
    for (int i = 0; i < texts.GetSize(); ++i) {
        order.SortKey(texts[i], key);
        FUZZ_CHECK(keys.Key(slots[static_cast<std::size_t>(i)]) == key);
        FUZZ_CHECK(slots[static_cast<std::size_t>(i)].print == CfgTextPrint(texts[i]));
        if (i > 0) {
            const std::string_view before = keys.Key(slots[static_cast<std::size_t>(i - 1)]);
            FUZZ_CHECK(strictly ? before < key : before <= key);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The last line, after a zero byte, holds the texts inserted afterwards.
    std::string_view bytes = fuzz::Bytes(data, size);
    std::string_view inserts;
    if (const std::size_t zero = bytes.find('\0'); zero != std::string_view::npos) {
        inserts = bytes.substr(zero + 1);
        bytes = bytes.substr(0, zero);
    }
    CStringArray lines;
    CStringArray keyStrings;
    CDWordArray keySortedIndex, keyIndex;
    COwnedArray<CDWordArray> sortedPositions, filePositions;
    COwnedArray<CStringArray> keyLists;
    MakeLines(bytes, lines);
    const int lineCount = lines.GetSize();
    CfgIndexArrays a{lines, keySortedIndex, keyIndex, keyStrings, sortedPositions, filePositions, keyLists};
    CfgSortKeys keys;
    FoldOrder order;
    BuildCfgIndex(a, keys, order);

    const int n = keyStrings.GetSize();
    FUZZ_CHECK(lines.GetSize() == lineCount);
    FUZZ_CHECK(keySortedIndex.GetSize() == n && keyIndex.GetSize() == n && sortedPositions.GetSize() == n &&
               filePositions.GetSize() == n && keyLists.GetSize() == n);
    FUZZ_CHECK(keys.sections.size() == static_cast<std::size_t>(n) && keys.keys.size() == static_cast<std::size_t>(n));
    // Section names: one per sort key, sorted, each from the first header of that name.
    CheckSorted(order, keys, keyStrings, keys.sections, true);
    // The first header line of each sort key, in file order.
    std::vector<std::uint32_t> headers;
    std::vector<std::string> headerKeys;
    for (int j = 0; j < lines.GetSize(); ++j) {
        const std::wstring& line = lines[j];
        if (line.empty() || line[0] != L'[')
            continue;
        const std::size_t close = line.find(L']');
        FUZZ_CHECK(close != std::wstring::npos);  // the build closes every header
        std::string key = KeyOf(order, TrimLine(std::wstring_view(line).substr(1, close - 1)));
        if (std::find(headerKeys.begin(), headerKeys.end(), key) == headerKeys.end()) {
            headers.push_back(static_cast<std::uint32_t>(j));
            headerKeys.push_back(std::move(key));
        }
    }
    FUZZ_CHECK(headers.size() == static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::uint32_t at = keySortedIndex[i];
        const auto first = std::find(headers.begin(), headers.end(), at);
        FUZZ_CHECK(first != headers.end());
        FUZZ_CHECK(headerKeys[static_cast<std::size_t>(first - headers.begin())] == keys.Key(keys.sections[static_cast<std::size_t>(i)]));
        const std::wstring& header = lines[static_cast<int>(at)];
        FUZZ_CHECK(TrimLine(std::wstring_view(header).substr(1, header.find(L']') - 1)) == keyStrings[i]);
    }
    for (int i = 0; i < n; ++i)
        FUZZ_CHECK(keyIndex[i] == headers[static_cast<std::size_t>(i)]);

    for (int s = 0; s < n; ++s) {
        const CDWordArray& sorted = *sortedPositions[s];
        const CDWordArray& file = *filePositions[s];
        CStringArray& names = *keyLists[s];
        FUZZ_CHECK(sorted.GetSize() == names.GetSize() && file.GetSize() == names.GetSize());
        CheckSorted(order, keys, names, keys.keys[static_cast<std::size_t>(s)], false);
        // The order of inserting in file order, a repeated key directly after the first equal one.
        std::vector<std::uint32_t> model;
        std::vector<std::string> modelKeys;
        for (int j = 0; j < file.GetSize(); ++j) {
            FUZZ_CHECK(j == 0 || file[j - 1] < file[j]);
            FUZZ_CHECK(file[j] > keySortedIndex[s] && file[j] < static_cast<std::uint32_t>(lines.GetSize()));
            const std::string key = KeyOf(order, EntryKey(lines[static_cast<int>(file[j])]));
            const auto first = std::lower_bound(modelKeys.begin(), modelKeys.end(), key);
            const auto at = first != modelKeys.end() && *first == key ? first + 1 : first;
            model.insert(model.begin() + (at - modelKeys.begin()), file[j]);
            modelKeys.insert(at, key);
        }
        for (int j = 0; j < sorted.GetSize(); ++j) {
            FUZZ_CHECK(sorted[j] == model[static_cast<std::size_t>(j)]);
            FUZZ_CHECK(EntryKey(lines[static_cast<int>(sorted[j])]) == names[j]);
        }
        // Every key is found, at the first of its equals (the slots hold the keys, checked above).
        std::vector<CfgKeySlot>& slots = keys.keys[static_cast<std::size_t>(s)];
        for (int j = 0; j < names.GetSize(); ++j) {
            const std::string key(keys.Key(slots[static_cast<std::size_t>(j)]));
            int pos = -1;
            FUZZ_CHECK(FindCfgText(key, names, slots, keys, order, pos, false, false) == 1);
            FUZZ_CHECK(pos >= 0 && pos <= j && keys.Key(slots[static_cast<std::size_t>(pos)]) == key);
            FUZZ_CHECK(pos == 0 || keys.Key(slots[static_cast<std::size_t>(pos - 1)]) != key);
        }
    }

    // Inserts into the first section's keys, as the store makes them: found where the search says.
    if (n > 0 && !inserts.empty()) {
        CStringArray& names = *keyLists[0];
        std::vector<CfgKeySlot>& slots = keys.keys[0];
        CStringArray texts;
        MakeLines(inserts, texts);
        for (int t = 0; t < texts.GetSize() && t < 8; ++t) {
            const std::string key = KeyOf(order, texts[t]);
            int pos = -1;
            const int found = FindCfgText(key, names, slots, keys, order, pos, true, t % 2 == 1);
            FUZZ_CHECK(pos >= 0 && pos <= names.GetSize());
            FUZZ_CHECK(found == 0 || KeyOf(order, names[pos]) == key);
            const int at = found ? pos + 1 : pos;
            names.InsertAt(at, texts[t]);
            slots.insert(slots.begin() + at, keys.Append(key, CfgTextPrint(texts[t])));
            // Sorted before, so sorted now when the new key sits between its neighbours.
            FUZZ_CHECK(slots.size() == static_cast<std::size_t>(names.GetSize()));
            const auto keyAt = [&](int i) { return keys.Key(slots[static_cast<std::size_t>(i)]); };
            FUZZ_CHECK(at == 0 || keyAt(at - 1) <= key);
            FUZZ_CHECK(at + 1 == names.GetSize() || key < keyAt(at + 1) || (found && key == keyAt(at + 1)));
            FUZZ_CHECK(FindCfgText(key, names, slots, keys, order, pos, false, true) == 1);
            FUZZ_CHECK(pos <= at && KeyOf(order, names[pos]) == key);
        }
        CheckSorted(order, keys, names, slots, false);
        // A list changed behind the index's back is keyed anew by the next search.
        names.RemoveAt(0);
        int pos = -1;
        FindCfgText(std::string(), names, slots, keys, order, pos, false, false);
        CheckSorted(order, keys, names, slots, false);
    }
    return 0;
}

/*
 * Loads, indexes, changes and searches the store. Load empties it, tries m_File as a registry key
 * and then as a file, and BuildIndex derives the index from the lines in m_Data. The section
 * names, their header positions, the three lists per section and the sort keys are parallel by
 * sorted position, while m_KeyIndex follows the file. AddSection, RemoveSectionAt and InsertKey
 * keep them so, and rely on a position that FindSection or FindKey has just given. Lookups go from
 * that position to the line, and on to the owned m_Central for what is missing.
 */
#include "config/CfgReader.h"

#include "config/CfgIndex.h"
#include "config/CfgLines.h"
#include "config/PathResolver.h"
#include "platform/SortKey.h"
#include "platform/SortedArray.h"
#include "platform/Text.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <memory>
#include <new>
#include <utility>

namespace vek {

VEK_IMPLEMENT_RUNTIME_CLASS(CCfgReader, CObject)

namespace {

// The store's order: sort keys of the system default locale, case ignored.
class SystemTextOrder final : public CfgTextOrder {
public:
    void SortKey(std::wstring_view text, std::string& key) override { MakeSortKey(text, key); }
    bool EqualsNoCase(std::wstring_view a, std::wstring_view b) override { return EqualsOrdinalNoCase(a, b); }
};

// The class adds no data of its own, so one object serves the index build and the searches of all
// stores.
SystemTextOrder g_Order;

// A string_view must not be built from a null pointer, so null becomes an empty text.
std::wstring_view View(const wchar_t* s) noexcept { return s != nullptr ? std::wstring_view(s) : std::wstring_view(); }

// pos clamped to the positions of v (less `fewer` at the end), as the arrays' InsertAt clamps it.
template <typename Vector>
std::ptrdiff_t ClampedPosition(const Vector& v, int pos, std::size_t fewer = 0) noexcept
{
    // For a list of 4, pos 7 gives 4, the end. After that insert the list has 5, and pos 7 with
    // fewer = 1 gives 4 again, the entry just put in. A negative pos is caught before the cast,
    // which would turn it into a huge number.
    const std::size_t size = v.size() >= fewer ? v.size() - fewer : 0;
    return pos < 0 ? 0 : static_cast<std::size_t>(pos) > size ? static_cast<std::ptrdiff_t>(size) : pos;
}

}  // namespace

// Without a path Load returns at once, which leaves an empty store that is not initialised.
CCfgReader::CCfgReader() : CCfgReader(nullptr, 0) {}

CCfgReader::CCfgReader(const wchar_t* path, int registryType)
    : m_FileType(TextFileType::Ansi),
      m_IsInit(0),
      m_ReadOnly(0),
      m_IsRegistry(registryType),
      m_HasChanged(0),
      m_IsSavedInDrawing(0),
      m_Timeout(kDefaultTimeout),
      m_Central(nullptr),
      m_IsLocked(0),
      m_HasVarPath(-1),
      // Without sort keys lookups compare texts directly; a constructor has no failure to report.
      m_SortKeys(new (std::nothrow) CfgSortKeys)
{
    // The registry type must be in m_IsRegistry by now, as Load takes it from there. The result is
    // dropped; m_IsInit keeps it.
    Load(path);
}

CCfgReader::~CCfgReader()
{
    // Saving has to come before Clear, which drops the lines, the changed mark and the m_Original
    // that Save compares with. An exception must not leave a destructor, or the process would end.
    if (m_HasChanged == 1) {
        try {
            Save();
        } catch (...) {
        }
    }
    Clear();
    // The central store deletes its own central store in turn, so each one in a chain must come
    // from new and have a single owner.
    delete m_Central;
    m_Central = nullptr;
}

int CCfgReader::Load(const wchar_t* path)
{
    try {
        if (path != nullptr && *path != L'\0')
            m_File = path;
        else if (m_File.empty())
            return 0;
        // Clear sets the type to 0, but the registry read below still needs the view bits asked
        // for.
        const int registryType = m_IsRegistry;
        Clear();
        m_IsRegistry = registryType;
        // A registry key read or indexed only in part is not loaded: the catch below empties the
        // store, and BuildIndex empties it itself and gives 0.
        if (AppendRegistryKey()) {
            // BuildIndex only hands m_IsInit back, so it has to be 1 beforehand for a good index
            // to count as loaded.
            m_IsInit = 1;
            // Marks the store as a registry one and keeps the view: 0 becomes 1, while 257 (0x101)
            // and 513 (0x201) stay as they are.
            m_IsRegistry = 1 | (registryType & (kView64 | kView32));
            if (BuildIndex() == 1)
                return 1;
            m_IsRegistry = registryType;  // as every failed load leaves it
            return 0;
        }
        // Reached only when m_File could not be opened as a registry key, so a key goes before a
        // file of the same name.
        return LoadFile();
    } catch (...) {
        const int registryType = m_IsRegistry;
        Clear();
        m_IsRegistry = registryType;
        return 0;
    }
}

int CCfgReader::Clear()
{
    m_Data.RemoveAll();
    m_KeyStrings.RemoveAll();
    m_KeySortedIndex.RemoveAll();
    m_KeyIndex.RemoveAll();
    m_VariablesSortedIndexArrays.RemoveAll();
    m_VariablesIndexArrays.RemoveAll();
    m_VariablesStringArrays.RemoveAll();
    // The object itself is kept for the next load; only its contents go.
    if (m_SortKeys)
        m_SortKeys->Clear();
    // Swapping with a temporary also frees the memory, which clear() would keep. Waiting lines are
    // dropped here, not settled into m_Data.
    std::vector<PendingLine>().swap(m_Pending);
    std::vector<std::uint32_t>().swap(m_SettleOrder);
    m_IsInit = 0;
    m_ReadOnly = 0;
    m_Timeout = kDefaultTimeout;
    m_IsRegistry = 0;
    m_HasChanged = 0;
    m_SaveError = 0;
    m_Original.clear();
    return m_IsInit;
}

bool CCfgReader::AddSection(std::wstring_view name, std::uint32_t line, int sortedPos)
{
    // The search that gave sortedPos left the keys parallel to the lists. Everything that
    // allocates comes first, so that a failure leaves every list as it was; each list then takes
    // its entry at sortedPos, clamped to its own length, in room already had.
    CfgSortKeys* keys = SortKeys();
    std::wstring text(name);
    // Until they are inserted the new lists belong to these pointers, which free them if a later
    // step throws.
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
        // This is the last step that can fail, so no later failure can leave a key in the arena
        // without a slot.
        slot = keys->Append(keys->scratch, CfgTextPrint(name));
    }
    m_KeyStrings.InsertAt(sortedPos, std::move(text));
    m_KeySortedIndex.InsertAt(sortedPos, line);
    // Appending keeps m_KeyIndex in file order only when line lies after every header already
    // there.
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

// Call it straight after AddSection, before any other section is added or removed: sortedPos and
// the last entry of m_KeyIndex must still mean that section.
void CCfgReader::RemoveSectionAt(int sortedPos, bool withSortKeys) noexcept
{
    // Each list gave its entry the position sortedPos clamped to its length before the insert:
    // clamped to the length after it less one, that is where the entry is.
    const auto last = [sortedPos](const auto& v) { return ClampedPosition(v, sortedPos, 1); };
    CfgSortKeys* keys = withSortKeys ? m_SortKeys.get() : nullptr;
    if (keys != nullptr) {
        const std::ptrdiff_t at = last(keys->sections);
        // The slot is read from the list, so its key is dropped before the entry is erased.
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
    // Only the number of sections is compared; a difference within one section's list is left to
    // the search that reaches it.
    if (m_SortKeys->keys.size() != n) {
        for (const auto& list : m_SortKeys->keys)
            for (const CfgKeySlot& slot : list)
                m_SortKeys->Drop(slot);
        try {
            m_SortKeys->keys.assign(n, std::vector<CfgKeySlot>());
        } catch (...) {
            // The lists may still hold slots that were dropped above, so everything is emptied.
            // The object stays, and the next call tries again.
            m_SortKeys->Clear();
            return nullptr;
        }
    }
    return m_SortKeys.get();
}

// Nonzero when name is found, with its sorted position in pos; otherwise pos is where AddSection
// can insert it. scratch is shared with FindKey, so the sort key in it lasts only until the next
// search.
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
    // A caller that may insert the key afterwards passes its own string, which InsertKey then
    // takes instead of computing the sort key again.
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
        // When the lengths differ, pos does not fit the slots, and an insert would pair names with
        // the wrong sort keys. The slots are then left alone.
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
        // Empty means that the search worked without sort keys or that the caller passed none on.
        if (sortKey.empty())
            MakeSortKey(key, sortKey);
        slot = keys->Append(sortKey, CfgTextPrint(key));
    }
    // Each list takes its entry at pos clamped to its own length, as the arrays' InsertAt does.
    names.insert(names.begin() + ClampedPosition(names, pos), std::move(name));
    sorted.insert(sorted.begin() + ClampedPosition(sorted, pos), line);
    // front is for a line placed right after the section's header: it precedes the section's other
    // lines, and GetSection reads this list as file order.
    if (front)
        order.insert(order.begin(), line);
    else
        order.push_back(line);
    if (slots != nullptr)
        slots->insert(slots->begin() + ClampedPosition(*slots, pos), slot);
}

int CCfgReader::BuildIndex()
{
    try {
        // The index is made from m_Data, so lines still waiting must be moved there first.
        Settle();
        // Taken before the headers are rewritten, so that Save sees such rewrites as a difference
        // from what was loaded.
        JoinLines(m_Data, m_Original);
        std::unique_ptr<CfgSortKeys> scratchKeys;
        CfgSortKeys* keys = m_SortKeys.get();
        // The build needs sort keys even when the store could not get any. These last for this
        // call only, and later lookups compare texts.
        if (keys == nullptr) {
            scratchKeys = std::make_unique<CfgSortKeys>();
            keys = scratchKeys.get();
        }
        keys->Clear();
        // The index is made from the lines alone, also when one was built before.
        m_KeyStrings.RemoveAll();
        m_KeySortedIndex.RemoveAll();
        m_KeyIndex.RemoveAll();
        m_VariablesSortedIndexArrays.RemoveAll();
        m_VariablesIndexArrays.RemoveAll();
        m_VariablesStringArrays.RemoveAll();
        // Fills the emptied lists and tells whether the lines were a simple list. The arena is
        // then compacted if its spare room exceeds a quarter of the live bytes plus 256: with 4000
        // live bytes, if more than 1256 are spare.
        const bool simpleList =
            BuildCfgIndex({m_Data, m_KeySortedIndex, m_KeyIndex, m_KeyStrings, m_VariablesSortedIndexArrays,
                           m_VariablesIndexArrays, m_VariablesStringArrays},
                          *keys, g_Order);
        // An arena made once holds its keys in file order, each section's side by side, with
        // little room to spare; only one that grew is rewritten.
        if (keys->ArenaRoom() - keys->LiveBytes() > keys->LiveBytes() / 4 + 256)
            keys->Compact();
        // The rewritten lines of a simple list become the text to compare with, so Save does not
        // take the rewriting for a change.
        if (simpleList)
            JoinLines(m_Data, m_Original);
    } catch (...) {
        // An index that could not be completed must not answer lookups half-built.
        const int registryType = m_IsRegistry;
        // This also sets m_IsInit to 0, which the return below then reports as the failure.
        Clear();
        m_IsRegistry = registryType;
    }
    return m_IsInit;
}

int CCfgReader::JoinLines(const CStringArray& lines, std::wstring& text)
{
    const std::ptrdiff_t n = JoinTextLines(lines.Items(), text);
    return n > static_cast<std::ptrdiff_t>(INT_MAX) ? -1 : static_cast<int>(n);
}

int CCfgReader::GetValue(std::wstring& out, const wchar_t* section, const wchar_t* key, const wchar_t* def)
{
    try {
        int i = 0;
        if (!FindSection(View(section), i)) {
            if (m_Central != nullptr)
                return m_Central->GetValue(out, section, key, def);
            out = def != nullptr ? def : L"";
            return 0;
        }
        // i stays valid for the rest of the call, as neither search adds or removes a section.
        int j = 0;
        if (!FindKey(i, View(key), j)) {
            if (m_Central != nullptr)
                return m_Central->GetValue(out, section, key, def);
            if (def == nullptr)
                return 0;
            out = def;
            return 1;
        }
        // The names and the line positions of a section share their order, so j from the one list
        // serves the other. LineAt also understands the positions of lines not yet settled.
        const std::wstring* line = LineAt((*m_VariablesSortedIndexArrays[i])[j]);
        if (line == nullptr)
            return 0;
        std::wstring_view k, v;
        if (!SplitEntry(*line, k, v))
            return 0;
        // Outside the folder list store values are handed out as they are, into out's own room.
        if (m_HasVarPath == 0) {
            out.assign(v);
            return 1;
        }
        // Taken for the folder list store, and once in any other store while m_HasVarPath is still
        // -1. The copy keeps out unchanged if resolving throws.
        std::wstring value(v);
        ResolveValuePath(value, 1);
        out = std::move(value);
        return 1;
    } catch (...) {
        return 0;
    }
}

int CCfgReader::GetSection(CStringArray& keys, CStringArray& values, const wchar_t* section, int central)
{
    try {
        int i = 0;
        if (!FindSection(View(section), i)) {
            if (central == 1 && m_Central != nullptr)
                return m_Central->GetSection(keys, values, section, central);
            return 0;
        }
        int result = 0;
        for (std::uint32_t p : *m_VariablesIndexArrays[i]) {
            const std::wstring* line = LineAt(p);
            // A position outside the lines, or a line without "=", costs only that entry; the
            // others are still given.
            if (line == nullptr)
                continue;
            std::wstring_view k, v;
            if (!SplitEntry(*line, k, v))
                continue;
            std::wstring name(k), value(v);
            ResolveValuePath(value, 1);
            // Both lists have room before either grows: they stay of one length whatever fails.
            ReserveOneMore(keys.Items());
            ReserveOneMore(values.Items());
            keys.Items().push_back(std::move(name));
            values.Items().push_back(std::move(value));
            result = 1;
        }
        // A key found in both stores is appended twice, with this store's value first.
        if (central == 1 && m_Central != nullptr && m_Central->GetSection(keys, values, section, central))
            result = 1;
        return result;
    } catch (...) {
        return 0;
    }
}

// Finds the header lines again by scanning all of m_Data, then answers n from the new list. It
// works on settled lines and does not check for a negative n; GetSectionName takes care of both.
int CCfgReader::RebuildKeyIndex(int n, std::wstring& out)
{
    m_KeyIndex.RemoveAll();
    for (int p = 0; p < m_Data.GetSize(); ++p) {
        const std::wstring& line = m_Data[p];
        if (!line.empty() && line[0] == L'[' && line.find(L']') != std::wstring::npos)
            m_KeyIndex.Add(static_cast<std::uint32_t>(p));
    }
    if (n >= m_KeyIndex.GetSize())
        return 0;
    const std::wstring& line = m_Data[static_cast<int>(m_KeyIndex[n])];
    // The closing bracket's position less one is the length of the name: 4 - 1 = 3 for "[Abc]".
    out = line.substr(1, line.find(L']') - 1);
    return 1;
}

int CCfgReader::GetSectionName(std::wstring& out, int n)
{
    try {
        Settle();
        if (n < 0)
            return 0;
        const int own = m_KeyStrings.GetSize();
        if (own == 0)
            return m_Central != nullptr ? m_Central->GetSectionName(out, n) : 0;
        if (n < own) {
            // The stored position is used only if it still names a header line. Callers can change
            // lines through Get_m_Data, and then the positions are built anew.
            if (n < m_KeyIndex.GetSize()) {
                const std::uint32_t p = m_KeyIndex[n];
                if (p < static_cast<std::uint32_t>(m_Data.GetSize())) {
                    const std::wstring& line = m_Data[static_cast<int>(p)];
                    const std::size_t close = line.find(L']');
                    if (!line.empty() && line[0] == L'[' && close != std::wstring::npos) {
                        out = line.substr(1, close - 1);
                        return 1;
                    }
                }
            }
            return RebuildKeyIndex(n, out);
        }
        if (m_Central == nullptr)
            return 0;
        int k = n - own;
        std::wstring name;
        // The central store is asked for one name after another until it has no more, and names
        // this store has too do not count. With own = 3, n = 3 gives k = 0 and so the first name
        // missing here.
        for (int c = 0; m_Central->GetSectionName(name, c); ++c) {
            int pos = 0;
            if (FindSection(name, pos))
                continue;
            if (k-- == 0) {
                out = std::move(name);
                return 1;
            }
        }
        out.clear();
        return 0;
    } catch (...) {
        return 0;
    }
}

int CCfgReader::SetCentral(CCfgReader* central) { return SetCentral(central, 1); }

int CCfgReader::SetCentral(CCfgReader* central, int destroyPrevious)
{
    // Setting the same store again must not delete it. With destroyPrevious other than 1 the
    // previous store passes to the caller, who has to delete it.
    if (destroyPrevious == 1 && m_Central != nullptr && m_Central != central)
        delete m_Central;
    m_Central = central;
    return 1;
}

void CCfgReader::ResolveValuePath(std::wstring& value, int form)
{
    if (m_HasVarPath == -1) {
        m_HasVarPath = 0;
        // The name after the last backslash decides, case ignored: "C:\Cfg\ORDNER.INI" counts,
        // while a bare "Ordner.ini" without a folder does not.
        const std::size_t slash = m_File.rfind(L'\\');
        if (slash != std::wstring::npos && EqualsOrdinalNoCase(std::wstring_view(m_File).substr(slash + 1), L"Ordner.ini"))
            m_HasVarPath = 1;
    }
    if (m_HasVarPath == 0)
        return;
    const PathResolver resolve = GetPathResolver();
    std::wstring portable, expanded;
    // value is only read during the call and takes one of the two results afterwards, so a
    // resolver that fails leaves it unchanged.
    if (resolve != nullptr && resolve(portable, expanded, value.c_str(), 0))
        value = form == 1 ? std::move(expanded) : std::move(portable);
}

int CCfgReader::GetPathWithoutVars(std::wstring& portable, std::wstring& expanded, const wchar_t* path, int tableChoice)
{
    try {
        if (path == nullptr || *path == L'\0') {
            expanded.clear();
            return 0;
        }
        // Other paths have nothing to expand and never reach the resolver, so portable stays
        // untouched for them.
        if (std::wcschr(path, L'%') != nullptr) {
            const PathResolver resolve = GetPathResolver();
            if (resolve != nullptr)
                return resolve(portable, expanded, path, tableChoice);
        }
        // Comparing the pointers detects a path that is expanded's own text, which needs no
        // copying.
        if (path != expanded.c_str())
            expanded = path;
        return 1;
    } catch (...) {
        return 0;
    }
}

void CCfgReader::Delete()
{
    // This leaves m_Central null, so the destructor does not delete the store a second time.
    SetCentral(nullptr, 1);
    Clear();
}

// The pointer is good only as long as text exists and is not changed.
const wchar_t* CCfgReader::Str(const std::wstring& text) noexcept { return text.empty() ? nullptr : text.c_str(); }

int CCfgReader::GetSortedKeyArray(CStringArray*& keys)
{
    if (m_IsInit == 0)
        return 0;
    // The caller can rename sections through the pointer at any later time, so the flag is set for
    // good and not just for the next search.
    if (m_SortKeys)
        m_SortKeys->verifySections = true;
    // This is the store's own list, not a copy. Its order must stay as it is, because the other
    // section lists are matched to it by position.
    keys = &m_KeyStrings;
    return 1;
}

int CCfgReader::SetReadOnly(int value) noexcept { return std::exchange(m_ReadOnly, value); }
// A type set here takes effect at the next Load, which carries it over its own Clear.
int CCfgReader::SetRegistryType(int value) noexcept { return std::exchange(m_IsRegistry, value); }
int CCfgReader::SetTimeout(int value) noexcept { return std::exchange(m_Timeout, value); }

}  // namespace vek

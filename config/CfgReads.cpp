// The store's reads: values, sections and section names, with the central store's fallback,
// and the path variables in values.
#include "config/CfgReader.h"

#include "base/NoThrow.h"
#include "config/CfgLines.h"
#include "config/PathResolver.h"
#include "platform/Path.h"
#include "platform/SortedArray.h"
#include "platform/Text.h"

#include <cwchar>
#include <utility>

namespace vek {

namespace {

// Answers reads of values, whole sections and section names from the store's index lists and the
// line texts they point to. A lookup finds the section, then the key, then the stored line
// position, and splits that line afresh, so values come from the lines themselves. What this store
// lacks is asked of the central store through the same methods, which makes the fallback run down
// the whole chain. Values pass through path variable expansion, which takes effect in one
// particular store only.
std::wstring_view View(const wchar_t* s) noexcept { return s != nullptr ? std::wstring_view(s) : std::wstring_view(); }

}  // namespace

int CCfgReader::GetValue(std::wstring& out, const wchar_t* section, const wchar_t* key, const wchar_t* def)
{
    return NoThrow(0, [&] {
        int i = 0;
        if (!FindSection(View(section), i)) {
            // The default travels along, so the last store of the chain decides what a missing
            // entry gives.
            if (m_Central != nullptr)
                return m_Central->GetValue(out, section, key, def);
            out = def != nullptr ? def : L"";
            return 0;
        }
        int j = 0;
        if (!FindKey(i, View(key), j)) {
            if (m_Central != nullptr)
                return m_Central->GetValue(out, section, key, def);
            if (def == nullptr)
                return 0;
            out = def;
            return 1;
        }
        // The position may still name a line waiting to be inserted; LineAt resolves both kinds,
        // so a read need not settle first.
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
        // Also reached while m_HasVarPath is still -1: the call below decides it, and later reads
        // of an ordinary store take the short way above. Working on a copy keeps out untouched if
        // resolving throws.
        std::wstring value(v);
        ResolveValuePath(value, 1);
        out = std::move(value);
        return 1;
    });
}

int CCfgReader::GetSection(CStringArray& keys, CStringArray& values, const wchar_t* section, int central)
{
    return NoThrow(0, [&] {
        int i = 0;
        if (!FindSection(View(section), i)) {
            if (central == 1 && m_Central != nullptr)
                return m_Central->GetSection(keys, values, section, central);
            return 0;
        }
        int result = 0;
        // This list is in file order; the sorted one GetValue uses would give the entries by key.
        for (std::uint32_t p : *m_VariablesIndexArrays[i]) {
            const std::wstring* line = LineAt(p);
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
        // The central entries follow this store's own, so for a repeated key the first match is
        // the nearer store's.
        if (central == 1 && m_Central != nullptr && m_Central->GetSection(keys, values, section, central))
            result = 1;
        return result;
    });
}

// Scans the settled lines for headers and refills m_KeyIndex; n must not be negative. With the
// lines "[A]", "x=1", "[B]" the index becomes 0, 2 and n = 1 gives "B".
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
    out = line.substr(1, line.find(L']') - 1);
    return 1;
}

int CCfgReader::GetSectionName(std::wstring& out, int n)
{
    return NoThrow(0, [&] {
        // The positions below index m_Data directly, which works only once no line is pending.
        Settle();
        if (n < 0)
            return 0;
        const int own = m_KeyStrings.GetSize();
        if (own == 0)
            return m_Central != nullptr ? m_Central->GetSectionName(out, n) : 0;
        if (n < own) {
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
        // Counts only central sections this store lacks. With own sections A, B and central ones
        // B, C, D, n = 3 gives k = 1: B is skipped, C lowers k to 0, D is returned.
        int k = n - own;
        std::wstring name;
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
    });
}

void CCfgReader::ResolveValuePath(std::wstring& value, int form)
{
    // Decided once: a later change of m_File has no effect here unless m_HasVarPath is set back to
    // -1.
    if (m_HasVarPath == -1) {
        m_HasVarPath = 0;
        if (HasPathSeparator(m_File) && EqualsOrdinalNoCase(PathFileName(m_File), L"Ordner.ini"))
            m_HasVarPath = 1;
    }
    if (m_HasVarPath == 0)
        return;
    const PathResolver resolve = GetPathResolver();
    std::wstring portable, expanded;
    if (resolve != nullptr && resolve(portable, expanded, value.c_str(), 0))
        value = form == 1 ? std::move(expanded) : std::move(portable);
}

int CCfgReader::GetPathWithoutVars(std::wstring& portable, std::wstring& expanded, const wchar_t* path, int tableChoice)
{
    return NoThrow(0, [&] {
        if (path == nullptr || *path == L'\0') {
            expanded.clear();
            return 0;
        }
        // Without a resolver a path with "%" falls through and is copied unexpanded.
        if (std::wcschr(path, L'%') != nullptr) {
            const PathResolver resolve = GetPathResolver();
            if (resolve != nullptr)
                return resolve(portable, expanded, path, tableChoice);
        }
        // A caller may pass expanded's own buffer as path; the text is then already in place.
        if (path != expanded.c_str())
            expanded = path;
        return 1;
    });
}

}  // namespace vek

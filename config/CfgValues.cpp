// Writing values, typed values and the line positions they move.
#include "config/CfgReader.h"

#include "config/CfgLines.h"
#include "platform/Registry.h"

namespace vek {

namespace {

constexpr wchar_t kNullValue[] = L"_Null";

std::wstring_view View(const wchar_t* s) noexcept { return s != nullptr ? std::wstring_view(s) : std::wstring_view(); }

bool HasLineBreak(std::wstring_view s) noexcept { return s.find_first_of(L"\r\n") != std::wstring_view::npos; }

// Whether a file would read these back as the same entry of the same section: no line breaks,
// no "]" in the section, and a key that holds no "=", does not open a header and is not trimmed.
bool KeepsFileShape(std::wstring_view section, std::wstring_view key, std::wstring_view value, bool comment) noexcept
{
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || section.find(L']') != std::wstring_view::npos)
        return false;
    if (comment)
        return true;
    return key.find(L'=') == std::wstring_view::npos && key.front() != L'[' && TrimLine(key).size() == key.size();
}

}  // namespace

int CCfgReader::GetIntValue(int& out, const wchar_t* section, const wchar_t* key, int def, int flagMode)
{
    try {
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
    } catch (...) {
        out = def;
        return 0;
    }
}

int CCfgReader::SetIntValue(const wchar_t* section, const wchar_t* key, int value, int flagMode)
{
    try {
        if (flagMode == 1)
            return SetValue(section, key, value != 0 ? L"True" : L"False");
        return SetValue(section, key, std::to_wstring(value).c_str());
    } catch (...) {
        return 0;
    }
}

// Updates "key=..." of a comment key in place: 1 when the section holds such a line, -1 when not.
int CCfgReader::SetCommentValue(std::wstring_view section, std::wstring_view key, std::wstring_view value)
{
    const std::wstring header = L"[" + std::wstring(section) + L"]";
    const int lines = m_Data.GetSize();
    int p = 0;
    while (p < lines && !EqualsOrdinalNoCase(m_Data[p], header))
        ++p;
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
    try {
        if (section == nullptr || *section == L'\0' || key == nullptr || *key == L'\0')
            return 0;
        std::wstring v(View(value));
        const std::wstring_view k(key);
        const bool comment = k.starts_with(L";;") || k.starts_with(L"//");
        // A file store refuses what would change the shape of its file; registry data may hold
        // anything.
        HKEY root = nullptr;
        std::wstring subkey;
        if (SplitRegistryPath(m_File.c_str(), root, subkey) != 1 && !KeepsFileShape(section, k, v, comment))
            return 0;
        if (comment) {
            if (SetCommentValue(section, k, v) == 1)
                return 1;
        }
        if (m_HasVarPath != 0)
            ResolveValuePath(v, 0);
        std::wstring current;
        if (GetValue(current, section, key) == 1 && current == v)
            return 1;
        const int p = AddEntry(section, key);
        if (p < 0 || p >= m_Data.GetSize())
            return 0;
        std::wstring& line = m_Data[p];
        const std::size_t eq = line.find(L'=');
        if (eq == std::wstring::npos)
            return 0;
        line.resize(eq + 1);
        line += v;
        m_HasChanged = 1;
        return 1;
    } catch (...) {
        return 0;
    }
}

int CCfgReader::AddEntry(const wchar_t* section, const wchar_t* key)
{
    try {
        const std::wstring_view s = View(section);
        const std::wstring_view k = View(key);
        if (s.empty() || k.empty())
            return -1;
        int i = 0;
        if (FindSection(s, i)) {
            int j = 0;
            std::string sortKey;
            if (FindKey(i, k, j, &sortKey))
                return static_cast<int>((*m_VariablesSortedIndexArrays[i])[j]);
            m_HasChanged = 1;
            const std::uint32_t p = m_KeySortedIndex[i] + 1;
            if (p > static_cast<std::uint32_t>(m_Data.GetSize()))
                return -1;
            ShiftLineIndices(p, 1);
            m_Data.InsertAt(static_cast<int>(p), std::wstring(k) + L"=");
            InsertKey(i, j, k, p, true, std::move(sortKey));
            return static_cast<int>(p);
        }
        m_HasChanged = 1;
        if (!m_Data.IsEmpty() && !m_Data[m_Data.GetSize() - 1].empty())
            m_Data.Add(std::wstring());
        const auto n = static_cast<std::uint32_t>(m_Data.GetSize());
        m_Data.Add(L"[" + std::wstring(s) + L"]");
        AddSection(s, n, i);
        m_Data.Add(std::wstring(k) + L"=");
        InsertKey(i, 0, k, n + 1, false);
        return static_cast<int>(n + 1);
    } catch (...) {
        return -1;
    }
}

void CCfgReader::ShiftLineIndices(std::uint32_t first, int amount)
{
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

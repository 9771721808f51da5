#include "config/CfgReader.h"

#include "config/CfgLines.h"
#include "platform/SortedArray.h"

#include <climits>
#include <memory>
#include <utility>

namespace vek {

VEK_IMPLEMENT_RUNTIME_CLASS(CCfgReader, CObject)

namespace {

bool IsCommentStart(wchar_t c) noexcept { return c == L';' || c == L'/' || c == L':'; }

std::wstring_view View(const wchar_t* s) noexcept { return s != nullptr ? std::wstring_view(s) : std::wstring_view(); }

}  // namespace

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
      m_HasVarPath(-1)
{
    Load(path);
}

CCfgReader::~CCfgReader()
{
    Clear();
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
        const int registryType = m_IsRegistry;
        Clear();
        m_IsRegistry = registryType;
        if (LoadRegistry()) {
            m_IsInit = 1;
            m_IsRegistry = 1 | (registryType & kView64);
            BuildIndex();
            return 1;
        }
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
    m_IsInit = 0;
    m_ReadOnly = 0;
    m_Timeout = kDefaultTimeout;
    m_IsRegistry = 0;
    m_HasChanged = 0;
    m_Original.clear();
    return m_IsInit;
}

void CCfgReader::AddSection(std::wstring_view name, std::uint32_t line, int sortedPos)
{
    m_KeyStrings.InsertAt(sortedPos, std::wstring(name));
    m_KeySortedIndex.InsertAt(sortedPos, line);
    m_KeyIndex.Add(line);
    m_VariablesSortedIndexArrays.InsertAt(sortedPos, std::make_unique<CDWordArray>());
    m_VariablesIndexArrays.InsertAt(sortedPos, std::make_unique<CDWordArray>());
    m_VariablesStringArrays.InsertAt(sortedPos, std::make_unique<CStringArray>());
}

int CCfgReader::BuildIndex()
{
    try {
        JoinLines(m_Data, m_Original);

        // The current section's three arrays; their addresses stay put while sections are added.
        CStringArray* keys = nullptr;
        CDWordArray* sortedLines = nullptr;
        CDWordArray* fileLines = nullptr;
        bool simpleList = false;
        int counter = 0;

        const int count = m_Data.GetSize();
        for (int p = 0; p < count; ++p) {
            ++counter;
            std::wstring& line = m_Data[p];
            if (line.empty())
                continue;

            if (line[0] == L'[') {
                const std::size_t close = line.find(L']');
                const std::wstring_view inner = std::wstring_view(line).substr(
                    1, close == std::wstring::npos ? std::wstring::npos : close - 1);
                const std::wstring name(TrimLine(inner));
                if (close == std::wstring::npos)
                    line = L"[" + name + L"]";
                else if (name.size() < inner.size())
                    line = L"[" + name + line.substr(close);
                int pos = 0;
                if (!FindSortedStringForInsert(name, m_KeyStrings, pos))
                    AddSection(name, static_cast<std::uint32_t>(p), pos);
                // A repeated header continues the section of that name.
                keys = m_VariablesStringArrays[pos].get();
                sortedLines = m_VariablesSortedIndexArrays[pos].get();
                fileLines = m_VariablesIndexArrays[pos].get();
                counter = 0;
                continue;
            }
            if (IsCommentStart(line[0]))
                continue;

            std::wstring_view key, value;
            std::wstring listKey;
            if (!SplitEntry(line, key, value)) {
                if (!simpleList)
                    continue;
                listKey = MakeListKey(counter);
                line = listKey + L"=" + line;
                key = listKey;
            }
            if (!simpleList && EqualsOrdinalNoCase(key, L"SimpleList") &&
                (EqualsOrdinalNoCase(value, L"True") || value == L"1")) {
                line = std::wstring(key) + L"=0";
                key = std::wstring_view(line).substr(0, line.size() - 2);
                simpleList = true;
                counter = 0;
            }
            if (keys != nullptr && !key.empty()) {
                int pos = 0;
                if (FindSortedStringForInsert(key, *keys, pos))
                    ++pos;
                keys->InsertAt(pos, std::wstring(key));
                sortedLines->InsertAt(pos, static_cast<std::uint32_t>(p));
                fileLines->Add(static_cast<std::uint32_t>(p));
            }
        }
        if (simpleList)
            JoinLines(m_Data, m_Original);
    } catch (...) {
        // An index that could not be completed must not answer lookups half-built.
        const int registryType = m_IsRegistry;
        Clear();
        m_IsRegistry = registryType;
    }
    return m_IsInit;
}

int CCfgReader::JoinLines(const CStringArray& lines, std::wstring& text)
{
    try {
        const int n = lines.GetSize();
        int first = 0;
        while (first < n && lines[first].empty())
            ++first;
        int last = n - 1;
        while (last >= first && lines[last].empty())
            --last;
        std::size_t length = 0;
        for (int i = first; i <= last; ++i) {
            if (lines[i].empty() && lines[i - 1].empty())
                continue;
            length += lines[i].size() + 2;
        }
        if (length == 0 || length > static_cast<std::size_t>(INT_MAX))
            return 0;
        std::wstring out;
        out.reserve(length);
        for (int i = first; i <= last; ++i) {
            if (lines[i].empty() && lines[i - 1].empty())
                continue;
            out += lines[i];
            out += L"\r\n";
        }
        text = std::move(out);
        return static_cast<int>(length);
    } catch (...) {
        return 0;
    }
}

int CCfgReader::GetValue(std::wstring& out, const wchar_t* section, const wchar_t* key, const wchar_t* def)
{
    try {
        int i = 0;
        if (!FindSortedString(View(section), m_KeyStrings, i)) {
            if (m_Central != nullptr)
                return m_Central->GetValue(out, section, key, def);
            out = def != nullptr ? def : L"";
            return 0;
        }
        int j = 0;
        if (!FindSortedString(View(key), *m_VariablesStringArrays[i], j)) {
            if (m_Central != nullptr)
                return m_Central->GetValue(out, section, key, def);
            if (def == nullptr)
                return 0;
            out = def;
            return 1;
        }
        const std::uint32_t p = (*m_VariablesSortedIndexArrays[i])[j];
        if (p >= static_cast<std::uint32_t>(m_Data.GetSize()))
            return 0;
        std::wstring_view k, v;
        if (!SplitEntry(m_Data[static_cast<int>(p)], k, v))
            return 0;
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
        if (!FindSortedString(View(section), m_KeyStrings, i)) {
            if (central == 1 && m_Central != nullptr)
                return m_Central->GetSection(keys, values, section, central);
            return 0;
        }
        int result = 0;
        for (std::uint32_t p : *m_VariablesIndexArrays[i]) {
            if (p >= static_cast<std::uint32_t>(m_Data.GetSize()))
                continue;
            std::wstring_view k, v;
            if (!SplitEntry(m_Data[static_cast<int>(p)], k, v))
                continue;
            std::wstring value(v);
            ResolveValuePath(value, 1);
            keys.Add(std::wstring(k));
            values.Add(std::move(value));
            result = 1;
        }
        if (central == 1 && m_Central != nullptr && m_Central->GetSection(keys, values, section, central))
            result = 1;
        return result;
    } catch (...) {
        return 0;
    }
}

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
    try {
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
        int k = n - own;
        std::wstring name;
        for (int c = 0; m_Central->GetSectionName(name, c); ++c) {
            int pos = 0;
            if (FindSortedString(name, m_KeyStrings, pos))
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

int CCfgReader::LoadFile()
{
    // Without a folder in the path there is no file to read.
    if (m_File.empty() || m_File.find(L'\\') == std::wstring::npos) {
        m_IsInit = 0;
        return 0;
    }
    if (!FileExists(m_File.c_str())) {
        m_IsInit = 1;
        return 1;
    }
    // Reading and decoding configuration files is not available in this build: an existing file
    // leaves the store not initialised rather than pretending it was empty.
    m_IsInit = 0;
    return 0;
}

int CCfgReader::SetCentral(CCfgReader* central) { return SetCentral(central, 1); }

int CCfgReader::SetCentral(CCfgReader* central, int destroyPrevious)
{
    if (destroyPrevious == 1 && m_Central != nullptr && m_Central != central)
        delete m_Central;
    m_Central = central;
    return 1;
}

void CCfgReader::ResolveValuePath(std::wstring& value, int form)
{
    (void)value;
    (void)form;
    if (m_HasVarPath == -1) {
        m_HasVarPath = 0;
        const std::size_t slash = m_File.rfind(L'\\');
        if (slash != std::wstring::npos && EqualsOrdinalNoCase(std::wstring_view(m_File).substr(slash + 1), L"Ordner.ini"))
            m_HasVarPath = 1;
    }
    // Path variables of the folder list store are expanded once the variable tables exist; until
    // then its values pass unchanged.
}

void CCfgReader::Delete()
{
    SetCentral(nullptr, 1);
    Clear();
}

const wchar_t* CCfgReader::Str(const std::wstring& text) noexcept { return text.empty() ? nullptr : text.c_str(); }

int CCfgReader::GetSortedKeyArray(CStringArray*& keys)
{
    if (m_IsInit == 0)
        return 0;
    keys = &m_KeyStrings;
    return 1;
}

int CCfgReader::SetReadOnly(int value) noexcept { return std::exchange(m_ReadOnly, value); }
int CCfgReader::SetRegistryType(int value) noexcept { return std::exchange(m_IsRegistry, value); }
int CCfgReader::SetTimeout(int value) noexcept { return std::exchange(m_Timeout, value); }

}  // namespace vek

// Registry storage of CCfgReader: a key with all its subkeys as sections, value types recorded.
#include "config/CfgReader.h"

#include "base/NoThrow.h"
#include "config/CfgChanges.h"
#include "config/CfgIndex.h"
#include "config/CfgLines.h"
#include "config/CfgText.h"
#include "platform/Handle.h"
#include "platform/Registry.h"
#include "platform/SortedArray.h"
#include "platform/Text.h"

#include <algorithm>
#include <cinttypes>
#include <new>
#include <vector>

namespace vek {

// Enumeration buffers, carried through one walk so that a grown capacity stays grown.
struct RegReadBuffers {
    static constexpr DWORD kInitialChars = 0x4000;
    std::vector<wchar_t> name = std::vector<wchar_t>(kInitialChars);
    std::vector<BYTE> data = std::vector<BYTE>(kInitialChars);
};

namespace {

// Section names are relative key paths held to this many characters, terminator included.
constexpr std::size_t kSectionChars = 260;
constexpr std::size_t kMaxNameChars = kRegMaxValueChars;
constexpr std::size_t kMaxDataBytes = kRegMaxValueChars * sizeof(wchar_t);

constexpr wchar_t kRootSection[] = L"\\";
constexpr wchar_t kTypeSeparator[] = L"\\::";
constexpr wchar_t kDefaultValueName[] = L"RegDefaultValue";

// The view a registry type asks for.
RegView ViewOf(int registryType) noexcept
{
    if (registryType & CCfgReader::kView64)
        return RegView::Bits64;
    return (registryType & CCfgReader::kView32) ? RegView::Bits32 : RegView::Process;
}

std::wstring TypeText(std::wstring_view section, std::wstring_view name)
{
    std::wstring text;
    text.reserve(section.size() + 3 + name.size());
    text.append(section).append(kTypeSeparator).append(name);
    return text;
}

void AppendLine(CStringArray& lines, std::wstring_view name, std::wstring_view value)
{
    std::wstring line;
    line.reserve(name.size() + 1 + value.size());
    line.append(name).append(L"=").append(value);
    const std::wstring_view trimmed = TrimLine(line);
    if (trimmed.size() == line.size())
        lines.Add(std::move(line));
    else
        lines.Add(std::wstring(trimmed));
}

// The members of multi-string data, read up to (not including) its final terminating zero.
std::vector<std::wstring_view> MultiStringMembers(const wchar_t* chars, std::size_t count)
{
    if (count != 0 && chars[count - 1] == L'\0')
        --count;
    std::vector<std::wstring_view> members;
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (chars[i] == L'\0') {
            members.emplace_back(chars + start, i - start);
            start = i + 1;
        }
    }
    if (start < count)
        members.emplace_back(chars + start, count - start);
    return members;
}

bool IsStringType(DWORD type) noexcept { return type == REG_SZ || type == REG_EXPAND_SZ; }

// Whether an entry line keeps a value name as it is: no "=" or line break in it, no outer blanks,
// and nothing that reads as a comment or a header. A value of another name is left out of the
// store (and so never written).
bool KeepsValueName(std::wstring_view name) noexcept
{
    if (name.empty() || name.find_first_of(L"=\r\n") != std::wstring_view::npos || TrimLine(name).size() != name.size())
        return false;
    const wchar_t c = name.front();
    return c != L';' && c != L':' && c != L'/' && c != L'[';
}

// Whether a header line keeps a subkey's name as it is: no "]" or line break, no outer blanks.
bool KeepsSubkeyName(std::wstring_view name) noexcept
{
    return !name.empty() && name.find_first_of(L"]\r\n") == std::wstring_view::npos &&
           TrimLine(name).size() == name.size();
}

// The entry's name when it is a member line of a multi-string ("name_ArMember_<n>"), else empty.
std::wstring_view MultiStringOwner(std::wstring_view key) noexcept
{
    static constexpr std::wstring_view kMember = L"_ArMember_";
    const std::size_t at = key.rfind(kMember);
    if (at == std::wstring_view::npos || at == 0 || at + kMember.size() == key.size())
        return {};
    for (wchar_t c : key.substr(at + kMember.size()))
        if (c < L'0' || c > L'9')
            return {};
    return key.substr(0, at);
}

// The header line of a key's section, after an empty line when lines come before it.
void AddSectionHeader(CStringArray& lines, const std::wstring& section)
{
    if (!lines.IsEmpty())
        lines.Add(std::wstring());
    lines.Add(L"[" + section + L"]");
}

// Sizes the buffers for this key up front, so that each value takes a single read.
void FitBuffers(HKEY key, RegReadBuffers& buffers)
{
    DWORD maxSubkeyChars = 0, maxNameChars = 0, maxDataBytes = 0;
    if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &maxSubkeyChars, nullptr, nullptr, &maxNameChars,
                           &maxDataBytes, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    const std::size_t nameNeed = std::max<std::size_t>(maxNameChars, maxSubkeyChars) + 1;
    if (nameNeed > buffers.name.size() && nameNeed <= kMaxNameChars)
        buffers.name.resize(nameNeed);
    if (maxDataBytes > buffers.data.size() && maxDataBytes <= kMaxDataBytes)
        buffers.data.resize(maxDataBytes);
}

// One value of the listing at index into the buffers, which grow for it; index then names the
// next one. false at the end of the listing (and when it fails).
bool NextValue(HKEY key, DWORD& index, RegReadBuffers& buffers, DWORD& nameChars, DWORD& dataBytes, DWORD& type)
{
    for (;;) {
        nameChars = static_cast<DWORD>(buffers.name.size());
        dataBytes = static_cast<DWORD>(buffers.data.size());
        type = REG_NONE;
        const LONG rc = ::RegEnumValueW(key, index, buffers.name.data(), &nameChars, nullptr, &type,
                                        buffers.data.data(), &dataBytes);
        if (rc == ERROR_MORE_DATA) {
            const std::size_t nameCap = buffers.name.size() * 2;
            const std::size_t dataCap = std::max<std::size_t>(buffers.data.size() * 2, dataBytes);
            if (nameCap > kMaxNameChars || dataCap > kMaxDataBytes) {
                ++index;  // beyond what the store keeps: this value is left out
                continue;
            }
            buffers.name.resize(nameCap);
            buffers.data.resize(dataCap);
            continue;
        }
        if (rc != ERROR_SUCCESS)
            return false;
        ++index;
        return true;
    }
}

// The name a value's lines take: its own, or RegDefaultValue for the default value. Empty for a
// value the store leaves out: a name the lines would not give back or would take for the default
// value's, and a default value without data.
std::wstring_view LineName(std::wstring_view name, DWORD type, const BYTE* data, DWORD dataBytes)
{
    // A value that is really named like the default value's entry would be taken for it.
    if (!name.empty())
        return KeepsValueName(name) && !EqualsOrdinalNoCase(name, kDefaultValueName) ? name : std::wstring_view();
    const bool emptyData = dataBytes == 0 || (IsStringType(type) && RegBytesToString(data, dataBytes).empty());
    return emptyData ? std::wstring_view() : std::wstring_view(kDefaultValueName);
}

// Appends the lines of one value; false (nothing appended) for a type the store does not keep.
bool AppendValueLines(CStringArray& lines, std::wstring_view name, DWORD type, const BYTE* data, DWORD dataBytes)
{
    switch (type) {
    case REG_MULTI_SZ: {
        const auto members = MultiStringMembers(reinterpret_cast<const wchar_t*>(data), dataBytes / sizeof(wchar_t));
        for (std::size_t m = 0; m < members.size(); ++m) {
            if (m == 0) {
                AppendLine(lines, name, members[m]);
            } else {
                std::wstring memberName(name);
                memberName += L"_ArMember_";
                memberName += std::to_wstring(m);
                AppendLine(lines, memberName, members[m]);
            }
        }
        return true;
    }
    default: {
        std::wstring text;
        if (!RegValueText(type, data, dataBytes, text))
            return false;
        AppendLine(lines, name, text);
        return true;
    }
    }
}

// Appends the lines of every value of key the store keeps and records their types; 1 when one was kept.
int ReadKeyValues(CCfgReader& store, HKEY key, const std::wstring& section, CStringArray& lines,
                  RegReadBuffers& buffers)
{
    int result = 0;
    DWORD nameChars = 0, dataBytes = 0, type = REG_NONE;
    for (DWORD index = 0; NextValue(key, index, buffers, nameChars, dataBytes, type);) {
        const BYTE* data = buffers.data.data();
        const std::wstring_view name = LineName(std::wstring_view(buffers.name.data(), nameChars), type, data, dataBytes);
        if (name.empty() || !AppendValueLines(lines, name, type, data, dataBytes))
            continue;  // not kept, no type recorded
        const std::wstring nameText(name);
        // A value whose type was not recorded would be written back as a string.
        if (!store.SetValueType(section.c_str(), nameText.c_str(), type))
            throw std::bad_alloc();
        result = 1;
    }
    return result;
}

// Calls read(name) for each subkey of key the store keeps, path extended by its name meanwhile.
template <typename Read>
void ForEachKeptSubkey(HKEY key, std::wstring& path, Read&& read)
{
    ForEachSubkey(key, [&](std::wstring_view name) {
        const std::size_t keep = path.size();
        const std::size_t grown = keep + (keep != 0 ? 1 : 0) + name.size();
        // A relative path that does not fit the section name buffer is skipped with its subtree.
        if (grown >= kSectionChars)
            return;
        const std::wstring childName(name);
        // A name the header line would not give back is left out with its subtree.
        if (!KeepsSubkeyName(childName))
            return;
        if (keep != 0)
            path += L'\\';
        path += childName;
        read(childName);
        path.resize(keep);
    });
}

}  // namespace

int CCfgReader::AppendRegistryKey()
{
    HKEY root = nullptr;
    std::wstring subkey;
    if (!SplitRegistryPath(m_File.c_str(), root, subkey) || subkey.empty())
        return 0;
    CRegKey key(OpenRegKey(root, subkey.c_str(), ViewOf(m_IsRegistry)));
    if (!key)
        return NoteFailure(StoreStep::Open, static_cast<unsigned long>(key.Error()));
    std::wstring path;
    path.reserve(kSectionChars);
    RegReadBuffers buffers;
    ReadOpenKey(key.Get(), path, m_Data, buffers);
    return 1;
}

int CCfgReader::LoadRegistry()
{
    // A read that failed part way is no key read.
    return NoThrow(0, [&] { return AppendRegistryKey(); });
}

int CCfgReader::ReadRegistryKey(HKEY key, std::wstring& path, CStringArray& lines)
{
    return NoThrow(0, [&] {
        RegReadBuffers buffers;
        if (path.empty())
            return ReadOpenKey(key, path, lines, buffers);
        CRegKey sub(OpenRegKey(key, path.c_str(), ViewOf(m_IsRegistry)));
        if (!sub)
            return 0;
        return ReadOpenKey(sub.Get(), path, lines, buffers);
    });
}

int CCfgReader::ReadOpenKey(HKEY key, std::wstring& path, CStringArray& lines, RegReadBuffers& buffers)
{
    const std::wstring section = path.empty() ? std::wstring(kRootSection) : path;
    AddSectionHeader(lines, section);
    FitBuffers(key, buffers);
    int result = ReadKeyValues(*this, key, section, lines, buffers);
    ForEachKeptSubkey(key, path, [&](const std::wstring& childName) {
        CRegKey child(OpenRegKey(key, childName.c_str(), ViewOf(m_IsRegistry)));
        if (child && ReadOpenKey(child.Get(), path, lines, buffers))
            result = 1;
    });
    return result;
}

int CCfgReader::SetValueType(const wchar_t* section, const wchar_t* name, std::uint32_t type)
{
    return NoThrow(0, [&] {
        if (section == nullptr || name == nullptr)
            return 0;
        const std::wstring text = TypeText(section, name);
        int pos = 0;
        if (FindSortedStringForInsert(text, m_TypesIndex, pos) && pos < m_Types.GetSize()) {
            m_Types[pos] = type;
            return 1;
        }
        // Both lists have room before either grows: a failure cannot shift the types against the names.
        std::wstring entry(text);
        ReserveOneMore(m_TypesIndex.Items());
        ReserveOneMore(m_Types.Items());
        m_TypesIndex.InsertAt(pos, std::move(entry));
        m_Types.InsertAt(pos, type);
        return 1;
    });
}

std::uint32_t CCfgReader::GetValueType(const wchar_t* section, const wchar_t* name)
{
    return NoThrow(std::uint32_t{REG_SZ}, [&]() -> std::uint32_t {
        if (section == nullptr || name == nullptr)
            return REG_SZ;
        int pos = 0;
        if (FindSortedString(TypeText(section, name), m_TypesIndex, pos) && pos < m_Types.GetSize())
            return m_Types[pos];
        return REG_SZ;
    });
}

}  // namespace vek

namespace vek {

std::vector<BYTE> CCfgReader::HexToBytes(std::wstring_view hex)
{
    return NoThrow(std::vector<BYTE>(), [&] {
        std::vector<BYTE> bytes;
        if (hex.empty() || hex.size() % 2 != 0)
            return bytes;
        // A character that is no hexadecimal digit counts as 0.
        const auto digit = [](wchar_t c) { return std::max(HexDigit(c), 0); };
        bytes.reserve(hex.size() / 2);
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            if (hex[i] == L'\0' || hex[i + 1] == L'\0')
                bytes.push_back(0);
            else
                bytes.push_back(static_cast<BYTE>(digit(hex[i]) * 16 + digit(hex[i + 1])));
        }
        return bytes;
    });
}

int CCfgReader::SaveRegistry()
{
    return NoThrow(0, [&] {
        HKEY root = nullptr;
        std::wstring subkey;
        if (!SplitRegistryPath(m_File.c_str(), root, subkey))
            return 0;
        m_LastFailure = StoreFailure();
        const CRegKey key = CreateRegKey(root, subkey.c_str(), ViewOf(m_IsRegistry));
        if (!key)
            return NoteFailure(StoreStep::Open, static_cast<unsigned long>(key.Error()));
        bool written = false, failed = false;
        // The section names are copied first: writing never changes them, but the list is the caller's too.
        const std::vector<std::wstring> sections = m_KeyStrings.Items();
        for (std::size_t i = 0; i < sections.size(); ++i) {
            CStringArray keys, values;
            if (GetSection(keys, values, sections[i].c_str(), 0)) {
                if (WriteRegistrySection(key.Get(), sections[i].c_str(), keys, values))
                    written = true;
                else
                    failed = true;
            } else if (i < static_cast<std::size_t>(m_VariablesIndexArrays.GetSize()) &&
                       !m_VariablesIndexArrays[static_cast<int>(i)]->IsEmpty()) {
                failed = true;  // entries that could not be listed
            }
        }
        // A section that did not reach the key leaves the store unsaved: the next Save tries again.
        return written && !failed ? 1 : 0;
    });
}

int CCfgReader::WriteRegistrySection(HKEY key, const wchar_t* section, const CStringArray& keys,
                                     const CStringArray& values)
{
    return NoThrow(0, [&] {
        if (key == nullptr || section == nullptr)
            return 0;
        const std::wstring_view s(section);
        CRegKey created;
        HKEY target = key;
        if (!s.starts_with(L'\\')) {
            created = CreateRegKey(key, section, ViewOf(m_IsRegistry));
            if (!created) {
                return NoteFailure(StoreStep::Open, static_cast<unsigned long>(created.Error()));
            }
            target = created.Get();
        }
        // Every value is tried; one the registry refuses makes the section count as not written.
        bool refused = false;
        const auto write = [&](const wchar_t* valueName, DWORD type, const void* data, DWORD size) {
            const LONG rc = SetRegValue(target, valueName, 0, type, data, size);
            if (rc != ERROR_SUCCESS) {
                refused = true;
                NoteFailure(StoreStep::Write, static_cast<unsigned long>(rc));
            }
        };
        const int count = std::min(keys.GetSize(), values.GetSize());
        for (int i = 0; i < count; ++i) {
            const std::wstring& name = keys[i];
            const std::wstring& value = values[i];
            const wchar_t* valueName = EqualsOrdinalNoCase(name, kDefaultValueName) ? nullptr : name.c_str();
            const std::uint32_t type = GetValueType(section, name.c_str());
            // Empty values keep the types that can be empty; numbers have no empty form.
            if (value.empty() && type != REG_MULTI_SZ && type != REG_BINARY && type != REG_EXPAND_SZ) {
                write(valueName, REG_SZ, L"", 0);
                continue;
            }
            switch (type) {
            case REG_DWORD: {
                const auto v = static_cast<std::uint32_t>(ParseLeadingInt(value));
                write(valueName, REG_DWORD, &v, sizeof v);
                break;
            }
            case REG_EXPAND_SZ:
                write(valueName, REG_EXPAND_SZ, value.c_str(), 0);
                break;
            case REG_BINARY: {
                const std::vector<BYTE> bytes = HexToBytes(value);
                if (!bytes.empty() || value.empty())
                    write(valueName, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
                break;
            }
            case REG_QWORD: {
                const std::int64_t v = ParseLeadingInt64(value);
                write(valueName, REG_QWORD, &v, sizeof v);
                break;
            }
            case REG_MULTI_SZ: {
                // The value and the members that follow it, each ended by a zero, the whole by one more.
                std::wstring multi = value;
                multi += L'\0';
                const std::wstring memberPrefix = name + L"_ArMember_";
                for (int k = 1; i + 1 < count && keys[i + 1] == memberPrefix + std::to_wstring(k); ++k) {
                    ++i;
                    multi += values[i];
                    multi += L'\0';
                }
                multi += L'\0';
                write(valueName, REG_MULTI_SZ, multi.data(), static_cast<DWORD>(multi.size()));
                break;
            }
            default:
                write(valueName, REG_SZ, value.c_str(), 0);
                break;
            }
        }
        return refused ? 0 : 1;
    });
}

bool KeepsRegistryValueName(std::wstring_view name) noexcept
{
    return KeepsValueName(name);
}

bool IsRegistrySectionName(std::wstring_view section) noexcept
{
    if (section == kRootSection)
        return true;
    if (section.empty() || section.front() == L'\\' || section.back() == L'\\' ||
        section.find(L"\\\\") != std::wstring_view::npos)
        return false;
    for (std::size_t start = 0; start <= section.size();) {
        std::size_t end = section.find(L'\\', start);
        if (end == std::wstring_view::npos)
            end = section.size();
        if (!KeepsSubkeyName(section.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

int CCfgReader::SaveRegistryChanges(const std::wstring& text)
{
    return NoThrow(0, [&] {
        HKEY root = nullptr;
        std::wstring subkey;
        if (!SplitRegistryPath(m_File.c_str(), root, subkey))
            return 0;
        CfgChangeSet changes = FindCfgChanges(SplitJoinedLines(m_Original), SplitJoinedLines(text), StoreTextOrder());
        AddSetsAsLoaded(changes);
        // The values to write or remove: one per name, a multi-string's members counting as it.
        struct Target {
            std::wstring section, name;
        };
        std::vector<Target> targets;
        for (const CfgChange& c : changes.changes) {
            if (c.key.empty() || c.id.section == kCfgNoSection)
                continue;  // lines that are no values
            std::wstring name = c.key;
            const std::wstring_view owner = MultiStringOwner(name);
            if (!owner.empty() && GetValueType(c.sectionName.c_str(), std::wstring(owner).c_str()) == REG_MULTI_SZ)
                name = std::wstring(owner);
            const bool known = std::any_of(targets.begin(), targets.end(), [&](const Target& t) {
                return EqualsOrdinalNoCase(t.section, c.sectionName) && EqualsOrdinalNoCase(t.name, name);
            });
            if (!known)
                targets.push_back(Target{c.sectionName, std::move(name)});
        }
        if (targets.empty()) {
            m_Original = text;
            m_SetAsLoaded.clear();
            return 1;
        }
        const CRegKey key = CreateRegKey(root, subkey.c_str(), ViewOf(m_IsRegistry));
        if (!key)
            return NoteFailure(StoreStep::Open, static_cast<unsigned long>(key.Error()));
        bool failed = false;
        for (const Target& t : targets) {
            // A section that names no subkey exactly is never written under another name.
            if (!IsRegistrySectionName(t.section)) {
                failed = true;
                continue;
            }
            CStringArray keys, values;
            GetSection(keys, values, t.section.c_str(), 0);
            int at = 0;
            while (at < keys.GetSize() && !EqualsOrdinalNoCase(keys[at], t.name))
                ++at;
            if (at < keys.GetSize()) {
                // The value with the members that follow it.
                CStringArray k, v;
                k.Add(keys[at]);
                v.Add(values[at]);
                const std::wstring prefix = keys[at] + L"_ArMember_";
                for (int m = 1; at + m < keys.GetSize() && keys[at + m] == prefix + std::to_wstring(m); ++m) {
                    k.Add(keys[at + m]);
                    v.Add(values[at + m]);
                }
                if (!WriteRegistrySection(key.Get(), t.section.c_str(), k, v))
                    failed = true;
                continue;
            }
            // The entry went: what the store lacks stays in the registry, as it always has.
        }
        if (failed)
            return 0;
        m_Original = text;
        m_SetAsLoaded.clear();
        return 1;
    });
}

}  // namespace vek

// GetAcadSupportPath and AcadFindFile: the current profile's support folders and files found in
// them.
#include "acad/Support.h"

#include "acadkeys/AcadKeys.h"
#include "base/NoThrow.h"
#include "config/CfgReader.h"
#include "platform/Handle.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/SortedArray.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "product/PathVariables.h"

#include <cstring>
#include <cwchar>
#include <vector>

namespace vek {

namespace {

constexpr DWORD kSupportChars = 65536;

}  // namespace

LONG ReadSupportValue(HKEY key, const wchar_t* name, DWORD& type, wchar_t* buffer, DWORD& size)
{
    const DWORD capacity = size;
    CRegValue value;
    const LONG rc = ReadRegValue(key, name, value, capacity);
    if (rc != ERROR_SUCCESS)
        return rc;
    type = value.Type();
    const auto got = static_cast<DWORD>(value.Size());
    if (got != 0)
        std::memcpy(buffer, value.Data(), got);
    const DWORD chars = capacity / sizeof(wchar_t);
    if (chars == 0)
        return ERROR_INSUFFICIENT_BUFFER;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // The data need not end with a terminator; one that has no room left means the text is cut.
        const DWORD end = got / sizeof(wchar_t);
        if (end >= chars && (end == 0 || buffer[end - 1] != L'\0'))
            return ERROR_MORE_DATA;
        buffer[end < chars ? end : chars - 1] = L'\0';
    }
    size = got;
    if (type != REG_EXPAND_SZ)
        return ERROR_SUCCESS;
    return NoThrow(ERROR_OUTOFMEMORY, [&] {
        std::wstring expanded;
        if (!ExpandPathVariables(buffer, expanded))
            return ERROR_SUCCESS;  // nothing to expand
        // The expansion stops at its working buffer's end: a text that reached it may be cut.
        if (expanded.size() + 1 > chars || expanded.size() + 1 >= kExpansionChars)
            return ERROR_BUFFER_OVERFLOW;  // 111; the buffer keeps the text as read
        std::memcpy(buffer, expanded.c_str(), (expanded.size() + 1) * sizeof(wchar_t));
        size = static_cast<DWORD>((expanded.size() + 1) * sizeof(wchar_t));
        return ERROR_SUCCESS;
    });
}

int GetAcadSupportPath(CStringArray& list) { return GetAcadSupportPath(list, 0); }

int GetAcadSupportPath(CStringArray& list, int allProfiles)
{
    const int before = list.GetSize();
    return NoThrowOr([&] { return list.GetSize() > before ? 1 : 0; }, [&] {
        std::wstring profile;
        GetAcadProfileKey(profile);
        if (profile.empty())
            return 0;
        CStringArray keys;
        keys.Add(profile);
        if (allProfiles == 1) {
            const std::wstring profiles = HasPathSeparator(profile) ? PathFolder(profile) : profile;
            ForEachSubkey(HKEY_CURRENT_USER, profiles.c_str(), RegView::Bits64, [&](std::wstring_view name) {
                InsertSortedString(profiles + L"\\" + std::wstring(name), keys);
            });
        }
        std::wstring valueName = L"ACAD";
        CStringArray seen;
        std::vector<wchar_t> buffer(kSupportChars);
        for (const std::wstring& k : keys) {
            const std::size_t first = k.find(L'\\');
            const std::size_t second = first == std::wstring::npos ? first : k.find(L'\\', first + 1);
            if (second == std::wstring::npos)
                return 0;
            if (StartsWithNoCase(std::wstring_view(k).substr(second + 1), L"AutoCAD LT"))
                valueName = L"Support";
            CRegKey general(OpenRegKey(HKEY_CURRENT_USER, (k + L"\\General").c_str(), RegView::Bits64));
            if (!general)
                return 0;
            DWORD type = 0;
            DWORD size = kSupportChars * sizeof(wchar_t);
            // Only text is a support path: a value of another type is unreadable.
            if (ReadSupportValue(general.Get(), valueName.c_str(), type, buffer.data(), size) != ERROR_SUCCESS ||
                (type != REG_SZ && type != REG_EXPAND_SZ))
                return 0;
            general.Reset();
            const std::wstring_view text(buffer.data());
            for (std::size_t at = 0; at < text.size();) {
                while (at < text.size() && (text[at] == L';' || text[at] == L' ' || text[at] == L'\t'))
                    ++at;
                if (at >= text.size())
                    break;
                std::size_t end = text.find(L';', at);
                if (end == std::wstring_view::npos)
                    end = text.size();
                std::wstring entry(text.substr(at, end - at));
                while (!entry.empty() && (entry.back() == L' ' || entry.back() == L'\t' || entry.back() == L'\\'))
                    entry.pop_back();
                entry += L'\\';
                int pos = 0;
                if (!FindSortedString(entry, seen, pos)) {
                    seen.InsertAt(pos, entry);
                    list.Add(entry);
                }
                at = end + 1;
            }
        }
        // Entries that still name path variables get them expanded.
        for (int i = before; i < list.GetSize(); ++i) {
            std::wstring portable, expanded;
            if (CCfgReader::GetPathWithoutVars(portable, expanded, list[i].c_str(), 0))
                list[i] = expanded;
        }
        return list.GetSize() > before ? 1 : 0;
    });
}

int AcadFindFile(const wchar_t* name)
{
    std::wstring path;
    return AcadFindFile(name, path);
}

int AcadFindFile(const wchar_t* name, std::wstring& fullPath)
{
    fullPath.clear();
    return NoThrowOr([&] { fullPath.clear(); return 0; }, [&] {
        // The file test searches, and the search takes each of these for a wildcard: such a name
        // names no one file. Nor does a name ending in a separator, which the search looks past.
        if (name == nullptr || *name == L'\0' || std::wcspbrk(name, L"*?<>\"") != nullptr ||
            name[std::wcslen(name) - 1] == L'\\')
            return 0;
        CStringArray folders;
        std::wstring dir;
        GetAcadDir(dir);
        folders.Add(dir);
        GetAcadSupportPath(folders, 0);
        for (const std::wstring& folder : folders) {
            if (folder.empty())
                continue;
            std::wstring candidate = JoinPath(folder, name);
            if (FileExists(candidate.c_str())) {
                fullPath = std::move(candidate);
                return 1;
            }
        }
        return 0;
    });
}

}  // namespace vek

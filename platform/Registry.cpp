#include "platform/Registry.h"

#include "platform/AsciiCase.h"
#include "platform/Buffer.h"
#include "platform/Handle.h"
#include "platform/Path.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string_view>

namespace vek {

namespace {

struct RootName {
    std::wstring_view name;
    std::uint32_t value;  // the predefined key's number; a constant, unlike the HKEY casts
    // As <windows.h> makes them: the number as a signed 32-bit value widened to a pointer, so that
    // in a 64-bit process the handle is 0xFFFFFFFF80000002 and equals HKEY_LOCAL_MACHINE.
    HKEY Key() const noexcept
    {
        return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<std::int32_t>(value)));
    }
};

// The order in which SplitRegistryPath tests the prefixes.
constexpr RootName kRoots[] = {
    {L"HKEY_LOCAL_MACHINE", 0x80000002}, {L"HKEY_CURRENT_USER", 0x80000001}, {L"HKEY_CLASSES_ROOT", 0x80000000},
    {L"HKEY_CURRENT_CONFIG", 0x80000005}, {L"HKEY_USERS", 0x80000003},
};

DWORD Rights(DWORD base, RegView view) noexcept { return base | RegViewRights(view); }

std::uint32_t LoadU32(const BYTE* data, std::size_t bytes) noexcept
{
    std::uint32_t v = 0;
    std::memcpy(&v, data, bytes < sizeof v ? bytes : sizeof v);
    return v;
}

}  // namespace

int SplitRegistryPath(const wchar_t* path, HKEY& root, std::wstring& subkey)
{
    if (path == nullptr)
        return 0;
    const std::wstring_view p(path);
    if (p.size() < 5 || !EqualsAsciiNoCase(p.substr(0, 5), L"HKEY_"))
        return 0;
    for (const RootName& r : kRoots) {
        const std::size_t n = r.name.size();
        if (p.size() > n && p[n] == L'\\' && EqualsAsciiNoCase(p.substr(0, n), r.name)) {
            root = r.Key();
            subkey.assign(p.substr(n + 1));
            return 1;
        }
    }
    return 0;
}

HKEY SplitRootKey(const wchar_t* path, std::wstring& rootName, std::wstring& subkey)
{
    rootName.clear();
    subkey.clear();
    if (path == nullptr || *path == L'\0')
        return nullptr;
    const std::wstring_view p(path);
    const std::size_t slash = p.find(L'\\');
    if (slash == std::wstring_view::npos) {
        rootName.assign(p);
    } else {
        rootName.assign(p.substr(0, slash));
        subkey = WithoutTrailingSeparator(p.substr(slash + 1));
    }
    for (const RootName& r : kRoots) {
        if (EqualsAsciiNoCase(rootName, r.name))
            return r.Key();
    }
    rootName.clear();
    subkey.clear();
    return nullptr;
}

CRegKey OpenRegKeyWithRights(HKEY root, const wchar_t* subkey, DWORD rights, RegView view)
{
    // The out-parameter is read only on success: what a failed call leaves there is never closed.
    HKEY raw = nullptr;
    if (root == nullptr || ::RegOpenKeyExW(root, subkey, 0, Rights(rights, view), &raw) != ERROR_SUCCESS)
        return CRegKey();
    return CRegKey(raw);
}

CRegKey OpenRegKey(HKEY root, const wchar_t* subkey, RegView view)
{
    return OpenRegKeyWithRights(root, subkey, kRegReadRights, view);
}

CRegKey OpenRegKeyByPath(const wchar_t* path, RegView view)
{
    std::wstring rootName, subkey;
    HKEY root = SplitRootKey(path, rootName, subkey);
    return OpenRegKey(root, subkey.c_str(), view);
}

CRegKey OpenRegKeyForWrite(HKEY root, const wchar_t* subkey, RegView view)
{
    return OpenRegKeyWithRights(root, subkey, kRegSetValueRights, view);
}

CRegKey CreateRegKey(HKEY parent, const wchar_t* subkey, RegView view)
{
    if (parent == nullptr)
        return CRegKey();
    LONG rc = ERROR_SUCCESS;
    for (DWORD rights : {kRegAllRights, kRegWriteRights}) {
        HKEY raw = nullptr;
        rc = ::RegCreateKeyExW(parent, subkey ? subkey : L"", 0, nullptr, REG_OPTION_NON_VOLATILE, Rights(rights, view),
                               nullptr, &raw, nullptr);
        if (rc == ERROR_SUCCESS)
            return CRegKey(raw);
    }
    // The registry's reason, for callers that report it.
    ::SetLastError(static_cast<DWORD>(rc));
    return CRegKey();
}

LONG QueryRegValueBytes(HKEY key, const wchar_t* name, DWORD& type, std::vector<BYTE>& data, std::size_t maxBytes)
{
    DWORD size = 0;
    LONG rc = ::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    // The value may grow between the two calls: ask again until the buffer fits.
    for (int attempt = 0; attempt < 8 && rc == ERROR_SUCCESS; ++attempt) {
        if (size > maxBytes)
            return ERROR_MORE_DATA;
        data.resize(size);
        DWORD got = size;
        rc = ::RegQueryValueExW(key, name, nullptr, &type, size ? data.data() : nullptr, &got);
        if (rc == ERROR_SUCCESS) {
            data.resize(got);
            return ERROR_SUCCESS;
        }
        if (rc == ERROR_MORE_DATA) {
            size = got > size ? got : size * 2 + 2;
            rc = ERROR_SUCCESS;
        }
    }
    return rc == ERROR_SUCCESS ? ERROR_MORE_DATA : rc;
}

bool QueryRegPathText(HKEY key, const wchar_t* name, std::wstring& out, bool numbers)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (key == nullptr || QueryRegValueBytes(key, name, type, data) != ERROR_SUCCESS)
        return false;
    std::wstring text;
    if (type == REG_SZ || type == REG_EXPAND_SZ)
        text = RegBytesToString(data.data(), data.size());
    else if (numbers && type == REG_DWORD && data.size() >= 4)
        text = std::to_wstring(*reinterpret_cast<const std::int32_t*>(data.data()));
    else
        return false;
    if (text.size() >= kPathChars)
        return false;
    out = std::move(text);
    return true;
}

std::wstring RegBytesToString(const BYTE* data, std::size_t bytes)
{
    const std::size_t chars = bytes / sizeof(wchar_t);
    std::wstring text(chars, L'\0');
    if (chars != 0)
        std::memcpy(text.data(), data, chars * sizeof(wchar_t));
    const std::size_t zero = text.find(L'\0');
    if (zero != std::wstring::npos)
        text.resize(zero);
    return text;
}

int QueryRegString(std::wstring& out, HKEY key, const wchar_t* name)
{
    if (key == nullptr)
        return 0;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    if (QueryRegValueBytes(key, name, type, data) != ERROR_SUCCESS)
        return 0;
    switch (type) {
    case REG_SZ:
        out = RegBytesToString(data.data(), data.size());
        return 1;
    case REG_EXPAND_SZ: {
        std::wstring raw = RegBytesToString(data.data(), data.size());
        const DWORD need = ::ExpandEnvironmentStringsW(raw.c_str(), nullptr, 0);
        if (need != 0 && need <= kRegMaxValueChars) {
            std::wstring expanded(need, L'\0');
            const DWORD got = ::ExpandEnvironmentStringsW(raw.c_str(), expanded.data(), need);
            if (got != 0 && got <= need) {
                expanded.resize(got - 1);
                out = std::move(expanded);
                return 1;
            }
        }
        out = std::move(raw);
        return 1;
    }
    case REG_DWORD: {
        const auto v = static_cast<std::int32_t>(LoadU32(data.data(), data.size()));
        out = std::to_wstring(v);
        return 1;
    }
    default:
        out.clear();
        return 0;
    }
}

int ReadRegString(std::wstring& out, const wchar_t* path, const wchar_t* name, RegView view)
{
    out.clear();
    if (path == nullptr || *path == L'\0')
        return 0;
    std::wstring rootName, subkey;
    HKEY root = SplitRootKey(path, rootName, subkey);
    if (root == nullptr)
        return 0;
    CRegKey key(OpenRegKey(root, subkey.c_str(), view));
    if (!key)
        return 0;
    return QueryRegString(out, key.Get(), (name != nullptr && *name != L'\0') ? name : nullptr);
}

LONG SetRegValue(HKEY key, const wchar_t* name, DWORD reserved, DWORD type, const void* data, DWORD size)
{
    DWORD bytes = size;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        const auto* text = static_cast<const wchar_t*>(data);
        const std::size_t chars = text != nullptr ? std::wcslen(text) : 0;
        if (chars >= MAXDWORD / sizeof(wchar_t) - 1)
            return ERROR_INVALID_PARAMETER;
        bytes = static_cast<DWORD>((chars + 1) * sizeof(wchar_t));
        if (text == nullptr)
            data = L"";
    } else if (type == REG_MULTI_SZ) {
        if (size > MAXDWORD / sizeof(wchar_t))
            return ERROR_INVALID_PARAMETER;
        bytes = size * static_cast<DWORD>(sizeof(wchar_t));
    }
    return ::RegSetValueExW(key, name, reserved, type, static_cast<const BYTE*>(data), bytes);
}

namespace {

int ListLevel(HKEY root, const std::wstring& rootName, const std::wstring& subkey, CStringArray& list,
              int fullPath, RegView view)
{
    CRegKey key(OpenRegKey(root, subkey.c_str(), view));
    if (!key)
        return 0;
    const int first = list.GetSize();
    int found = 0;
    constexpr DWORD kNameChars = 1040;
    wchar_t name[kNameChars];
    wchar_t cls[kNameChars];
    for (DWORD i = 0;; ++i) {
        DWORD nameLen = kNameChars;
        DWORD clsLen = kNameChars;
        if (::RegEnumKeyExW(key.Get(), i, name, &nameLen, nullptr, cls, &clsLen, nullptr) != ERROR_SUCCESS)
            break;
        found = 1;
        const std::wstring_view child(name, nameLen);
        if (fullPath) {
            // A path naming the root itself lists its children as "ROOT\child".
            std::wstring entry = rootName;
            entry += L'\\';
            if (!subkey.empty()) {
                entry += subkey;
                entry += L'\\';
            }
            entry += child;
            list.Add(std::move(entry));
        } else {
            list.Add(std::wstring(child));
        }
    }
    key.Reset();
    if (fullPath) {
        const int last = list.GetSize();
        for (int i = first; i < last; ++i) {
            const std::wstring& entry = list[i];
            const std::wstring childSubkey = entry.substr(rootName.size() + 1);
            if (ListLevel(root, rootName, childSubkey, list, fullPath, view))
                found = 1;
        }
    }
    return found;
}

}  // namespace

int ListRegSubkeys(const wchar_t* path, CStringArray& list, int fullPath, RegView view)
{
    std::wstring rootName, subkey;
    HKEY root = SplitRootKey(path, rootName, subkey);
    if (root == nullptr)
        return 0;
    return ListLevel(root, rootName, subkey, list, fullPath, view);
}

}  // namespace vek

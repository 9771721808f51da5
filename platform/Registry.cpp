/*
 * Turns registry path text into a root handle and a subkey, opens or creates keys in a named view,
 * and reads, writes and lists what they hold. The opening functions end in OpenRegKeyWithRights
 * and the creating ones in the first CreateRegKey, where the view becomes access bits and is
 * stored in the returned owner. Overloads that take a parent CRegKey settle the view in ChildView
 * first. Value reads fetch raw bytes through QueryRegValueBytes, then convert them by type.
 */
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

// Copies instead of casting, so data needs no alignment, and bytes missing from a short value
// count as zero: the single byte 05 gives 5.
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
        // The length test comes first so that p[n] is inside the text. "HKEY_USERS" alone
        // therefore gives 0, while "HKEY_USERS\" gives 1 with an empty subkey.
        if (p.size() > n && p[n] == L'\\' && EqualsAsciiNoCase(p.substr(0, n), r.name)) {
            root = r.Key();
            subkey.assign(p.substr(n + 1));
            return 1;
        }
    }
    return 0;
}

// Unlike SplitRegistryPath this takes a root name alone too, and compares the whole text before
// the first backslash. rootName keeps the case the caller wrote, which ListLevel then repeats in
// its full paths.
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
    if (root == nullptr)
        return CRegKey::Failed(ERROR_INVALID_PARAMETER);
    // The out-parameter is read only on success: what a failed call leaves there is never closed.
    HKEY raw = nullptr;
    const LONG rc = ::RegOpenKeyExW(root, subkey, 0, Rights(rights, view), &raw);
    if (rc != ERROR_SUCCESS)
        return CRegKey::Failed(rc);
    return CRegKey(raw, view);
}

CRegKey OpenRegKey(HKEY root, const wchar_t* subkey, RegView view)
{
    return OpenRegKeyWithRights(root, subkey, kRegReadRights, view);
}

CRegKey OpenRegKeyByPath(const wchar_t* path, RegView view)
{
    std::wstring rootName, subkey;
    HKEY root = SplitRootKey(path, rootName, subkey);
    if (root == nullptr)
        return CRegKey::Failed(ERROR_FILE_NOT_FOUND);
    return OpenRegKey(root, subkey.c_str(), view);
}

CRegKey OpenRegKeyForWrite(HKEY root, const wchar_t* subkey, RegView view)
{
    return OpenRegKeyWithRights(root, subkey, kRegSetValueRights, view);
}

CRegKey CreateRegKey(HKEY parent, const wchar_t* subkey, RegView view)
{
    LONG rc = ERROR_INVALID_PARAMETER;
    if (parent != nullptr) {
        // Any failure of the first request, not only a refusal of access, leads to the second, and
        // the code reported is that of the last one.
        for (DWORD rights : {kRegAllRights, kRegWriteRights}) {
            HKEY raw = nullptr;
            rc = ::RegCreateKeyExW(parent, subkey ? subkey : L"", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   Rights(rights, view), nullptr, &raw, nullptr);
            if (rc == ERROR_SUCCESS)
                return CRegKey(raw, view);
        }
    }
    // Also as the last error, for callers that report that.
    ::SetLastError(static_cast<DWORD>(rc));
    return CRegKey::Failed(rc);
}

namespace {

// The view a child of parent is opened in: the parent's, which a named view must match. false
// (error set) when it does not; a parent of no known view takes the named view, or the process's.
bool ChildView(const CRegKey& parent, const RegView* named, RegView& view, LONG& error) noexcept
{
    if (!parent) {
        error = ERROR_INVALID_HANDLE;
        return false;
    }
    // View() of such a parent is a default or a leftover from before Put or Reset, so HasView()
    // has to be asked before it is compared.
    if (!parent.HasView()) {
        view = named != nullptr ? *named : RegView::Process;
        return true;
    }
    if (named != nullptr && *named != parent.View()) {
        // A key opened in one view never reaches into another through its children.
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    view = parent.View();
    return true;
}

CRegKey OpenChild(const CRegKey& parent, const wchar_t* subkey, DWORD rights, const RegView* named)
{
    RegView view = RegView::Process;
    LONG error = ERROR_SUCCESS;
    if (!ChildView(parent, named, view, error))
        return CRegKey::Failed(error);
    return OpenRegKeyWithRights(parent.Get(), subkey, rights, view);
}

CRegKey CreateChild(const CRegKey& parent, const wchar_t* subkey, const RegView* named)
{
    RegView view = RegView::Process;
    LONG error = ERROR_SUCCESS;
    // CreateRegKey is not reached on this path, so the last error is set here to keep the same
    // promise to callers.
    if (!ChildView(parent, named, view, error)) {
        ::SetLastError(static_cast<DWORD>(error));
        return CRegKey::Failed(error);
    }
    return CreateRegKey(parent.Get(), subkey, view);
}

}  // namespace

CRegKey OpenRegKey(const CRegKey& parent, const wchar_t* subkey)
{
    return OpenChild(parent, subkey, kRegReadRights, nullptr);
}

CRegKey OpenRegKey(const CRegKey& parent, const wchar_t* subkey, RegView view)
{
    return OpenChild(parent, subkey, kRegReadRights, &view);
}

CRegKey OpenRegKeyWithRights(const CRegKey& parent, const wchar_t* subkey, DWORD rights)
{
    return OpenChild(parent, subkey, rights, nullptr);
}

CRegKey CreateRegKey(const CRegKey& parent, const wchar_t* subkey)
{
    return CreateChild(parent, subkey, nullptr);
}

CRegKey CreateRegKey(const CRegKey& parent, const wchar_t* subkey, RegView view)
{
    return CreateChild(parent, subkey, &view);
}

// On an error, type and data may hold the leavings of an earlier round; only ERROR_SUCCESS makes
// them valid.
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
            // Where the call reports no larger size the buffer is doubled: 10 bytes become 22, and
            // the added 2 lets even a size of 0 grow.
            size = got > size ? got : size * 2 + 2;
            rc = ERROR_SUCCESS;
        }
    }
    // ERROR_SUCCESS here means that all eight rounds ended with a buffer too small; it is turned
    // back into ERROR_MORE_DATA so that no caller takes data as read.
    return rc == ERROR_SUCCESS ? ERROR_MORE_DATA : rc;
}

bool QueryRegPathText(HKEY key, const wchar_t* name, std::wstring& out, bool numbers)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (key == nullptr || QueryRegValueBytes(key, name, type, data) != ERROR_SUCCESS)
        return false;
    std::wstring text;
    // The number is read as signed, so 0xFFFFFFFF gives "-1"; one of fewer than four bytes is
    // refused, where QueryRegString fills it up with zeros.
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
    // 7 bytes give 3 characters. With none, data is not touched and may be null.
    const std::size_t chars = bytes / sizeof(wchar_t);
    std::wstring text(chars, L'\0');
    if (chars != 0)
        std::memcpy(text.data(), data, chars * sizeof(wchar_t));
    // Stored strings may or may not carry their closing zero, and may hold more text after it; the
    // cut gives the same result for both.
    const std::size_t zero = text.find(L'\0');
    if (zero != std::wstring::npos)
        text.resize(zero);
    return text;
}

LONG QueryRegString(std::wstring& out, HKEY key, const wchar_t* name)
{
    if (key == nullptr)
        return ERROR_INVALID_PARAMETER;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    if (const LONG rc = QueryRegValueBytes(key, name, type, data); rc != ERROR_SUCCESS)
        return rc;
    switch (type) {
    case REG_SZ:
        out = RegBytesToString(data.data(), data.size());
        return ERROR_SUCCESS;
    case REG_EXPAND_SZ: {
        std::wstring raw = RegBytesToString(data.data(), data.size());
        const DWORD need = ::ExpandEnvironmentStringsW(raw.c_str(), nullptr, 0);
        if (need != 0 && need <= kRegMaxValueChars) {
            std::wstring expanded(need, L'\0');
            const DWORD got = ::ExpandEnvironmentStringsW(raw.c_str(), expanded.data(), need);
            // A variable may have grown since the measuring call; got then exceeds need, and
            // expanded is dropped for the text as stored.
            if (got != 0 && got <= need) {
                // got counts the closing zero, which the string keeps for itself: "%X%" with X set
                // to "ab" gives 3, cut to 2.
                expanded.resize(got - 1);
                out = std::move(expanded);
                return ERROR_SUCCESS;
            }
        }
        out = std::move(raw);
        return ERROR_SUCCESS;
    }
    case REG_DWORD: {
        const auto v = static_cast<std::int32_t>(LoadU32(data.data(), data.size()));
        out = std::to_wstring(v);
        return ERROR_SUCCESS;
    }
    default:
        out.clear();
        return ERROR_UNSUPPORTED_TYPE;
    }
}

LONG ReadRegString(std::wstring& out, const wchar_t* path, const wchar_t* name, RegView view)
{
    out.clear();
    if (path == nullptr || *path == L'\0')
        return ERROR_FILE_NOT_FOUND;
    const CRegKey key(OpenRegKeyByPath(path, view));
    if (!key)
        return key.Error();
    return QueryRegString(out, key.Get(), (name != nullptr && *name != L'\0') ? name : nullptr);
}

LONG SetRegValue(HKEY key, const wchar_t* name, DWORD reserved, DWORD type, const void* data, DWORD size)
{
    DWORD bytes = size;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        const auto* text = static_cast<const wchar_t*>(data);
        const std::size_t chars = text != nullptr ? std::wcslen(text) : 0;
        // Keeps the byte count below within a DWORD: the longest text let through, 2147483645
        // characters, takes 4294967292 bytes with its closing zero.
        if (chars >= MAXDWORD / sizeof(wchar_t) - 1)
            return ERROR_INVALID_PARAMETER;
        bytes = static_cast<DWORD>((chars + 1) * sizeof(wchar_t));
        if (text == nullptr)
            data = L"";
    } else if (type == REG_MULTI_SZ) {
        // Dividing first keeps the product from wrapping. Nothing is added here, so size has to
        // count the closing zeros itself: "a" and "b" as a list take 5 characters, 10 bytes.
        if (size > MAXDWORD / sizeof(wchar_t))
            return ERROR_INVALID_PARAMETER;
        bytes = size * static_cast<DWORD>(sizeof(wchar_t));
    }
    return ::RegSetValueExW(key, name, reserved, type, static_cast<const BYTE*>(data), bytes);
}

namespace {

// ERROR_SUCCESS when a subkey was found at this level or below.
LONG ListLevel(HKEY root, const std::wstring& rootName, const std::wstring& subkey, CStringArray& list,
               int fullPath, RegView view)
{
    // Each level opens its key again from root by the full subkey, so no parent key has to stay
    // open for it.
    CRegKey key(OpenRegKey(root, subkey.c_str(), view));
    if (!key)
        return key.Error();
    const int first = list.GetSize();
    LONG found = ERROR_NO_MORE_ITEMS;
    constexpr DWORD kNameChars = 1040;
    wchar_t name[kNameChars];
    wchar_t cls[kNameChars];
    for (DWORD i = 0;; ++i) {
        DWORD nameLen = kNameChars;
        DWORD clsLen = kNameChars;
        const LONG rc = ::RegEnumKeyExW(key.Get(), i, name, &nameLen, nullptr, cls, &clsLen, nullptr);
        if (rc != ERROR_SUCCESS) {
            // A listing cut short by anything but its end tells why, unless it found something.
            if (rc != ERROR_NO_MORE_ITEMS && found != ERROR_SUCCESS)
                found = rc;
            break;
        }
        found = ERROR_SUCCESS;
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
    // Closed before going deeper, so the number of open keys does not grow with the depth of the
    // tree.
    key.Reset();
    if (fullPath) {
        // Fixed before the recursion, since deeper calls append to the same list and take care of
        // their own entries.
        const int last = list.GetSize();
        for (int i = first; i < last; ++i) {
            const std::wstring& entry = list[i];
            // Takes off the root name and its backslash: with "HKEY_USERS" the cut is at 11, and
            // "HKEY_USERS\a\b" gives "a\b". The text is copied because the recursive call adds to
            // list.
            const std::wstring childSubkey = entry.substr(rootName.size() + 1);
            // Other codes are dropped, so a child that has no subkeys or cannot be opened does not
            // spoil what this level found.
            if (ListLevel(root, rootName, childSubkey, list, fullPath, view) == ERROR_SUCCESS)
                found = ERROR_SUCCESS;
        }
    }
    return found;
}

}  // namespace

LONG ListRegSubkeys(const wchar_t* path, CStringArray& list, int fullPath, RegView view)
{
    std::wstring rootName, subkey;
    HKEY root = SplitRootKey(path, rootName, subkey);
    if (root == nullptr)
        return ERROR_FILE_NOT_FOUND;
    return ListLevel(root, rootName, subkey, list, fullPath, view);
}

}  // namespace vek

// Registry path strings ("HKEY_LOCAL_MACHINE\SOFTWARE\..."), key access and values as text.
// Every key handed out here comes in an owner (CRegKey) that keeps the view it was opened in; when
// the key could not be had it is empty and its Error() is the registry's reason. Functions that read
// or write give the registry's code (a LONG, ERROR_SUCCESS on success) and leave it to their caller
// to fold it into the answer it owes; one that fails before the registry is asked gives the code
// the registry gives for that case (ERROR_INVALID_PARAMETER for a null key, ERROR_FILE_NOT_FOUND
// for a path that names no root key).
#pragma once

#include "base/Array.h"
#include "platform/Handle.h"
#include "platform/RegKey.h"
#include "base/Win.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vek {

constexpr DWORD kRegReadRights = 0x20019;   // KEY_READ
constexpr DWORD kRegAllRights = 0xF003F;    // KEY_ALL_ACCESS
constexpr DWORD kRegWriteRights = 0x20006;  // KEY_WRITE
constexpr DWORD kRegSetValueRights = 0x0002;  // KEY_SET_VALUE
constexpr DWORD kRegView64 = 0x0100;        // KEY_WOW64_64KEY
constexpr DWORD kRegView32 = 0x0200;        // KEY_WOW64_32KEY

// RegView, the view every access names, is in RegKey.h.
// The view bits that rights get for view.
constexpr DWORD RegViewRights(RegView view) noexcept
{
    return view == RegView::Bits64 ? kRegView64 : view == RegView::Bits32 ? kRegView32 : 0;
}
// Largest value QueryRegString reads, in characters (and the expansion buffer's limit).
constexpr std::size_t kRegMaxValueChars = 16777216;

// 1 when path starts with one of the five root names followed by a backslash; root and subkey
// (everything after that backslash, possibly empty) are then set. 0 leaves the outputs as they were.
int SplitRegistryPath(const wchar_t* path, HKEY& root, std::wstring& subkey);

// Root key of path, or null; rootName is the text before the first backslash, subkey the rest
// without one trailing backslash. Both outputs are empty when no root key is recognised.
HKEY SplitRootKey(const wchar_t* path, std::wstring& rootName, std::wstring& subkey);

// An existing key opened for reading in view; empty when it cannot be opened or root is null.
CRegKey OpenRegKey(HKEY root, const wchar_t* subkey, RegView view);
CRegKey OpenRegKeyByPath(const wchar_t* path, RegView view);

// An existing key opened to set its values (nothing is created); empty when it cannot be opened.
CRegKey OpenRegKeyForWrite(HKEY root, const wchar_t* subkey, RegView view);

// An existing key opened with rights in view; empty when it cannot be opened.
CRegKey OpenRegKeyWithRights(HKEY root, const wchar_t* subkey, DWORD rights, RegView view);

// Creates or opens subkey below parent with all access, falling back to write access; empty on
// failure or when parent is null. The last error is set to the key's Error() too.
CRegKey CreateRegKey(HKEY parent, const wchar_t* subkey, RegView view);

// The same below a key this library opened: the child is opened in the parent's view. A view
// named for it must be that view, else the child is refused (empty, ERROR_INVALID_PARAMETER),
// unless the parent has no known view (a predefined root key, a key a caller opened itself).
CRegKey OpenRegKey(const CRegKey& parent, const wchar_t* subkey);
CRegKey OpenRegKey(const CRegKey& parent, const wchar_t* subkey, RegView view);
CRegKey OpenRegKeyWithRights(const CRegKey& parent, const wchar_t* subkey, DWORD rights);
CRegKey CreateRegKey(const CRegKey& parent, const wchar_t* subkey);
CRegKey CreateRegKey(const CRegKey& parent, const wchar_t* subkey, RegView view);

// Reads a string, expandable string (expanded) or 32-bit number as text. ERROR_SUCCESS; the
// registry's code when the value cannot be read (out untouched: ERROR_FILE_NOT_FOUND when it is
// missing), ERROR_UNSUPPORTED_TYPE for another type (out emptied). name null: default value.
LONG QueryRegString(std::wstring& out, HKEY key, const wchar_t* name);

// QueryRegString on the key named by path; out is emptied first. The open's code when the key
// cannot be opened.
LONG ReadRegString(std::wstring& out, const wchar_t* path, const wchar_t* name, RegView view);

// Writes a value; strings are sized by their terminator, a multi-string's size counts characters,
// other sizes are bytes. Gives the registry's error code.
LONG SetRegValue(HKEY key, const wchar_t* name, DWORD reserved, DWORD type, const void* data, DWORD size);

// A value as the registry holds it: its type and its bytes. Small values live in the object
// itself, so that reading one takes a single registry call and no allocation.
class CRegValue {
public:
    static constexpr std::size_t kInlineBytes = 1040;

    CRegValue() = default;
    CRegValue(const CRegValue&) = delete;
    CRegValue& operator=(const CRegValue&) = delete;

    DWORD Type() const noexcept { return m_Type; }
    const BYTE* Data() const noexcept { return m_Heap.empty() ? m_Inline : m_Heap.data(); }
    std::size_t Size() const noexcept { return m_Size; }

private:
    friend LONG ReadRegValue(HKEY key, const wchar_t* name, CRegValue& value, std::size_t maxBytes);
    DWORD m_Type = REG_NONE;
    std::size_t m_Size = 0;
    alignas(8) BYTE m_Inline[kInlineBytes] = {};
    std::vector<BYTE> m_Heap;
};

// The one raw value read: one call for a value that fits CRegValue's own room, else as many as it
// takes to grow to its size (it may grow between calls). name null: the default value.
// ERROR_SUCCESS with value set; else the registry's code (ERROR_FILE_NOT_FOUND when missing,
// ERROR_MORE_DATA when larger than maxBytes, ERROR_INVALID_PARAMETER for a null key) and value
// empty (REG_NONE, no bytes).
LONG ReadRegValue(HKEY key, const wchar_t* name, CRegValue& value,
                  std::size_t maxBytes = kRegMaxValueChars * sizeof(wchar_t));

// The text of one line's value a registry store gives data of type: strings as stored (not
// expanded; see RegBytesToString), 32- and 64-bit numbers in signed decimal (short data padded with
// zero bytes), binary data as two lower-case hexadecimal digits a byte. false, text untouched, for
// another type (a multi-string is a line per member).
bool RegValueText(DWORD type, const BYTE* data, std::size_t bytes, std::wstring& text);
inline bool RegValueText(const CRegValue& value, std::wstring& text)
{
    return RegValueText(value.Type(), value.Data(), value.Size(), text);
}

// The one walk over a key's subkeys (nobody enumerates them by hand). Calls visit(name), name a
// std::wstring_view valid during the call, for each subkey in the registry's order; a visit that
// returns bool stops the walk with false. ERROR_SUCCESS when the listing reached its end or the
// visit stopped it; else the registry's code that cut it short. For an empty key: its Error(),
// ERROR_INVALID_PARAMETER when it has none (or the key is null).
template <typename Visit>
LONG ForEachSubkey(const CRegKey& key, Visit&& visit);
// The same for a key the caller owns, and for folder below root opened for reading in view.
template <typename Visit>
LONG ForEachSubkey(HKEY key, Visit&& visit);
template <typename Visit>
LONG ForEachSubkey(HKEY root, const wchar_t* folder, RegView view, Visit&& visit);

// Appends the subkeys of path (names, or with fullPath all descendants as full paths, each level
// after the one above it). ERROR_SUCCESS when at least one subkey was found; ERROR_NO_MORE_ITEMS
// for a key without subkeys, the open's or the listing's code when path cannot be listed.
LONG ListRegSubkeys(const wchar_t* path, CStringArray& list, int fullPath, RegView view);

// ReadRegValue into a vector: ERROR_SUCCESS with type and data set, or the registry's error
// (ERROR_MORE_DATA when it is larger than maxBytes).
LONG QueryRegValueBytes(HKEY key, const wchar_t* name, DWORD& type, std::vector<BYTE>& data,
                        std::size_t maxBytes = kRegMaxValueChars * sizeof(wchar_t));

// A string or expandable string's text as stored (not expanded), and with numbers also a 32-bit
// number in decimal, when it is shorter than a path buffer: true. false (missing, another type,
// too long, key null) leaves out untouched.
bool QueryRegPathText(HKEY key, const wchar_t* name, std::wstring& out, bool numbers);

// The text of string data as the registry holds it: odd last byte dropped, cut at the first zero.
std::wstring RegBytesToString(const BYTE* data, std::size_t bytes);

namespace detail {
// The walk behind ForEachSubkey: visit(context, name) false stops it.
using SubkeyVisit = bool (*)(void* context, std::wstring_view name);
LONG WalkSubkeys(HKEY key, SubkeyVisit visit, void* context);
}  // namespace detail

template <typename Visit>
LONG ForEachSubkey(HKEY key, Visit&& visit)
{
    using V = std::remove_reference_t<Visit>;
    return detail::WalkSubkeys(
        key,
        [](void* context, std::wstring_view name) -> bool {
            V& v = *static_cast<V*>(context);
            if constexpr (std::is_same_v<decltype(v(name)), bool>)
                return v(name);
            else {
                v(name);
                return true;
            }
        },
        const_cast<void*>(static_cast<const void*>(&visit)));
}

template <typename Visit>
LONG ForEachSubkey(const CRegKey& key, Visit&& visit)
{
    if (!key)
        return key.Error() != ERROR_SUCCESS ? key.Error() : ERROR_INVALID_PARAMETER;
    return ForEachSubkey(key.Get(), visit);
}

template <typename Visit>
LONG ForEachSubkey(HKEY root, const wchar_t* folder, RegView view, Visit&& visit)
{
    return ForEachSubkey(OpenRegKey(root, folder, view), visit);
}

}  // namespace vek

// Registry path strings ("HKEY_LOCAL_MACHINE\SOFTWARE\..."), key access and values as text.
// Every key handed out here comes in an owner (CRegKey), empty when the key could not be had.
#pragma once

#include "base/Array.h"
#include "platform/Handle.h"
#include "base/Win.h"

#include <cstddef>
#include <string>

namespace vek {

constexpr DWORD kRegReadRights = 0x20019;   // KEY_READ
constexpr DWORD kRegAllRights = 0xF003F;    // KEY_ALL_ACCESS
constexpr DWORD kRegWriteRights = 0x20006;  // KEY_WRITE
constexpr DWORD kRegSetValueRights = 0x0002;  // KEY_SET_VALUE
constexpr DWORD kRegView64 = 0x0100;        // KEY_WOW64_64KEY
constexpr DWORD kRegView32 = 0x0200;        // KEY_WOW64_32KEY

// The registry view a key is opened in; every access names one.
//   Process: the process's own view, the 64-bit one in a 64-bit process and the 32-bit one in a
//            32-bit process (where, on 64-bit Windows, HKLM\SOFTWARE goes to Wow6432Node);
//   Bits32:  the 32-bit view (KEY_WOW64_32KEY), where the 32-bit product and its installer write;
//   Bits64:  the 64-bit view (KEY_WOW64_64KEY), where 64-bit programs such as AutoCAD write.
// On 32-bit Windows there is one view, which all three read. The library's own lookups of keys the
// product wrote name Bits32 where the 32-bit library has always read its process's view, so the
// x86 and the x64 library read the same keys.
enum class RegView { Process, Bits32, Bits64 };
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
// failure (the last error then the registry's code) or when parent is null.
CRegKey CreateRegKey(HKEY parent, const wchar_t* subkey, RegView view);

// Reads a string, expandable string (expanded) or 32-bit number as text. 1 on success; 0 when the
// value is missing (out untouched) or of another type (out emptied). name null: default value.
int QueryRegString(std::wstring& out, HKEY key, const wchar_t* name);

// QueryRegString on the key named by path; out is emptied first.
int ReadRegString(std::wstring& out, const wchar_t* path, const wchar_t* name, RegView view);

// Writes a value; strings are sized by their terminator, a multi-string's size counts characters,
// other sizes are bytes. Gives the registry's error code.
LONG SetRegValue(HKEY key, const wchar_t* name, DWORD reserved, DWORD type, const void* data, DWORD size);

// Appends the subkeys of path (names, or with fullPath all descendants as full paths, each level
// after the one above it). 1 when at least one subkey was found.
int ListRegSubkeys(const wchar_t* path, CStringArray& list, int fullPath, RegView view);

// Reads one value's raw bytes, asking for the size first and growing on ERROR_MORE_DATA.
// ERROR_SUCCESS with type and data set, or the registry's error (ERROR_MORE_DATA when it is larger
// than maxBytes).
LONG QueryRegValueBytes(HKEY key, const wchar_t* name, DWORD& type, std::vector<BYTE>& data,
                        std::size_t maxBytes = kRegMaxValueChars * sizeof(wchar_t));

// A string or expandable string's text as stored (not expanded), and with numbers also a 32-bit
// number in decimal, when it is shorter than a path buffer: true. false (missing, another type,
// too long, key null) leaves out untouched.
bool QueryRegPathText(HKEY key, const wchar_t* name, std::wstring& out, bool numbers);

// The text of string data as the registry holds it: odd last byte dropped, cut at the first zero.
std::wstring RegBytesToString(const BYTE* data, std::size_t bytes);

}  // namespace vek

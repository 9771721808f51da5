// What the C interface's calls share: the records behind a list handle, the library's lock, the
// argument checks and the bounded text output. Internal to VekSupport.dll; not part of the SDK.
#pragma once

#include "vek/VekSupport.h"

// The standard headers come before the library's, and the interface's files include this header
// before the library's: mingw-w64's GCC exports the type information of each polymorphic class
// a file defines after the first exported one it met (CObject), so a shared_ptr's control block
// would become an export of the DLL.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/Array.h"
#include "capi/ErrorDetail.h"

namespace vek::capi {

// One item of a list: text fields, number fields and an optional child list.
struct Record {
    std::vector<std::wstring> texts;
    std::vector<int> numbers;
    std::shared_ptr<std::vector<Record>> children;
};
using Records = std::vector<Record>;

// The library's process-wide state (working release, caches) is shared by every caller.
std::recursive_mutex& LibraryLock();

// Argument checks that name the argument they refuse (CCall::Invalid); VEK_OK when it passes.
// A text terminated within VEK_MAX_TEXT characters; NeedName also refuses an empty one.
VEK_RESULT NeedText(CCall& call, const wchar_t* text, const wchar_t* name) noexcept;
VEK_RESULT NeedName(CCall& call, const wchar_t* text, const wchar_t* name) noexcept;
VEK_RESULT NeedOptionalText(CCall& call, const wchar_t* text, const wchar_t* name) noexcept;
// A pointer the call writes to or reads.
VEK_RESULT NeedPointer(CCall& call, const void* pointer, const wchar_t* name) noexcept;
// An output buffer and its size ("Text out" in the header).
VEK_RESULT NeedOutput(CCall& call, const void* buffer, const unsigned int* size) noexcept;
// Any other rule of an argument.
inline VEK_RESULT Need(CCall& call, bool ok, const wchar_t* name) noexcept
{
    return ok ? VEK_OK : call.Invalid(name);
}

// A text argument: false when it lacks a terminator within VEK_MAX_TEXT characters.
bool TextOk(const wchar_t* text) noexcept;
// The same, where null is allowed.
bool OptionalTextOk(const wchar_t* text) noexcept;

// An output buffer: a size to read, and a buffer unless the size is 0.
bool OutputOk(const wchar_t* buffer, const unsigned int* size) noexcept;

// Whole text or nothing: see "Text out" in the header. buffer and size passed OutputOk.
VEK_RESULT PutText(std::wstring_view text, wchar_t* buffer, unsigned int* size) noexcept;

// An empty output for a result other than success; gives back result.
VEK_RESULT PutNothing(VEK_RESULT result, wchar_t* buffer, unsigned int* size) noexcept;

// A handle's value in the handle table: every bit of it.
inline std::uintptr_t Value(VekStore h) noexcept
{
    return reinterpret_cast<std::uintptr_t>(h);
}
inline std::uintptr_t Value(VekList h) noexcept
{
    return reinterpret_cast<std::uintptr_t>(h);
}

// A new list handle over records in *list; VEK_E_NO_MEMORY (and *list untouched) when the table is full.
VEK_RESULT GiveList(std::shared_ptr<Records> records, VekList* list);

// Records of one text each, in the order of items.
std::shared_ptr<Records> TextList(const CStringArray& items);

}  // namespace vek::capi

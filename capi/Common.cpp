// What the C interface's calls share (Common.h).
#include "capi/Common.h"

#include "capi/HandleTable.h"

#include <cwchar>
#include <memory>
#include <utility>

namespace vek::capi {

// Checks the arguments of interface calls and hands results back as bounded text or as a list
// handle. A failed Need check notes the argument's name in the CCall and returns a failure code,
// which the body must return for CCall::Run to record that detail. TextList builds the records
// that GiveList can place in the handle table.
std::recursive_mutex& LibraryLock()
{
    static std::recursive_mutex lock;
    return lock;
}

bool TextOk(const wchar_t* text) noexcept
{
    // The scan stops after VEK_MAX_TEXT characters even without a terminator, so the longest text
    // accepted has VEK_MAX_TEXT - 1.
    return text != nullptr && wcsnlen(text, VEK_MAX_TEXT) < VEK_MAX_TEXT;
}
bool OptionalTextOk(const wchar_t* text) noexcept { return text == nullptr || TextOk(text); }

bool OutputOk(const wchar_t* buffer, const unsigned int* size) noexcept
{
    return size != nullptr && (buffer != nullptr || *size == 0);
}

VEK_RESULT NeedText(CCall& call, const wchar_t* text, const wchar_t* name) noexcept
{
    return TextOk(text) ? VEK_OK : call.Invalid(name);
}
VEK_RESULT NeedName(CCall& call, const wchar_t* text, const wchar_t* name) noexcept
{
    return TextOk(text) && *text != L'\0' ? VEK_OK : call.Invalid(name);
}
VEK_RESULT NeedOptionalText(CCall& call, const wchar_t* text, const wchar_t* name) noexcept
{
    return OptionalTextOk(text) ? VEK_OK : call.Invalid(name);
}
VEK_RESULT NeedPointer(CCall& call, const void* pointer, const wchar_t* name) noexcept
{
    return pointer != nullptr ? VEK_OK : call.Invalid(name);
}
VEK_RESULT NeedOutput(CCall& call, const void* buffer, const unsigned int* size) noexcept
{
    if (size == nullptr)
        return call.Invalid(L"size");
    return buffer != nullptr || *size == 0 ? VEK_OK : call.Invalid(L"buffer");
}

VEK_RESULT PutText(std::wstring_view text, wchar_t* buffer, unsigned int* size) noexcept
{
    const std::size_t needed = text.size() + 1;
    if (needed > 0xFFFFFFFFu)
        return VEK_E_INTERNAL;
    // For "abc" needed is 4: a size of 3 leaves an empty string, sets size to 4 and returns
    // VEK_E_MORE_DATA. At size 0 the buffer may be null, so it is not touched.
    if (*size < needed) {
        if (*size >= 1)
            buffer[0] = L'\0';
        *size = static_cast<unsigned int>(needed);
        return VEK_E_MORE_DATA;
    }
    // An empty view may carry a null data pointer, which wmemcpy must not be given.
    if (!text.empty())
        std::wmemcpy(buffer, text.data(), text.size());
    buffer[text.size()] = L'\0';
    *size = static_cast<unsigned int>(needed);
    return VEK_OK;
}

VEK_RESULT PutNothing(VEK_RESULT result, wchar_t* buffer, unsigned int* size) noexcept
{
    if (*size >= 1)
        buffer[0] = L'\0';
    return result;
}

VEK_RESULT GiveList(std::shared_ptr<Records> records, VekList* list)
{
    // The table takes over this reference; when it is full, Add returns 0 and the reference is
    // dropped.
    const std::uintptr_t h = Handles().Add(HandleKind::List, std::move(records));
    if (h == 0)
        return VEK_E_NO_MEMORY;
    *list = reinterpret_cast<VekList>(h);
    return VEK_OK;
}

std::shared_ptr<Records> TextList(const CStringArray& items)
{
    auto records = std::make_shared<Records>();
    records->reserve(static_cast<std::size_t>(items.GetSize()));
    for (int i = 0; i < items.GetSize(); ++i)
        records->push_back(Record{{items[i]}, {}, nullptr});
    return records;
}

}  // namespace vek::capi

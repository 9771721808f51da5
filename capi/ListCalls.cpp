// The C interface's list handles: the records a call gave, read by index and field, and closed.
#include "vek/VekSupport.h"

#include "capi/Common.h"
#include "capi/ErrorDetail.h"
#include "capi/HandleTable.h"

#include <cstddef>
#include <memory>
#include <string>

namespace vek::capi {

namespace {

// The table keeps untyped pointers. Asking for kind List is what makes the cast to Records right,
// so a store handle comes back as null here.
std::shared_ptr<Records> FindList(VekList h)
{
    return std::static_pointer_cast<Records>(Handles().Find(Value(h), HandleKind::List));
}

// A negative index is refused before the cast, which would turn -1 into a huge number. The pointer
// lives only as long as the caller holds the records.
const Record* Item(const Records& records, int index) noexcept
{
    return index >= 0 && static_cast<std::size_t>(index) < records.size() ? &records[static_cast<std::size_t>(index)]
                                                                          : nullptr;
}

// The list of a handle argument; null, with the failure noted, when it names none.
std::shared_ptr<Records> NeedList(CCall& call, VekList h, const wchar_t* name = L"list")
{
    std::shared_ptr<Records> records = FindList(h);
    if (!records)
        call.NoHandle(name);
    return records;
}

// An index or field the item lacks: VEK_E_NO_MORE_ITEMS, naming what was asked for.
VEK_RESULT NoItem(CCall& call, int index, int field = -1)
{
    std::wstring object = L"item " + std::to_wstring(index);
    if (field >= 0)
        object += L" field " + std::to_wstring(field);
    call.Note(L"find item", object);
    return VEK_E_NO_MORE_ITEMS;
}

VEK_RESULT GetField(CCall& call, VekList list, int index, int field, wchar_t* buffer, unsigned int* size)
{
    std::shared_ptr<Records> records = NeedList(call, list);
    if (!records)
        return VEK_E_INVALID_HANDLE;
    if (const VEK_RESULT r = NeedOutput(call, buffer, size))
        return r;
    const Record* item = Item(*records, index);
    if (item == nullptr || field < 0 || static_cast<std::size_t>(field) >= item->texts.size()) {
        PutNothing(VEK_E_NO_MORE_ITEMS, buffer, size);
        return NoItem(call, index, field);
    }
    return PutText(item->texts[static_cast<std::size_t>(field)], buffer, size);
}


}  // namespace

}  // namespace vek::capi

using namespace vek;
using namespace vek::capi;

extern "C" {

VEK_RESULT VEKAPI_CALL VekListCount(VekList list, int* count)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        std::shared_ptr<Records> records = NeedList(call, list);
        if (!records)
            return VEK_E_INVALID_HANDLE;
        if (const VEK_RESULT r = NeedPointer(call, count, L"count"))
            return r;
        *count = static_cast<int>(records->size());
        return VEK_OK;
    });
}

VEK_RESULT VEKAPI_CALL VekListGetField(VekList list, int index, int field, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&] { return GetField(call, list, index, field, buffer, size); });
}

VEK_RESULT VEKAPI_CALL VekListGetItem(VekList list, int index, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&] { return GetField(call, list, index, 0, buffer, size); });
}

VEK_RESULT VEKAPI_CALL VekListGetNumber(VekList list, int index, int field, int* value)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        std::shared_ptr<Records> records = NeedList(call, list);
        if (!records)
            return VEK_E_INVALID_HANDLE;
        if (const VEK_RESULT r = NeedPointer(call, value, L"value"))
            return r;
        const Record* item = Item(*records, index);
        if (item == nullptr || field < 0 || static_cast<std::size_t>(field) >= item->numbers.size())
            return NoItem(call, index, field);
        *value = item->numbers[static_cast<std::size_t>(field)];
        return VEK_OK;
    });
}

VEK_RESULT VEKAPI_CALL VekListGetChildren(VekList list, int index, VekList* children)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        std::shared_ptr<Records> records = NeedList(call, list);
        if (!records)
            return VEK_E_INVALID_HANDLE;
        if (const VEK_RESULT r = NeedPointer(call, children, L"children"))
            return r;
        const Record* item = Item(*records, index);
        if (item == nullptr)
            return NoItem(call, index);
        // The child list shares the records; it stays valid after the parent is closed.
        return GiveList(item->children ? item->children : std::make_shared<Records>(), children);
    });
}

VEK_RESULT VEKAPI_CALL VekListClose(VekList list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return Handles().Remove(Value(list), HandleKind::List) ? VEK_OK : call.NoHandle(L"list");
    });
}

}  // extern "C"

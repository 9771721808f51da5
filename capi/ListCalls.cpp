// The C interface's list handles: the records a call gave, read by index and field, and closed.
#include "vek/VekSupport.h"

#include "capi/Common.h"
#include "capi/ErrorDetail.h"
#include "capi/HandleTable.h"

#include <cstddef>
#include <memory>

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

}  // namespace

}  // namespace vek::capi

using namespace vek;
using namespace vek::capi;

extern "C" {

VEK_RESULT VEKAPI_CALL VekListCount(VekList list, int* count)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        std::shared_ptr<Records> records = FindList(list);
        if (!records)
            return VEK_E_INVALID_HANDLE;
        if (count == nullptr)
            return VEK_E_INVALID_ARG;
        *count = static_cast<int>(records->size());
        return VEK_OK;
    });
}

// Checks in a fixed order: handle, output, then index and field. With three texts in a record,
// fields 0 to 2 are read and field 3 gives VEK_E_NO_MORE_ITEMS with an emptied buffer.
VEK_RESULT VEKAPI_CALL VekListGetField(VekList list, int index, int field, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        std::shared_ptr<Records> records = FindList(list);
        if (!records)
            return VEK_E_INVALID_HANDLE;
        if (!OutputOk(buffer, size))
            return VEK_E_INVALID_ARG;
        const Record* item = Item(*records, index);
        if (item == nullptr || field < 0 || static_cast<std::size_t>(field) >= item->texts.size())
            return PutNothing(VEK_E_NO_MORE_ITEMS, buffer, size);
        return PutText(item->texts[static_cast<std::size_t>(field)], buffer, size);
    });
}

// Field 0 of the item. It has no CCall of its own, so a failure is recorded under the name
// VekListGetField.
VEK_RESULT VEKAPI_CALL VekListGetItem(VekList list, int index, wchar_t* buffer, unsigned int* size)
{
    return VekListGetField(list, index, 0, buffer, size);
}

VEK_RESULT VEKAPI_CALL VekListGetNumber(VekList list, int index, int field, int* value)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        std::shared_ptr<Records> records = FindList(list);
        if (!records)
            return VEK_E_INVALID_HANDLE;
        if (value == nullptr)
            return VEK_E_INVALID_ARG;
        const Record* item = Item(*records, index);
        // Number fields are counted apart from text fields, so a record with two texts and no
        // numbers refuses number field 0; *value then stays as it was.
        if (item == nullptr || field < 0 || static_cast<std::size_t>(field) >= item->numbers.size())
            return VEK_E_NO_MORE_ITEMS;
        *value = item->numbers[static_cast<std::size_t>(field)];
        return VEK_OK;
    });
}

// Each successful call adds a new handle that needs its own VekListClose. An item without children
// gives an empty list, not an error.
VEK_RESULT VEKAPI_CALL VekListGetChildren(VekList list, int index, VekList* children)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        std::shared_ptr<Records> records = FindList(list);
        if (!records)
            return VEK_E_INVALID_HANDLE;
        if (children == nullptr)
            return VEK_E_INVALID_ARG;
        const Record* item = Item(*records, index);
        if (item == nullptr)
            return VEK_E_NO_MORE_ITEMS;
        // The child list shares the records; it stays valid after the parent is closed.
        return GiveList(item->children ? item->children : std::make_shared<Records>(), children);
    });
}

// A call that already found the records holds its own reference, so closing the list on another
// thread doesn't pull them away from it.
VEK_RESULT VEKAPI_CALL VekListClose(VekList list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return Handles().Remove(Value(list), HandleKind::List) ? VEK_OK : VEK_E_INVALID_HANDLE;
    });
}

}  // extern "C"

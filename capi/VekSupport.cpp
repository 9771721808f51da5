// The C interface over the library: argument checks, handles, bounded outputs; every call ends
// in a result code, never in an exception.
#include "vek/VekSupport.h"

#include "capi/ErrorDetail.h"
#include "capi/HandleTable.h"
#include "capi/Unload.h"

#include "acad/AcadDirs.h"
#include "acadkeys/AcadKeys.h"
#include "acad/Cuix.h"
#include "acad/Installations.h"
#include "acad/Releases.h"
#include "acad/Support.h"
#include "config/CfgReader.h"
#include "platform/Buffer.h"
#include "platform/ComPtr.h"
#include "platform/Modules.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "base/Win.h"
#include "product/Edition.h"
#include "product/Locations.h"
#include "product/PathVariables.h"

#include <objbase.h>

#include <cwchar>
#include <optional>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace vek::capi {

namespace {

// One item of a list: text fields, number fields and an optional child list.
struct Record {
    // The positions are the field numbers of VekListGetField, so the order in which a call fills
    // them is part of what its callers rely on.
    std::vector<std::wstring> texts;
    // Counted apart from the texts: number field 0 and text field 0 are two different values.
    std::vector<int> numbers;
    // Null for an item without a level below it. It is shared, so a child list's handle can keep
    // these records alive on its own.
    std::shared_ptr<std::vector<Record>> children;
};
using Records = std::vector<Record>;

// What a store handle stands for. The handle table holds one reference and each call in progress
// another, so the object outlives its handle until the last such call returns.
struct StoreObject {
    // Guards the reader and the fields below. It is one lock per store, so calls on different
    // stores don't wait for each other.
    std::mutex lock;
    // Empty once VekCfgSetCentral has moved the reader out. closed is set by then, so code that
    // tests closed first never follows the null pointer.
    std::unique_ptr<CCfgReader> store;
    // Set under the lock by the call that takes the handle out of the table: a call that found the
    // object before then and waited for the lock is refused, so nothing reaches a closed store.
    bool closed = false;
    // What the caller set, kept here because a load resets the store's own (Clear).
    bool readOnly = false;
    int timeout = CCfgReader::kDefaultTimeout;
    // The body runs before the members are destroyed, so the change flag is down by the time the
    // reader itself goes. The null test covers an object whose reader was moved out.
    ~StoreObject()
    {
        // A store the host left open at unload is dropped unwritten: no file or registry work
        // under the loader lock.
        if (store && Unloading())
            store->Get_m_HasChanged() = 0;
    }
};

// The library's process-wide state (working release, caches) is shared by every caller.
std::recursive_mutex& LibraryLock()
{
    // Created on first use and recursive, so a thread that already holds it can take it again. The
    // store calls don't use it; they take the lock of their StoreObject instead.
    static std::recursive_mutex lock;
    return lock;
}

// A text argument: false when it lacks a terminator within VEK_MAX_TEXT characters.
bool TextOk(const wchar_t* text) noexcept
{
    // wcsnlen stops at the limit, so no more than VEK_MAX_TEXT characters are looked at. A text of
    // VEK_MAX_TEXT - 1 characters plus terminator passes; one whose terminator comes later fails.
    return text != nullptr && wcsnlen(text, VEK_MAX_TEXT) < VEK_MAX_TEXT;
}
// For arguments where null has a meaning of its own, such as no default value or no particular
// product.
bool OptionalTextOk(const wchar_t* text) noexcept { return text == nullptr || TextOk(text); }

// An output buffer: a size to read, and a buffer unless the size is 0.
bool OutputOk(const wchar_t* buffer, const unsigned int* size) noexcept
{
    // A null buffer with *size 0 is the way to ask for the needed size. PutText and PutNothing
    // rely on this check: they write to buffer whenever *size is 1 or more.
    return size != nullptr && (buffer != nullptr || *size == 0);
}

// Whole text or nothing: see "Text out" in the header.
VEK_RESULT PutText(std::wstring_view text, wchar_t* buffer, unsigned int* size) noexcept
{
    // Sizes count characters including the terminator. For "abc" needed is 4: with *size 3 the
    // buffer becomes empty, *size becomes 4 and the result is VEK_E_MORE_DATA; with *size 10 the
    // text is copied and *size also becomes 4.
    const std::size_t needed = text.size() + 1;
    if (needed > 0xFFFFFFFFu)
        return VEK_E_INTERNAL;
    // A short buffer gets an empty text rather than a cut one, so a caller who ignores the result
    // never works with half a path. With *size 0 the buffer may be null and isn't touched.
    if (*size < needed) {
        if (*size >= 1)
            buffer[0] = L'\0';
        *size = static_cast<unsigned int>(needed);
        return VEK_E_MORE_DATA;
    }
    if (!text.empty())
        std::wmemcpy(buffer, text.data(), text.size());
    buffer[text.size()] = L'\0';
    *size = static_cast<unsigned int>(needed);
    return VEK_OK;
}

// An empty output for a result other than success.
VEK_RESULT PutNothing(VEK_RESULT result, wchar_t* buffer, unsigned int* size) noexcept
{
    // *size keeps the caller's value, unlike in PutText, since there is no text whose length could
    // be told.
    if (*size >= 1)
        buffer[0] = L'\0';
    return result;
}

// A handle is a 32-bit number carried in a pointer type and never points to memory. Only the low
// 32 bits are used, on a 64-bit host too.
std::uint32_t Value(VekStore h) noexcept { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h)); }
std::uint32_t Value(VekList h) noexcept { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h)); }

// The cast from the table's untyped pointer is right only because Add stores nothing but
// StoreObject under HandleKind::Store. The returned reference keeps the object alive without its
// lock held, so callers must lock it and test closed.
std::shared_ptr<StoreObject> FindStore(VekStore h)
{
    return std::static_pointer_cast<StoreObject>(Handles().Find(Value(h), HandleKind::Store));
}
// The same lookup for lists. No lock follows, because the calls only read the records once a
// handle for them has been given out.
std::shared_ptr<Records> FindList(VekList h)
{
    return std::static_pointer_cast<Records>(Handles().Find(Value(h), HandleKind::List));
}

// Puts finished records into the handle table and hands their handle out. When the table is full
// the records are freed and *list isn't written, so callers that want null on failure clear it
// beforehand.
VEK_RESULT GiveList(std::shared_ptr<Records> records, VekList* list)
{
    const std::uint32_t h = Handles().Add(HandleKind::List, std::move(records));
    if (h == 0)
        return VEK_E_NO_MEMORY;
    *list = reinterpret_cast<VekList>(static_cast<std::uintptr_t>(h));
    return VEK_OK;
}

// Makes one record per text, with the text as field 0, no numbers and no children. The strings are
// copied, so the list doesn't depend on the array or the store they came from.
std::shared_ptr<Records> TextList(const CStringArray& items)
{
    auto records = std::make_shared<Records>();
    records->reserve(static_cast<std::size_t>(items.GetSize()));
    for (int i = 0; i < items.GetSize(); ++i)
        records->push_back(Record{{items[i]}, {}, nullptr});
    return records;
}

// Gives null for an index outside the list. The sign is tested before the cast, since -1 as an
// unsigned size would be a huge number. The pointer is valid only while the caller holds the
// records.
const Record* Item(const Records& records, int index) noexcept
{
    return index >= 0 && static_cast<std::size_t>(index) < records.size() ? &records[static_cast<std::size_t>(index)]
                                                                          : nullptr;
}

bool RegistryTypeOk(int type) noexcept
{
    // Accepts bit 0 and at most one of the two view flags. So 0, 1, kView64 and kView32 | 1 pass,
    // while both views together or any other bit is refused.
    constexpr int views = CCfgReader::kView64 | CCfgReader::kView32;
    return (type & ~(views | 1)) == 0 && (type & views) != views;
}

// COM for the DOM documents of CUIx reads, on this thread for the call; a thread the host already
// set up in another model keeps its own.
using ComScope = vek::CComScope;

// fill on a live store's object, under its lock.
template <typename Fill>
VEK_RESULT ObjectCall(VekStore h, Fill&& fill)
{
    // Declared before the guard on purpose: locals are destroyed in reverse order, so the mutex is
    // unlocked before this reference, perhaps the last one, can destroy it.
    std::shared_ptr<StoreObject> object = FindStore(h);
    if (!object)
        return VEK_E_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(object->lock);
    // The handle may have been closed while this call waited for the lock; finding the object in
    // the table earlier is no proof that it is still open.
    if (object->closed)
        return VEK_E_INVALID_HANDLE;
    return fill(*object);
}

// ObjectCall for code that needs only the reader. What fill does to the store goes past the
// readOnly flag, so calls that change the store use ChangeCall.
template <typename Fill>
VEK_RESULT StoreCall(VekStore h, Fill&& fill)
{
    return ObjectCall(h, [&](StoreObject& o) { return fill(*o.store); });
}

// The same for calls that change the store: a read-only one refuses them.
template <typename Fill>
VEK_RESULT ChangeCall(VekStore h, Fill&& fill)
{
    // The read-only test comes before fill checks its arguments, so a bad argument on a read-only
    // store gives VEK_E_ACCESS_DENIED, not VEK_E_INVALID_ARG.
    return ObjectCall(h, [&](StoreObject& o) -> VEK_RESULT {
        if (o.readOnly)
            return VEK_E_ACCESS_DENIED;
        return fill(*o.store);
    });
}

// Writes the store; the failure's detail names the file or key and the system's code of the write.
VEK_RESULT SaveStore(CCall& call, CCfgReader& s)
{
    // Writes whether or not the store counts as changed; callers that want to skip an unchanged
    // store test the flag themselves, as SaveBeforeClose does.
    if (s.Save() == 1)
        return VEK_OK;
    // The system's reason for the failed write (5 access denied, 32 held by another program, 112
    // disk full, ...) is the result where the save had one.
    const unsigned long error = s.GetSaveError();
    call.Note(L"write", s.Get_m_File(), static_cast<unsigned int>(error));
    // A write that failed with 32 returns 32, which VekErrorText can put into words. A failure
    // without a system code would otherwise return 0, so it becomes VEK_E_FAILED.
    return error != 0 ? static_cast<VEK_RESULT>(error) : VEK_E_FAILED;
}

// A read-only store writes nothing; one that holds changes says so rather than drop them.
bool RefusesSave(CCall& call, const StoreObject& object)
{
    // False means only that there is nothing to refuse: the store may be writable, or read-only
    // without changes. Callers still decide whether to write.
    if (!object.readOnly || object.store->Get_m_HasChanged() != 1)
        return false;
    call.Note(L"write a read-only store", object.store->Get_m_File());
    return true;
}

// A changed store is written before its handle goes; one that cannot be written stays open, so
// that nothing is lost.
VEK_RESULT SaveBeforeClose(CCall& call, StoreObject& object)
{
    // The refusal comes first: a read-only store with changes must not reach SaveStore. A
    // read-only store without changes passes this and the next test and closes normally.
    if (RefusesSave(call, object))
        return VEK_E_ACCESS_DENIED;
    if (object.store->Get_m_HasChanged() != 1)
        return VEK_OK;
    return SaveStore(call, *object.store);
}

// Takes a store's handle out of the table under its lock, after check (the lock held) allowed it.
template <typename Check>
VEK_RESULT CloseStore(VekStore h, Check&& check)
{
    // Held in a local declared before the guard: Remove below drops the table's reference, and the
    // mutex must still exist when the guard unlocks it.
    std::shared_ptr<StoreObject> object = FindStore(h);
    if (!object)
        return VEK_E_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(object->lock);
    if (object->closed)
        return VEK_E_INVALID_HANDLE;
    // Runs while the handle is still in the table. If it refuses, for example because the save
    // failed, nothing has been taken out and the caller can go on using the same handle.
    const VEK_RESULT allowed = check(*object);
    if (allowed != VEK_OK)
        return allowed;
    // Remove and the closed flag are both done under the store's lock. A new call no longer finds
    // the handle, and one already waiting for the lock sees closed when it gets in.
    if (!Handles().Remove(Value(h), HandleKind::Store))
        return VEK_E_INVALID_HANDLE;
    object->closed = true;
    return VEK_OK;
}

}  // namespace

}  // namespace vek::capi

using namespace vek;
using namespace vek::capi;

extern "C" {

// A compile-time constant of this build, so a host can compare it with the header it was built
// against before making other calls.
int VEKAPI_CALL VekGetVersion(void)
{
    return VEK_VERSION_NUMBER;
}

VEK_RESULT VEKAPI_CALL VekErrorText(VEK_RESULT code, wchar_t* buffer, unsigned int* size)
{
    // __func__ is read here because inside the lambda it would name the lambda's call operator
    // instead of the exported function.
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (!OutputOk(buffer, size))
            return VEK_E_INVALID_ARG;
        // Static, so the rows are set up once and not on each call. The texts are literals, and
        // PutText copies them to the caller.
        static const struct {
            VEK_RESULT code;
            const wchar_t* text;
        } own[] = {
            {VEK_OK, L"done"},
            {VEK_E_NOT_FOUND, L"no such value, section, folder or file"},
            {VEK_E_ACCESS_DENIED, L"the store is read-only"},
            {VEK_E_INVALID_HANDLE, L"the handle is null, closed, foreign or of another kind"},
            {VEK_E_NO_MEMORY, L"out of memory; nothing changed"},
            {VEK_E_NOT_SUPPORTED, L"the store cannot do this"},
            {VEK_E_INVALID_ARG, L"an argument is null, out of range or an unterminated text"},
            {VEK_E_MORE_DATA, L"the buffer is too small; the size tells what is needed"},
            {VEK_E_NO_MORE_ITEMS, L"the item or field is outside the list"},
            {VEK_E_INTERNAL, L"unexpected failure inside the library"},
            {VEK_E_FAILED, L"the library could not do it (a save that did not write, ...)"},
        };
        for (const auto& row : own)
            if (row.code == code)
                return PutText(row.text, buffer, size);
        // Reached for codes without a row, such as the system codes SaveStore passes on. If the
        // system has no text either, the number itself is shown, so a successful answer is never
        // empty here.
        std::wstring text = SystemText(static_cast<unsigned int>(code));
        if (text.empty())
            text = L"error " + std::to_wstring(code);
        return PutText(text, buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekLastErrorDetail(VekErrorDetail* detail)
{
    // Not through CCall: asking must not replace what it asks for.
    if (detail == nullptr)
        return VEK_E_INVALID_ARG;
    // The detail belongs to the calling thread, so it has to be asked for on the thread whose call
    // failed. The pointers handed out lead into this record and hold only until it is replaced.
    const ErrorDetail* last = LastErrorDetail();
    if (last == nullptr)
        return VEK_E_NOT_FOUND;
    *detail = {last->result,          last->systemCode,         last->function.c_str(),
               last->object.c_str(), last->step.c_str(),       last->systemText.c_str()};
    return VEK_OK;
}

// The handle is judged before the output pointer, so a closed list with a null count gives
// VEK_E_INVALID_HANDLE.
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

// Reads one text. The usual loop asks with *size 0 for the needed length, then again with a buffer
// of that size; the records don't change in between.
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
        // The null test must stand first, since the last test follows item. The sign of field is
        // checked before its cast for the same reason as the index in Item.
        if (item == nullptr || field < 0 || static_cast<std::size_t>(field) >= item->texts.size())
            return PutNothing(VEK_E_NO_MORE_ITEMS, buffer, size);
        return PutText(item->texts[static_cast<std::size_t>(field)], buffer, size);
    });
}

// Shorthand for text field 0, enough for lists made by TextList, whose records have no other
// field. A failure is recorded under VekListGetField, where the CCall is.
VEK_RESULT VEKAPI_CALL VekListGetItem(VekList list, int index, wchar_t* buffer, unsigned int* size)
{
    return VekListGetField(list, index, 0, buffer, size);
}

// Reads one number field. Records from TextList and VekCfgListEntries have none, so for them even
// field 0 gives VEK_E_NO_MORE_ITEMS.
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
        if (item == nullptr || field < 0 || static_cast<std::size_t>(field) >= item->numbers.size())
            return VEK_E_NO_MORE_ITEMS;
        *value = item->numbers[static_cast<std::size_t>(field)];
        return VEK_OK;
    });
}

// Goes one level down, for example from an installation to its profiles. Two calls for the same
// item give two handles onto the same records, and each has to be closed.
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

// Closes this handle only: child lists taken from it stay open. A second close, or a store's
// handle, finds nothing to remove and gives VEK_E_INVALID_HANDLE.
VEK_RESULT VEKAPI_CALL VekListClose(VekList list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return Handles().Remove(Value(list), HandleKind::List) ? VEK_OK : VEK_E_INVALID_HANDLE;
    });
}

// Forwards with the ANSI option and has no CCall of its own, so failures are recorded under the
// name VekCfgOpenEx.
VEK_RESULT VEKAPI_CALL VekCfgOpen(const wchar_t* path, int registryType, VekStore* store)
{
    return VekCfgOpenEx(path, registryType, VEK_OPEN_NEW_FILE_ANSI, store);
}

// Success means that a handle exists, not that the file or key could be read. This lets a caller
// open a file that doesn't exist yet, set values and save it.
VEK_RESULT VEKAPI_CALL VekCfgOpenEx(const wchar_t* path, int registryType, int options, VekStore* store)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (store == nullptr)
            return VEK_E_INVALID_ARG;
        *store = nullptr;
        // *store is already null here, so a caller who ignores the result holds an invalid handle
        // and not an old one. The comparison of options relies on the two named constants being
        // the ends of the range.
        if (!TextOk(path) || *path == L'\0' || !RegistryTypeOk(registryType) || options < VEK_OPEN_NEW_FILE_ANSI ||
            options > VEK_OPEN_NEW_FILE_UTF16)
            return VEK_E_INVALID_ARG;
        auto object = std::make_shared<StoreObject>();
        // The encoding goes in before the load: a file with content replaces it with its own, a
        // new or empty one keeps it for its first save.
        object->store = std::make_unique<CCfgReader>();
        CCfgReader& s = *object->store;
        // Set before Load, which needs to know the registry view when path names a key.
        s.SetRegistryType(registryType);
        s.Get_m_FileType() = options == VEK_OPEN_NEW_FILE_UTF8    ? TextFileType::Utf8Bom
                             : options == VEK_OPEN_NEW_FILE_UTF16 ? TextFileType::Utf16LE
                                                                  : TextFileType::Ansi;
        s.Load(path);  // a key or file that cannot be read gives a store VekCfgIsLoaded reports
        // The object goes into the table only when it is complete, because other threads can reach
        // it from this moment. If the table is full, the local reference is the last one and the
        // store is freed.
        const std::uint32_t h = Handles().Add(HandleKind::Store, object);
        if (h == 0)
            return VEK_E_NO_MEMORY;
        *store = reinterpret_cast<VekStore>(static_cast<std::uintptr_t>(h));
        return VEK_OK;
    });
}

// Tells a store whose file or key was read from one that was opened without it; the reader's
// answer is reduced to 0 or 1.
VEK_RESULT VEKAPI_CALL VekCfgIsLoaded(VekStore store, int* loaded)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return StoreCall(store, [&](CCfgReader& s) -> VEK_RESULT {
            if (loaded == nullptr)
                return VEK_E_INVALID_ARG;
            *loaded = s.IsInit() != 0 ? 1 : 0;
            return VEK_OK;
        });
    });
}

// Reads one value as text; defaultValue may be null. The value is copied out while the store's
// lock is held, so a change on another thread can't mix with it.
VEK_RESULT VEKAPI_CALL VekCfgGet(VekStore store, const wchar_t* section, const wchar_t* key,
                                 const wchar_t* defaultValue, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return StoreCall(store, [&](CCfgReader& s) -> VEK_RESULT {
            if (!OutputOk(buffer, size) || !TextOk(section) || !TextOk(key) || !OptionalTextOk(defaultValue))
                return VEK_E_INVALID_ARG;
            std::wstring value;
            // Anything but 1 counts as not found: the buffer becomes empty and *size keeps the
            // caller's value.
            if (s.GetValue(value, section, key, defaultValue) != 1)
                return PutNothing(VEK_E_NOT_FOUND, buffer, size);
            return PutText(value, buffer, size);
        });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgGetInt(VekStore store, const wchar_t* section, const wchar_t* key, int defaultValue,
                                    int flagMode, int* value)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return StoreCall(store, [&](CCfgReader& s) -> VEK_RESULT {
            if (value == nullptr || !TextOk(section) || !TextOk(key))
                return VEK_E_INVALID_ARG;
            // Starts as the default, so *value is defined even if the reader leaves it alone. It
            // is written for VEK_E_NOT_FOUND too, which lets a caller use the number and ignore
            // the result.
            int out = defaultValue;
            const int found = s.GetIntValue(out, section, key, defaultValue, flagMode);
            *value = out;
            return found == 1 ? VEK_OK : VEK_E_NOT_FOUND;
        });
    });
}

// Changes the value in the store only; VekCfgSave or VekCfgClose writes it. An empty value is
// allowed, but an empty section or key is refused.
VEK_RESULT VEKAPI_CALL VekCfgSet(VekStore store, const wchar_t* section, const wchar_t* key, const wchar_t* value)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return ChangeCall(store, [&](CCfgReader& s) -> VEK_RESULT {
            if (!TextOk(section) || !TextOk(key) || !TextOk(value) || *section == L'\0' || *key == L'\0')
                return VEK_E_INVALID_ARG;
            return s.SetValue(section, key, value) == 1 ? VEK_OK : VEK_E_FAILED;
        });
    });
}

// flagMode goes to the reader unchecked, as in VekCfgGetInt, so a number should be read back with
// the mode it was written with.
VEK_RESULT VEKAPI_CALL VekCfgSetInt(VekStore store, const wchar_t* section, const wchar_t* key, int value,
                                    int flagMode)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return ChangeCall(store, [&](CCfgReader& s) -> VEK_RESULT {
            if (!TextOk(section) || !TextOk(key) || *section == L'\0' || *key == L'\0')
                return VEK_E_INVALID_ARG;
            return s.SetIntValue(section, key, value, flagMode) == 1 ? VEK_OK : VEK_E_FAILED;
        });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgListSections(VekStore store, VekList* list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return StoreCall(store, [&](CCfgReader& s) -> VEK_RESULT {
            if (list == nullptr)
                return VEK_E_INVALID_ARG;
            *list = nullptr;
            CStringArray names;
            std::wstring name;
            // Counts up from 0 until the reader has no section of that number. The store's lock is
            // held for the whole loop, so the numbering can't shift in the middle.
            for (int n = 0; s.GetSectionName(name, n); ++n)
                names.Add(name);
            return GiveList(TextList(names), list);
        });
    });
}

// Each record has the key as field 0 and the value as field 1. The list is a copy: later changes
// to the store don't show in it.
VEK_RESULT VEKAPI_CALL VekCfgListEntries(VekStore store, const wchar_t* section, int central, VekList* list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return StoreCall(store, [&](CCfgReader& s) -> VEK_RESULT {
            if (list == nullptr)
                return VEK_E_INVALID_ARG;
            *list = nullptr;
            if (!TextOk(section))
                return VEK_E_INVALID_ARG;
            CStringArray keys, values;
            if (!s.GetSection(keys, values, section, central)) {
                // A section without entries still exists; only a missing one is "not found".
                std::wstring ignored;
                // Asks for a key that ordinary files don't contain, with an empty default: the
                // reader answers 1 when the section is there, and the call then goes on to give an
                // empty list.
                if (s.GetValue(ignored, section, L"\x01", L"") != 1)
                    return VEK_E_NOT_FOUND;
            }
            auto records = std::make_shared<Records>();
            // Pairs keys and values by position and stops at the shorter array, so neither is read
            // past its end.
            for (int i = 0; i < keys.GetSize() && i < values.GetSize(); ++i)
                records->push_back(Record{{keys[i], values[i]}, {}, nullptr});
            return GiveList(std::move(records), list);
        });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgSave(VekStore store)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return ObjectCall(store, [&](StoreObject& o) -> VEK_RESULT {
            // Saving a read-only store without changes succeeds without writing; with changes it
            // is refused, and the changes stay in the store.
            if (o.readOnly)
                return RefusesSave(call, o) ? VEK_E_ACCESS_DENIED : VEK_OK;
            return SaveStore(call, *o.store);
        });
    });
}

// If the save fails, the handle stays open: the caller can try again after removing the cause, or
// give the changes up with VekCfgDiscard.
VEK_RESULT VEKAPI_CALL VekCfgClose(VekStore store)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return CloseStore(store, [&](StoreObject& o) { return SaveBeforeClose(call, o); });
    });
}

// Closes without writing, and works on a read-only store with changes too, which VekCfgClose
// refuses.
VEK_RESULT VEKAPI_CALL VekCfgDiscard(VekStore store)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return CloseStore(store, [](StoreObject& o) -> VEK_RESULT {
            // The flag goes down before the handle leaves the table, so the store no longer counts
            // as changed when its last reference is dropped.
            o.store->Get_m_HasChanged() = 0;
            return VEK_OK;
        });
    });
}

// Makes one store the central store of another. On success the central handle is used up: its
// reader belongs to the outer store and must not be closed by the caller. A null central passes a
// null reader on.
VEK_RESULT VEKAPI_CALL VekCfgSetCentral(VekStore store, VekStore central)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        // A store given as its own central would be closed by the steps below before it could take
        // anything.
        if (central != nullptr && Value(central) == Value(store))
            return VEK_E_INVALID_ARG;
        std::shared_ptr<StoreObject> outer = FindStore(store);
        if (!outer)
            return VEK_E_INVALID_HANDLE;
        // Declared before the outer guard, so on the early return a reader nobody takes is
        // destroyed after the outer lock is released.
        std::unique_ptr<CCfgReader> taken;
        if (central != nullptr) {
            // The central store leaves the table first, written if changed, so that no call reaches
            // it any more; the outer store's lock is not held meanwhile (no two locks at once).
            std::shared_ptr<StoreObject> inner = FindStore(central);
            if (!inner)
                return VEK_E_INVALID_HANDLE;
            // A central store that can't be written stops the whole call here: it keeps its
            // handle, and the outer store is unchanged.
            const VEK_RESULT closed = CloseStore(central, [&](StoreObject& o) { return SaveBeforeClose(call, o); });
            if (closed != VEK_OK)
                return closed;
            // CloseStore has released this lock again, so it is taken once more for the move. A
            // call that was waiting for it either ran before and saw closed, or runs later and
            // sees it too, so none meets the emptied pointer.
            std::lock_guard<std::mutex> guard(inner->lock);
            taken = std::move(inner->store);
        }
        std::lock_guard<std::mutex> guard(outer->lock);
        // The outer store was found without its lock, and another thread may have closed it while
        // the central one was being written.
        if (outer->closed) {
            // Closed in between: the central store goes with nobody to own it, unwritten changes
            // there are none (it was written above).
            return VEK_E_INVALID_HANDLE;
        }
        // release() ends the ownership here, so the reader isn't deleted when taken goes out of
        // scope; the outer store has it from now on.
        outer->store->SetCentral(taken.release(), 1);
        return VEK_OK;
    });
}

VEK_RESULT VEKAPI_CALL VekCfgSetTimeout(VekStore store, int milliseconds)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return ObjectCall(store, [&](StoreObject& o) -> VEK_RESULT {
            if (milliseconds < 0)
                return VEK_E_INVALID_ARG;
            // Stored twice: the reader uses its copy, and this one lets VekCfgReload put the
            // setting back after Load has reset it. Zero is accepted, negative values are not.
            o.timeout = milliseconds;
            o.store->SetTimeout(milliseconds);
            return VEK_OK;
        });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgSetReadOnly(VekStore store, int readOnly)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return ObjectCall(store, [&](StoreObject& o) -> VEK_RESULT {
            if (readOnly != 0 && readOnly != 1)
                return VEK_E_INVALID_ARG;
            // Takes effect at once for ChangeCall. Changes made earlier aren't dropped: saving or
            // closing is refused while they remain, until the store is made writable again or
            // discarded.
            o.readOnly = readOnly == 1;
            o.store->SetReadOnly(readOnly);
            return VEK_OK;
        });
    });
}

// Reads the store's file or key again. It goes through ObjectCall and not ChangeCall, so a
// read-only store can be reloaded; lines not yet saved are replaced.
VEK_RESULT VEKAPI_CALL VekCfgReload(VekStore store)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return ObjectCall(store, [&](StoreObject& o) -> VEK_RESULT {
            CCfgReader& s = *o.store;
            ::SetLastError(0);
            const int loaded = s.Load(nullptr);
            // Read directly after Load, before the setters below can change the thread's last
            // error. It was set to 0 before the load, so an older error isn't taken for this one.
            const DWORD error = ::GetLastError();
            // Load clears the caller's settings with the lines.
            s.SetTimeout(o.timeout);
            s.SetReadOnly(o.readOnly ? 1 : 0);
            // The settings are already back at this point, so a failed load too leaves the store
            // with the caller's timeout and read-only state.
            if (loaded != 1) {
                // The store keeps the reason its file could not be read; the last error is a fallback.
                const unsigned long reason = s.GetSaveError() != 0 ? s.GetSaveError() : error;
                call.Note(L"read", s.Get_m_File(), static_cast<unsigned int>(reason));
                return VEK_E_FAILED;
            }
            return VEK_OK;
        });
    });
}

namespace {

// A section header line's name, or nothing for another line.
std::optional<std::wstring_view> HeaderName(std::wstring_view line)
{
    if (line.size() < 2 || line.front() != L'[')
        return std::nullopt;
    // The last bracket ends the name, so "[a]b]" gives "a]b" and text after the bracket is
    // ignored: "[ Main ] ; note" gives "Main". The result is a view into line and must not outlive
    // it.
    const std::size_t close = line.rfind(L']');
    if (close == std::wstring_view::npos || close == 0)
        return std::nullopt;
    std::wstring_view name = line.substr(1, close - 1);
    while (!name.empty() && (name.front() == L' ' || name.front() == L'\t'))
        name.remove_prefix(1);
    while (!name.empty() && (name.back() == L' ' || name.back() == L'\t'))
        name.remove_suffix(1);
    return name;
}

// The text before the first equals sign without its trailing blanks: "Size = 10=x" gives "Size".
// Without an equals sign the whole line comes back, so RemoveLines tests for one first.
std::wstring_view EntryKey(std::wstring_view line)
{
    std::wstring_view key = line.substr(0, line.find(L'='));
    while (!key.empty() && (key.back() == L' ' || key.back() == L'\t'))
        key.remove_suffix(1);
    return key;
}

// Asks the reader's index, not the raw lines, whether the key is still there. The 0 leaves the
// central store out: a value of the same key there must not make a successful removal look like a
// failed one.
bool HasOwnKey(CCfgReader& s, const wchar_t* section, const wchar_t* key)
{
    CStringArray keys, values;
    s.GetSection(keys, values, section, 0);
    for (int i = 0; i < keys.GetSize(); ++i)
        if (EqualsOrdinalNoCase(keys[i], key))
            return true;
    return false;
}

// Removes a file store's lines of key in section (null key: the section's header and all its lines)
// and indexes the rest. The store's own answer decides whether anything was there and whether it is
// gone; on any doubt the lines are put back as they were.
VEK_RESULT RemoveLines(CCall& call, CCfgReader& s, const wchar_t* section, const wchar_t* key)
{
    HKEY root = nullptr;
    std::wstring subkey;
    // Registry stores are refused before anything is touched, because removing lines from memory
    // is a way of deleting that fits only a text file.
    if (SplitRegistryPath(s.Get_m_File().c_str(), root, subkey) == 1) {
        call.Note(L"remove from a registry store", s.Get_m_File());
        return VEK_E_NOT_SUPPORTED;
    }
    std::vector<std::wstring>& lines = s.Get_m_Data().Items();
    // A real copy is needed: lines refers to the reader's own vector, which is replaced below, and
    // the rollback has to restore it.
    const std::vector<std::wstring> before = lines;
    const std::wstring original = s.Get_m_Original();
    std::vector<std::wstring> kept;
    kept.reserve(lines.size());
    bool inSection = false, removed = false;
    for (const std::wstring& line : lines) {
        if (const auto name = HeaderName(line)) {
            // Decided anew at each header, so repeated sections are all covered. Removing x from A
            // in "[A] x=1 [B] x=2 [a] x=3" keeps "[A] [B] x=2 [a]"; removing section A keeps "[B]
            // x=2".
            inSection = EqualsOrdinalNoCase(*name, section);
            if (inSection && key == nullptr) {
                removed = true;
                continue;
            }
        } else if (inSection && (key == nullptr || (line.find(L'=') != std::wstring::npos &&
                                                   EqualsOrdinalNoCase(EntryKey(line), key)))) {
            removed = true;
            continue;
        }
        kept.push_back(line);
    }
    // Nothing has been changed up to here, so this return needs no rollback.
    if (!removed) {
        call.Note(key != nullptr ? L"find value" : L"find section", key != nullptr ? key : section);
        return VEK_E_NOT_FOUND;
    }
    lines.swap(kept);
    // Read before BuildIndex runs, so the rollback can restore the flag as the caller left it.
    const int changed = s.Get_m_HasChanged();
    // BuildIndex takes the lines as the text last saved; the save must still see them changed.
    const bool indexed = s.BuildIndex() == 1 && (key == nullptr || !HasOwnKey(s, section, key));
    if (!indexed) {
        // The lines go back first and are indexed again; the original text and the change flag
        // follow, because BuildIndex would overwrite them if they were set earlier.
        s.Get_m_Data().Items() = before;
        s.BuildIndex();
        s.Get_m_Original() = original;
        s.Get_m_HasChanged() = changed;
        call.Note(L"index", s.Get_m_File());
        return VEK_E_FAILED;
    }
    // With the text last saved put back and the flag up, the next save sees a difference and
    // writes the shorter file.
    s.Get_m_Original() = original;
    s.Get_m_HasChanged() = 1;
    return VEK_OK;
}

}  // namespace

// Removes every line of the key in the section, in memory until the next save. The section header
// stays, even when no entry is left under it.
VEK_RESULT VEKAPI_CALL VekCfgDeleteValue(VekStore store, const wchar_t* section, const wchar_t* key)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return ChangeCall(store, [&](CCfgReader& s) -> VEK_RESULT {
            if (!TextOk(section) || !TextOk(key) || *section == L'\0' || *key == L'\0')
                return VEK_E_INVALID_ARG;
            return RemoveLines(call, s, section, key);
        });
    });
}

// The null key makes RemoveLines drop the header and all that follows it up to the next header,
// comments and blank lines included.
VEK_RESULT VEKAPI_CALL VekCfgDeleteSection(VekStore store, const wchar_t* section)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return ChangeCall(store, [&](CCfgReader& s) -> VEK_RESULT {
            if (!TextOk(section) || *section == L'\0')
                return VEK_E_INVALID_ARG;
            return RemoveLines(call, s, section, nullptr);
        });
    });
}

VEK_RESULT VEKAPI_CALL VekGetEdition(int* code, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (code == nullptr || !OutputOk(buffer, size))
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        // A local takes the code, so *code is written only after detection has returned. It is
        // then set even if the name doesn't fit and the result is VEK_E_MORE_DATA.
        int c = 0;
        std::wstring name;
        DetectProductEdition(&c, name);
        *code = c;
        return PutText(name, buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekGetProductFolder(int kind, int year, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (!OutputOk(buffer, size) || kind < VEK_FOLDER_CENTRAL || kind > VEK_FOLDER_USER)
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        wchar_t folder[kPathChars] = {};
        switch (kind) {
        case VEK_FOLDER_CENTRAL: GetCentralAppDir(folder, year); break;
        case VEK_FOLDER_CENTRAL_R: GetCentralRAppDir(folder, year); break;
        case VEK_FOLDER_LOCAL: GetLocalAppDir(folder, year); break;
        case VEK_FOLDER_LOCAL_R: GetLocalRAppDir(folder, year); break;
        // The range check above leaves this branch for VEK_FOLDER_USER. A new folder kind needs
        // its own case and a wider check.
        default: GetUserAppDir(folder, year); break;
        }
        // Makes sure PutText finds a terminator inside the array. The array starts zeroed, so a
        // function that found no folder leaves the empty text tested next.
        folder[kPathChars - 1] = L'\0';
        if (folder[0] == L'\0')
            return PutNothing(VEK_E_NOT_FOUND, buffer, size);
        return PutText(folder, buffer, size);
    });
}

// Replaces the variables in a text by their values. The result can be longer than the input, so
// its size has to be asked for rather than guessed.
VEK_RESULT VEKAPI_CALL VekExpandPath(const wchar_t* text, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (!TextOk(text) || !OutputOk(buffer, size))
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        std::wstring out;
        ExpandPathVariables(text, out);
        return PutText(out, buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekPortablePath(const wchar_t* path, int tableChoice, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (!TextOk(path) || !OutputOk(buffer, size))
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        // The function fills both forms in one go; this call gives out the portable one, and
        // VekExpandPath serves the other direction.
        std::wstring portable, expanded;
        ResolvePathVariables(portable, expanded, path, tableChoice);
        return PutText(portable, buffer, size);
    });
}

// release may be null, and is passed on like that. When no product is found, the result is VEK_OK
// with an empty list.
VEK_RESULT VEKAPI_CALL VekAcadListProducts(const wchar_t* release, VekList* list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (list == nullptr)
            return VEK_E_INVALID_ARG;
        *list = nullptr;
        if (!OptionalTextOk(release))
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        CStringArray keys;
        ListAcadProductKeys(keys, release);
        return GiveList(TextList(keys), list);
    });
}

VEK_RESULT VEKAPI_CALL VekAcadGetWorkingRelease(wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (!OutputOk(buffer, size))
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        // Kept as a string of its own while the lock is held, so PutText works on text that
        // another thread's VekAcadSetWorkingYear can't change.
        const std::wstring release = GetWorkingRelease();
        return PutText(release, buffer, size);
    });
}

// Changes state of the whole process: later Acad queries on other threads see the new release too.
// VekAcadGetWorkingRelease shows what is selected.
VEK_RESULT VEKAPI_CALL VekAcadSetWorkingYear(int year)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        SelectReleaseByYear(year);
        return VEK_OK;
    });
}

VEK_RESULT VEKAPI_CALL VekAcadReleaseOfYear(int year, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (!OutputOk(buffer, size))
            return VEK_E_INVALID_ARG;
        const wchar_t* release = ReleaseOfYear(year);
        // A year without a release gives VEK_OK with an empty text and size 1, not
        // VEK_E_NOT_FOUND.
        return PutText(release != nullptr ? release : L"", buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekAcadGet(int what, const wchar_t* productKey, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (!OutputOk(buffer, size) || what < VEK_ACAD_KEY || what > VEK_ACAD_DIR || !OptionalTextOk(productKey))
            return VEK_E_INVALID_ARG;
        // The key queries answer for the current product only.
        if (productKey != nullptr && (what == VEK_ACAD_KEY || what == VEK_ACAD_PROFILE_KEY))
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        std::wstring value;
        switch (what) {
        case VEK_ACAD_KEY: GetAcadKey(value); break;
        case VEK_ACAD_PROFILE_KEY: GetAcadProfileKey(value); break;
        case VEK_ACAD_EXE: GetAcadExe(value, productKey); break;
        // Serves VEK_ACAD_DIR, the one value the range check leaves. In all four cases an empty
        // result is what says "not found".
        default: GetAcadDir(value, productKey); break;
        }
        if (value.empty())
            return PutNothing(VEK_E_NOT_FOUND, buffer, size);
        return PutText(value, buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekAcadIsLT(int* isLT)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (isLT == nullptr)
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        *isLT = IsAutoCADLT() != 0 ? 1 : 0;
        return VEK_OK;
    });
}

VEK_RESULT VEKAPI_CALL VekAcadDirsOfYear(int year, int roamable, VekList* list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (list == nullptr)
            return VEK_E_INVALID_ARG;
        *list = nullptr;
        if (roamable != 0 && roamable != 1)
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        ComScope com;
        // Five zeroed buffers, one per folder. The list made from them has five items in this
        // order, and a folder left empty keeps its place, so an index always means the same
        // folder.
        wchar_t dirs[5][kPathChars] = {};
        const int found = roamable ? GetAcadRoamableDirs(year, dirs[0], dirs[1], dirs[2], dirs[3], dirs[4])
                                   : GetAcadDirs(year, dirs[0], dirs[1], dirs[2], dirs[3], dirs[4]);
        if (!found)
            return VEK_E_NOT_FOUND;
        CStringArray items;
        for (auto& dir : dirs) {
            dir[kPathChars - 1] = L'\0';
            items.Add(dir);
        }
        return GiveList(TextList(items), list);
    });
}

// Gives one item per folder of the support path; an empty path gives an empty list and VEK_OK.
VEK_RESULT VEKAPI_CALL VekAcadSupportPath(int allProfiles, VekList* list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (list == nullptr)
            return VEK_E_INVALID_ARG;
        *list = nullptr;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        CStringArray paths;
        GetAcadSupportPath(paths, allProfiles);
        return GiveList(TextList(paths), list);
    });
}

VEK_RESULT VEKAPI_CALL VekAcadFindFile(const wchar_t* name, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (!TextOk(name) || *name == L'\0' || !OutputOk(buffer, size))
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        std::wstring path;
        // Both conditions are needed for a success: the search reports a hit and has really given
        // a path.
        if (!AcadFindFile(name, path) || path.empty())
            return PutNothing(VEK_E_NOT_FOUND, buffer, size);
        return PutText(path, buffer, size);
    });
}

namespace {

enum class CuixQuery { Workspaces, Tabs, Partials };

// Shared body of the three CUIx calls. The exported function passes its own CCall in, so notes
// made here are recorded under the name the host called.
VEK_RESULT CuixList(CCall& call, CuixQuery query, const wchar_t* file, const wchar_t* workspace, VekList* list)
{
    if (list == nullptr)
        return VEK_E_INVALID_ARG;
    *list = nullptr;
    if (!TextOk(file) || *file == L'\0' || !OptionalTextOk(workspace))
        return VEK_E_INVALID_ARG;
    std::lock_guard<std::recursive_mutex> guard(LibraryLock());
    // Declared before cuix, so that it is destroyed after it: COM must still be running when the
    // file object lets go of its documents.
    ComScope com;
    _CReadOnlyCuixFile cuix(file);
    CStringArray items;
    int found = 0;
    switch (query) {
    case CuixQuery::Workspaces: found = GetWorkspaceNames(cuix, items); break;
    case CuixQuery::Tabs: found = GetWorkspaceTabIds(cuix, items, workspace); break;
    case CuixQuery::Partials: found = GetPartialMenuFiles(cuix, items); break;
    }
    // A failed read that still gave items counts as a result, and a successful read without items
    // gives an empty list. Only a failure with nothing to show goes on to look for the reason.
    if (!found && items.GetSize() == 0) {
        // Which of the three it was: no file, no companion to read packages, or no package.
        if (!FileExists(file))
            call.Note(L"open file", file, ERROR_FILE_NOT_FOUND);
        else if (::GetModuleHandleW(L"MENPACK.dll") == nullptr)
            call.Note(L"load companion", GetOwnModuleFolder() + L"menpack.dll", ERROR_MOD_NOT_FOUND);
        else
            call.Note(L"read package", file);
        // All three reasons return this same code; the host tells them apart through
        // VekLastErrorDetail.
        return VEK_E_NOT_FOUND;
    }
    return GiveList(TextList(items), list);
}

}  // namespace

VEK_RESULT VEKAPI_CALL VekCuixWorkspaces(const wchar_t* file, VekList* list)
{
    CCall call(__func__);
    return call.Run([&] { return CuixList(call, CuixQuery::Workspaces, file, nullptr, list); });
}

// workspace may be null and is then passed on as null; the other two queries have no use for it.
VEK_RESULT VEKAPI_CALL VekCuixRibbonTabs(const wchar_t* file, const wchar_t* workspace, VekList* list)
{
    CCall call(__func__);
    return call.Run([&] { return CuixList(call, CuixQuery::Tabs, file, workspace, list); });
}

VEK_RESULT VEKAPI_CALL VekCuixPartialMenus(const wchar_t* file, VekList* list)
{
    CCall call(__func__);
    return call.Run([&] { return CuixList(call, CuixQuery::Partials, file, nullptr, list); });
}

// Builds three levels: installations, their profiles, and the workspaces of each profile. A host
// walks down with VekListGetChildren and addresses the fields by the positions set here, so new
// fields belong at the end.
VEK_RESULT VEKAPI_CALL VekAcadInstallations(int year, int productOption, int withoutCuix, VekList* list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (list == nullptr)
            return VEK_E_INVALID_ARG;
        *list = nullptr;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        ComScope com;
        auto records = std::make_shared<Records>();
        {
            // Selects the year's release for this block only. It is declared before infos, so it
            // is still in force while they are filled, copied and destroyed.
            WorkingReleaseScope scope(year);
            CAutoCADInfos infos;
            infos.Fill(productOption, withoutCuix);
            for (int i = 0; i < infos.GetSize(); ++i) {
                const CAutoCADInfo& info = infos[i];
                // Text fields 0 to 5 and number field 0 of an installation. The profiles go into
                // the child list, which exists from the start and stays empty if there are none.
                Record r{{info.m_KeyName, info.m_Name, info.m_AcadExe, info.m_ProductKey, info.m_ProductCode,
                          info.m_SerialNumber},
                         {info.m_State},
                         std::make_shared<Records>()};
                for (int j = 0; j < info.m_Profiles.GetSize(); ++j) {
                    const CAutoCADProfile& p = info.m_Profiles[j];
                    Record pr{{p.m_Name, p.m_MenuFile, p.m_CreatedFrom},
                              {p.m_State, p.m_IsPureAcadProfile},
                              std::make_shared<Records>()};
                    // Workspaces are the lowest level: name and state, with null children, which
                    // VekListGetChildren turns into an empty list.
                    for (int k = 0; k < p.m_WorkSpaces.GetSize(); ++k)
                        pr.children->push_back(Record{{p.m_WorkSpaces[k].m_Name}, {p.m_WorkSpaces[k].m_State}, nullptr});
                    r.children->push_back(std::move(pr));
                }
                records->push_back(std::move(r));
            }
        }
        return GiveList(std::move(records), list);
    });
}

}  // extern "C"

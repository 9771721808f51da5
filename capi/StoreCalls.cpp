// The C interface's configuration stores: open, read, change, delete from, save and close a file or
// registry store through its handle; each call holds the store's own lock.
#include "vek/VekSupport.h"

#include "capi/Common.h"
#include "capi/ErrorDetail.h"
#include "capi/HandleTable.h"
#include "capi/Unload.h"

#include "config/CfgReader.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "base/Win.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vek::capi {

namespace {

struct StoreObject {
    std::mutex lock;
    std::unique_ptr<CCfgReader> store;
    // Set under the lock by the call that takes the handle out of the table: a call that found the
    // object before then and waited for the lock is refused, so nothing reaches a closed store.
    bool closed = false;
    // What the caller set, kept here because a load resets the store's own (Clear).
    bool readOnly = false;
    int timeout = CCfgReader::kDefaultTimeout;
    ~StoreObject()
    {
        // A store the host left open at unload is dropped unwritten: no file or registry work
        // under the loader lock.
        if (store && Unloading())
            store->Get_m_HasChanged() = 0;
    }
};

std::shared_ptr<StoreObject> FindStore(VekStore h)
{
    return std::static_pointer_cast<StoreObject>(Handles().Find(Value(h), HandleKind::Store));
}

bool RegistryTypeOk(int type) noexcept
{
    constexpr int views = CCfgReader::kView64 | CCfgReader::kView32;
    return (type & ~(views | 1)) == 0 && (type & views) != views;
}

// fill on a live store's object, under its lock.
template <typename Fill>
VEK_RESULT ObjectCall(VekStore h, Fill&& fill)
{
    std::shared_ptr<StoreObject> object = FindStore(h);
    if (!object)
        return VEK_E_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(object->lock);
    if (object->closed)
        return VEK_E_INVALID_HANDLE;
    return fill(*object);
}

template <typename Fill>
VEK_RESULT StoreCall(VekStore h, Fill&& fill)
{
    return ObjectCall(h, [&](StoreObject& o) { return fill(*o.store); });
}

// The same for calls that change the store: a read-only one refuses them.
template <typename Fill>
VEK_RESULT ChangeCall(VekStore h, Fill&& fill)
{
    return ObjectCall(h, [&](StoreObject& o) -> VEK_RESULT {
        if (o.readOnly)
            return VEK_E_ACCESS_DENIED;
        return fill(*o.store);
    });
}

// Writes the store; the failure's detail names the file or key and the system's code of the write.
VEK_RESULT SaveStore(CCall& call, CCfgReader& s)
{
    if (s.Save() == 1)
        return VEK_OK;
    // The system's reason for the failed write (5 access denied, 32 held by another program, 112
    // disk full, ...) is the result where the save had one.
    const unsigned long error = s.GetSaveError();
    call.Note(L"write", s.Get_m_File(), static_cast<unsigned int>(error));
    return error != 0 ? static_cast<VEK_RESULT>(error) : VEK_E_FAILED;
}

// A read-only store writes nothing; one that holds changes says so rather than drop them.
bool RefusesSave(CCall& call, const StoreObject& object)
{
    if (!object.readOnly || object.store->Get_m_HasChanged() != 1)
        return false;
    call.Note(L"write a read-only store", object.store->Get_m_File());
    return true;
}

// A changed store is written before its handle goes; one that cannot be written stays open, so
// that nothing is lost.
VEK_RESULT SaveBeforeClose(CCall& call, StoreObject& object)
{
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
    std::shared_ptr<StoreObject> object = FindStore(h);
    if (!object)
        return VEK_E_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(object->lock);
    if (object->closed)
        return VEK_E_INVALID_HANDLE;
    const VEK_RESULT allowed = check(*object);
    if (allowed != VEK_OK)
        return allowed;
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

VEK_RESULT VEKAPI_CALL VekCfgOpen(const wchar_t* path, int registryType, VekStore* store)
{
    return VekCfgOpenEx(path, registryType, VEK_OPEN_NEW_FILE_ANSI, store);
}

VEK_RESULT VEKAPI_CALL VekCfgOpenEx(const wchar_t* path, int registryType, int options, VekStore* store)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (store == nullptr)
            return VEK_E_INVALID_ARG;
        *store = nullptr;
        if (!TextOk(path) || *path == L'\0' || !RegistryTypeOk(registryType) || options < VEK_OPEN_NEW_FILE_ANSI ||
            options > VEK_OPEN_NEW_FILE_UTF16)
            return VEK_E_INVALID_ARG;
        auto object = std::make_shared<StoreObject>();
        // The encoding goes in before the load: a file with content replaces it with its own, a
        // new or empty one keeps it for its first save.
        object->store = std::make_unique<CCfgReader>();
        CCfgReader& s = *object->store;
        s.SetRegistryType(registryType);
        s.Get_m_FileType() = options == VEK_OPEN_NEW_FILE_UTF8    ? TextFileType::Utf8Bom
                             : options == VEK_OPEN_NEW_FILE_UTF16 ? TextFileType::Utf16LE
                                                                  : TextFileType::Ansi;
        s.Load(path);  // a key or file that cannot be read gives a store VekCfgIsLoaded reports
        const std::uintptr_t h = Handles().Add(HandleKind::Store, object);
        if (h == 0)
            return VEK_E_NO_MEMORY;
        *store = reinterpret_cast<VekStore>(h);
        return VEK_OK;
    });
}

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

VEK_RESULT VEKAPI_CALL VekCfgGet(VekStore store, const wchar_t* section, const wchar_t* key,
                                 const wchar_t* defaultValue, wchar_t* buffer, unsigned int* size)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return StoreCall(store, [&](CCfgReader& s) -> VEK_RESULT {
            if (!OutputOk(buffer, size) || !TextOk(section) || !TextOk(key) || !OptionalTextOk(defaultValue))
                return VEK_E_INVALID_ARG;
            std::wstring value;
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
            int out = defaultValue;
            const int found = s.GetIntValue(out, section, key, defaultValue, flagMode);
            *value = out;
            return found == 1 ? VEK_OK : VEK_E_NOT_FOUND;
        });
    });
}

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
            for (int n = 0; s.GetSectionName(name, n); ++n)
                names.Add(name);
            return GiveList(TextList(names), list);
        });
    });
}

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
                if (s.GetValue(ignored, section, L"\x01", L"") != 1)
                    return VEK_E_NOT_FOUND;
            }
            auto records = std::make_shared<Records>();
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
            if (o.readOnly)
                return RefusesSave(call, o) ? VEK_E_ACCESS_DENIED : VEK_OK;
            return SaveStore(call, *o.store);
        });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgClose(VekStore store)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return CloseStore(store, [&](StoreObject& o) { return SaveBeforeClose(call, o); });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgDiscard(VekStore store)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return CloseStore(store, [](StoreObject& o) -> VEK_RESULT {
            o.store->Get_m_HasChanged() = 0;
            return VEK_OK;
        });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgSetCentral(VekStore store, VekStore central)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        if (central != nullptr && Value(central) == Value(store))
            return VEK_E_INVALID_ARG;
        std::shared_ptr<StoreObject> outer = FindStore(store);
        if (!outer)
            return VEK_E_INVALID_HANDLE;
        std::unique_ptr<CCfgReader> taken;
        if (central != nullptr) {
            // The central store leaves the table first, written if changed, so that no call reaches
            // it any more; the outer store's lock is not held meanwhile (no two locks at once).
            std::shared_ptr<StoreObject> inner = FindStore(central);
            if (!inner)
                return VEK_E_INVALID_HANDLE;
            const VEK_RESULT closed = CloseStore(central, [&](StoreObject& o) { return SaveBeforeClose(call, o); });
            if (closed != VEK_OK)
                return closed;
            std::lock_guard<std::mutex> guard(inner->lock);
            taken = std::move(inner->store);
        }
        std::lock_guard<std::mutex> guard(outer->lock);
        if (outer->closed) {
            // Closed in between: the central store goes with nobody to own it, unwritten changes
            // there are none (it was written above).
            return VEK_E_INVALID_HANDLE;
        }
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
            o.readOnly = readOnly == 1;
            o.store->SetReadOnly(readOnly);
            return VEK_OK;
        });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgReload(VekStore store)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return ObjectCall(store, [&](StoreObject& o) -> VEK_RESULT {
            CCfgReader& s = *o.store;
            ::SetLastError(0);
            const int loaded = s.Load(nullptr);
            const DWORD error = ::GetLastError();
            // Load clears the caller's settings with the lines.
            s.SetTimeout(o.timeout);
            s.SetReadOnly(o.readOnly ? 1 : 0);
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

// The store removes the lines (null key: the section); a registry store is refused, as its save
// never removes a value.
VEK_RESULT RemoveLines(CCall& call, CCfgReader& s, const wchar_t* section, const wchar_t* key)
{
    HKEY root = nullptr;
    std::wstring subkey;
    if (SplitRegistryPath(s.Get_m_File().c_str(), root, subkey) == 1) {
        call.Note(L"remove from a registry store", s.Get_m_File());
        return VEK_E_NOT_SUPPORTED;
    }
    const int removed = key != nullptr ? s.DeleteValue(section, key) : s.DeleteSection(section);
    if (removed == 0) {
        call.Note(key != nullptr ? L"find value" : L"find section", key != nullptr ? key : section);
        return VEK_E_NOT_FOUND;
    }
    if (removed < 0) {
        call.Note(L"index", s.Get_m_File());
        return VEK_E_FAILED;
    }
    return VEK_OK;
}

}  // namespace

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

}  // extern "C"

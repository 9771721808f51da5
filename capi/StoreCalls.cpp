// The C interface's configuration stores: open, read, change, delete from, save and close a file or
// registry store through its handle; each call holds the store's own lock.
#include "vek/VekSupport.h"

#include "capi/Common.h"
#include "capi/ErrorDetail.h"
#include "capi/HandleTable.h"
#include "capi/Unload.h"

#include "config/CfgReader.h"
#include "platform/Registry.h"
#include "platform/SortedArray.h"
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

bool FlagModeOk(int mode) noexcept
{
    return mode == VEK_FLAG_NUMBER || mode == VEK_FLAG_TRUE_FALSE;
}

bool RegistryTypeOk(int type) noexcept
{
    constexpr int views = CCfgReader::kView64 | CCfgReader::kView32;
    return (type & ~(views | 1)) == 0 && (type & views) != views;
}

// fill on a live store's object, under its lock.
template <typename Fill>
VEK_RESULT ObjectCall(CCall& call, VekStore h, Fill&& fill)
{
    std::shared_ptr<StoreObject> object = FindStore(h);
    if (!object)
        return call.NoHandle(L"store");
    std::lock_guard<std::mutex> guard(object->lock);
    if (object->closed)
        return call.NoHandle(L"store");
    return fill(*object);
}

template <typename Fill>
VEK_RESULT StoreCall(CCall& call, VekStore h, Fill&& fill)
{
    return ObjectCall(call, h, [&](StoreObject& o) { return fill(*o.store); });
}

// The same for calls that change the store: a read-only one refuses them.
template <typename Fill>
VEK_RESULT ChangeCall(CCall& call, VekStore h, Fill&& fill)
{
    return ObjectCall(call, h, [&](StoreObject& o) -> VEK_RESULT {
        if (o.readOnly) {
            call.Note(L"change a read-only store", o.store->Get_m_File());
            return VEK_E_ACCESS_DENIED;
        }
        return fill(*o.store);
    });
}

// Whether the store or its central chain names the section: with a central chain, a lookup in an
// empty section of this store goes on to the central store, which may lack it. Names compare as
// the store's own lookups compare them.
bool HasSectionName(CCfgReader& s, const wchar_t* section)
{
    std::wstring name;
    for (int n = 0; s.GetSectionName(name, n); ++n)
        if (CompareNoCase(name, section) == Order::Equal)
            return true;
    return false;
}

// A lookup's object: the section and the key, as a file writes them.
std::wstring Entry(const wchar_t* section, const wchar_t* key)
{
    return L"[" + std::wstring(section) + L"] " + key;
}

const wchar_t* StepName(StoreStep step) noexcept
{
    switch (step) {
    case StoreStep::Open: return L"open";
    case StoreStep::Read: return L"read";
    case StoreStep::Lock: return L"lock";
    case StoreStep::Write: return L"write";
    case StoreStep::Replace: return L"replace";
    default: return nullptr;
    }
}

// Writes the store; the failure's detail names the file or key and the system's code of the write.
VEK_RESULT SaveStore(CCall& call, CCfgReader& s)
{
    if (s.Save() == 1)
        return VEK_OK;
    // The system's reason for the failed write (5 access denied, 32 held by another program, 112
    // disk full, ...) is the result where the save had one; the store tells the step.
    const StoreFailure failure = s.GetLastStoreError();
    const unsigned long error = failure.code != 0 ? failure.code : s.GetSaveError();
    const wchar_t* step = StepName(failure.step);
    call.Note(step != nullptr ? step : L"write", s.Get_m_File(), static_cast<unsigned int>(error));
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
VEK_RESULT CloseStore(CCall& call, VekStore h, const wchar_t* name, Check&& check)
{
    std::shared_ptr<StoreObject> object = FindStore(h);
    if (!object)
        return call.NoHandle(name);
    std::lock_guard<std::mutex> guard(object->lock);
    if (object->closed)
        return call.NoHandle(name);
    const VEK_RESULT allowed = check(*object);
    if (allowed != VEK_OK)
        return allowed;
    if (!Handles().Remove(Value(h), HandleKind::Store))
        return call.NoHandle(name);
    object->closed = true;
    return VEK_OK;
}

VEK_RESULT OpenStore(CCall& call, const wchar_t* path, int registryType, int options, VekStore* store)
{
    if (const VEK_RESULT r = NeedPointer(call, store, L"store"))
        return r;
    *store = nullptr;
    if (const VEK_RESULT r = NeedName(call, path, L"path"))
        return r;
    if (const VEK_RESULT r = Need(call, RegistryTypeOk(registryType), L"registryType"))
        return r;
    if (const VEK_RESULT r =
            Need(call, options >= VEK_OPEN_NEW_FILE_ANSI && options <= VEK_OPEN_NEW_FILE_UTF16, L"options"))
        return r;
    {
        auto object = std::make_shared<StoreObject>();
        // The encoding goes in before the load: a file with content replaces it with its own, a
        // new or empty one keeps it for its first save.
        object->store = std::make_unique<CCfgReader>();
        CCfgReader& s = *object->store;
        s.SetRegistryType(registryType);
        s.Get_m_FileType() = options == VEK_OPEN_NEW_FILE_UTF8    ? TextFileType::Utf8Bom
                             : options == VEK_OPEN_NEW_FILE_UTF16 ? TextFileType::Utf16LE
                                                                  : TextFileType::Ansi;
        // A key or file that cannot be read gives a store VekCfgIsLoaded reports, and the reason
        // stays in the calling thread's detail although the open succeeds.
        s.Load(path);
        if (s.IsInit() == 0) {
            const StoreFailure failure = s.GetLastStoreError();
            const wchar_t* step = StepName(failure.step);
            call.Note(step != nullptr ? step : L"read", s.Get_m_File().empty() ? std::wstring(path) : s.Get_m_File(),
                      static_cast<unsigned int>(failure.code != 0 ? failure.code : s.GetSaveError()));
            call.RecordEvenOnSuccess();
        }
        const std::uintptr_t h = Handles().Add(HandleKind::Store, object);
        if (h == 0) {
            call.Note(L"add handle");
            return VEK_E_NO_MEMORY;
        }
        *store = reinterpret_cast<VekStore>(h);
        return VEK_OK;
    }
}


}  // namespace

}  // namespace vek::capi

using namespace vek;
using namespace vek::capi;

extern "C" {


VEK_RESULT VEKAPI_CALL VekCfgOpen(const wchar_t* path, int registryType, VekStore* store)
{
    CCall call(__func__);
    return call.Run([&] { return OpenStore(call, path, registryType, VEK_OPEN_NEW_FILE_ANSI, store); });
}

VEK_RESULT VEKAPI_CALL VekCfgOpenEx(const wchar_t* path, int registryType, int options, VekStore* store)
{
    CCall call(__func__);
    return call.Run([&] { return OpenStore(call, path, registryType, options, store); });
}

VEK_RESULT VEKAPI_CALL VekCfgIsLoaded(VekStore store, int* loaded)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return StoreCall(call, store, [&](CCfgReader& s) -> VEK_RESULT {
            if (const VEK_RESULT r = NeedPointer(call, loaded, L"loaded"))
                return r;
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
        return StoreCall(call, store, [&](CCfgReader& s) -> VEK_RESULT {
            if (const VEK_RESULT r = NeedOutput(call, buffer, size))
                return r;
            for (const auto& [text, name] : {std::pair{section, L"section"}, std::pair{key, L"key"}})
                if (const VEK_RESULT r = NeedText(call, text, name))
                    return r;
            if (const VEK_RESULT r = NeedOptionalText(call, defaultValue, L"defaultValue"))
                return r;
            std::wstring value;
            if (s.GetValue(value, section, key, defaultValue) != 1) {
                call.Note(L"find value", Entry(section, key));
                return PutNothing(VEK_E_NOT_FOUND, buffer, size);
            }
            return PutText(value, buffer, size);
        });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgGetInt(VekStore store, const wchar_t* section, const wchar_t* key, int defaultValue,
                                    int flagMode, int* value)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return StoreCall(call, store, [&](CCfgReader& s) -> VEK_RESULT {
            if (const VEK_RESULT r = NeedPointer(call, value, L"value"))
                return r;
            for (const auto& [text, name] : {std::pair{section, L"section"}, std::pair{key, L"key"}})
                if (const VEK_RESULT r = NeedText(call, text, name))
                    return r;
            if (const VEK_RESULT r = Need(call, FlagModeOk(flagMode), L"flagMode"))
                return r;
            int out = defaultValue;
            const int found = s.GetIntValue(out, section, key, defaultValue, flagMode);
            *value = out;
            if (found != 1) {
                call.Note(L"find section", Entry(section, key));
                return VEK_E_NOT_FOUND;
            }
            return VEK_OK;
        });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgSet(VekStore store, const wchar_t* section, const wchar_t* key, const wchar_t* value)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return ChangeCall(call, store, [&](CCfgReader& s) -> VEK_RESULT {
            for (const auto& [text, name] : {std::pair{section, L"section"}, std::pair{key, L"key"}})
                if (const VEK_RESULT r = NeedName(call, text, name))
                    return r;
            if (const VEK_RESULT r = NeedText(call, value, L"value"))
                return r;
            if (s.SetValue(section, key, value) == 1)
                return VEK_OK;
            call.Note(L"set value", Entry(section, key));
            return VEK_E_FAILED;
        });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgSetInt(VekStore store, const wchar_t* section, const wchar_t* key, int value,
                                    int flagMode)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return ChangeCall(call, store, [&](CCfgReader& s) -> VEK_RESULT {
            for (const auto& [text, name] : {std::pair{section, L"section"}, std::pair{key, L"key"}})
                if (const VEK_RESULT r = NeedName(call, text, name))
                    return r;
            if (const VEK_RESULT r = Need(call, FlagModeOk(flagMode), L"flagMode"))
                return r;
            if (s.SetIntValue(section, key, value, flagMode) == 1)
                return VEK_OK;
            call.Note(L"set value", Entry(section, key));
            return VEK_E_FAILED;
        });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgListSections(VekStore store, VekList* list)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return StoreCall(call, store, [&](CCfgReader& s) -> VEK_RESULT {
            if (const VEK_RESULT r = NeedPointer(call, list, L"list"))
                return r;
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
        return StoreCall(call, store, [&](CCfgReader& s) -> VEK_RESULT {
            if (const VEK_RESULT r = NeedPointer(call, list, L"list"))
                return r;
            *list = nullptr;
            if (const VEK_RESULT r = NeedText(call, section, L"section"))
                return r;
            CStringArray keys, values;
            if (!s.GetSection(keys, values, section, central)) {
                // A section without entries still exists; only a missing one is "not found".
                std::wstring ignored;
                if (s.GetValue(ignored, section, L"\x01", L"") != 1 && !HasSectionName(s, section)) {
                    call.Note(L"find section", L"[" + std::wstring(section) + L"]");
                    return VEK_E_NOT_FOUND;
                }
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
        return ObjectCall(call, store, [&](StoreObject& o) -> VEK_RESULT {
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
        return CloseStore(call, store, L"store", [&](StoreObject& o) { return SaveBeforeClose(call, o); });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgDiscard(VekStore store)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return CloseStore(call, store, L"store", [](StoreObject& o) -> VEK_RESULT {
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
            return call.Invalid(L"central");
        std::shared_ptr<StoreObject> outer = FindStore(store);
        if (!outer)
            return call.NoHandle(L"store");
        std::unique_ptr<CCfgReader> taken;
        if (central != nullptr) {
            // The central store leaves the table first, written if changed, so that no call reaches
            // it any more; the outer store's lock is not held meanwhile (no two locks at once).
            std::shared_ptr<StoreObject> inner = FindStore(central);
            if (!inner)
                return call.NoHandle(L"central");
            const VEK_RESULT closed =
                CloseStore(call, central, L"central", [&](StoreObject& o) { return SaveBeforeClose(call, o); });
            if (closed != VEK_OK)
                return closed;
            std::lock_guard<std::mutex> guard(inner->lock);
            taken = std::move(inner->store);
        }
        std::lock_guard<std::mutex> guard(outer->lock);
        if (outer->closed) {
            // Closed in between: the central store goes with nobody to own it, unwritten changes
            // there are none (it was written above).
            return call.NoHandle(L"store");
        }
        outer->store->SetCentral(taken.release(), 1);
        return VEK_OK;
    });
}

VEK_RESULT VEKAPI_CALL VekCfgSetTimeout(VekStore store, int milliseconds)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return ObjectCall(call, store, [&](StoreObject& o) -> VEK_RESULT {
            if (milliseconds < 0)
                return call.Invalid(L"milliseconds");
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
        return ObjectCall(call, store, [&](StoreObject& o) -> VEK_RESULT {
            if (readOnly != 0 && readOnly != 1)
                return call.Invalid(L"readOnly");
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
        return ObjectCall(call, store, [&](StoreObject& o) -> VEK_RESULT {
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
        call.Note(key != nullptr ? L"find value" : L"find section",
                  key != nullptr ? Entry(section, key) : L"[" + std::wstring(section) + L"]");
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
        return ChangeCall(call, store, [&](CCfgReader& s) -> VEK_RESULT {
            for (const auto& [text, name] : {std::pair{section, L"section"}, std::pair{key, L"key"}})
                if (const VEK_RESULT r = NeedName(call, text, name))
                    return r;
            return RemoveLines(call, s, section, key);
        });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgDeleteSection(VekStore store, const wchar_t* section)
{
    CCall call(__func__);
    return call.Run([&]() -> VEK_RESULT {
        return ChangeCall(call, store, [&](CCfgReader& s) -> VEK_RESULT {
            if (const VEK_RESULT r = NeedName(call, section, L"section"))
                return r;
            return RemoveLines(call, s, section, nullptr);
        });
    });
}

}  // extern "C"

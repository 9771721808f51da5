// The C interface over the library: argument checks, handles, bounded outputs; every call ends
// in a result code, never in an exception.
#include "vek/VekSupport.h"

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
#include "platform/Win.h"
#include "product/Edition.h"
#include "product/Locations.h"
#include "product/PathVariables.h"

#include <objbase.h>

#include <cwchar>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace vek::capi {

namespace {

// One item of a list: text fields, number fields and an optional child list.
struct Record {
    std::vector<std::wstring> texts;
    std::vector<int> numbers;
    std::shared_ptr<std::vector<Record>> children;
};
using Records = std::vector<Record>;

struct StoreObject {
    std::mutex lock;
    std::unique_ptr<CCfgReader> store;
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
    static std::recursive_mutex lock;
    return lock;
}

template <typename F>
VEK_RESULT Guard(F&& f) noexcept
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return VEK_E_NO_MEMORY;
    } catch (...) {
        return VEK_E_INTERNAL;
    }
}

// A text argument: false when it lacks a terminator within VEK_MAX_TEXT characters.
bool TextOk(const wchar_t* text) noexcept
{
    return text != nullptr && wcsnlen(text, VEK_MAX_TEXT) < VEK_MAX_TEXT;
}
bool OptionalTextOk(const wchar_t* text) noexcept { return text == nullptr || TextOk(text); }

// An output buffer: a size to read, and a buffer unless the size is 0.
bool OutputOk(const wchar_t* buffer, const unsigned int* size) noexcept
{
    return size != nullptr && (buffer != nullptr || *size == 0);
}

// Whole text or nothing: see "Text out" in the header.
VEK_RESULT PutText(std::wstring_view text, wchar_t* buffer, unsigned int* size) noexcept
{
    const std::size_t needed = text.size() + 1;
    if (needed > 0xFFFFFFFFu)
        return VEK_E_INTERNAL;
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
    if (*size >= 1)
        buffer[0] = L'\0';
    return result;
}

std::uint32_t Value(VekStore h) noexcept { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h)); }
std::uint32_t Value(VekList h) noexcept { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h)); }

std::shared_ptr<StoreObject> FindStore(VekStore h)
{
    return std::static_pointer_cast<StoreObject>(Handles().Find(Value(h), HandleKind::Store));
}
std::shared_ptr<Records> FindList(VekList h)
{
    return std::static_pointer_cast<Records>(Handles().Find(Value(h), HandleKind::List));
}

VEK_RESULT GiveList(std::shared_ptr<Records> records, VekList* list)
{
    const std::uint32_t h = Handles().Add(HandleKind::List, std::move(records));
    if (h == 0)
        return VEK_E_NO_MEMORY;
    *list = reinterpret_cast<VekList>(static_cast<std::uintptr_t>(h));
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

const Record* Item(const Records& records, int index) noexcept
{
    return index >= 0 && static_cast<std::size_t>(index) < records.size() ? &records[static_cast<std::size_t>(index)]
                                                                          : nullptr;
}

bool RegistryTypeOk(int type) noexcept
{
    constexpr int views = CCfgReader::kView64 | CCfgReader::kView32;
    return (type & ~(views | 1)) == 0 && (type & views) != views;
}

// COM for the DOM documents of CUIx reads, on this thread for the call; a thread the host already
// set up in another model keeps its own.
using ComScope = vek::CComScope;

template <typename Fill>
VEK_RESULT StoreCall(VekStore h, Fill&& fill)
{
    std::shared_ptr<StoreObject> object = FindStore(h);
    if (!object)
        return VEK_E_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(object->lock);
    return fill(*object->store);
}

}  // namespace

}  // namespace vek::capi

using namespace vek;
using namespace vek::capi;

extern "C" {

int VEKAPI_CALL VekGetVersion(void)
{
    return VEK_VERSION_NUMBER;
}

VEK_RESULT VEKAPI_CALL VekListCount(VekList list, int* count)
{
    return Guard([&]() -> VEK_RESULT {
        std::shared_ptr<Records> records = FindList(list);
        if (!records)
            return VEK_E_INVALID_HANDLE;
        if (count == nullptr)
            return VEK_E_INVALID_ARG;
        *count = static_cast<int>(records->size());
        return VEK_OK;
    });
}

VEK_RESULT VEKAPI_CALL VekListGetField(VekList list, int index, int field, wchar_t* buffer, unsigned int* size)
{
    return Guard([&]() -> VEK_RESULT {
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

VEK_RESULT VEKAPI_CALL VekListGetItem(VekList list, int index, wchar_t* buffer, unsigned int* size)
{
    return VekListGetField(list, index, 0, buffer, size);
}

VEK_RESULT VEKAPI_CALL VekListGetNumber(VekList list, int index, int field, int* value)
{
    return Guard([&]() -> VEK_RESULT {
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

VEK_RESULT VEKAPI_CALL VekListGetChildren(VekList list, int index, VekList* children)
{
    return Guard([&]() -> VEK_RESULT {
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

VEK_RESULT VEKAPI_CALL VekListClose(VekList list)
{
    return Guard([&]() -> VEK_RESULT {
        return Handles().Remove(Value(list), HandleKind::List) ? VEK_OK : VEK_E_INVALID_HANDLE;
    });
}

VEK_RESULT VEKAPI_CALL VekCfgOpen(const wchar_t* path, int registryType, VekStore* store)
{
    return Guard([&]() -> VEK_RESULT {
        if (store == nullptr)
            return VEK_E_INVALID_ARG;
        *store = nullptr;
        if (!TextOk(path) || *path == L'\0' || !RegistryTypeOk(registryType))
            return VEK_E_INVALID_ARG;
        auto object = std::make_shared<StoreObject>();
        object->store = std::make_unique<CCfgReader>(path, registryType);
        const std::uint32_t h = Handles().Add(HandleKind::Store, object);
        if (h == 0)
            return VEK_E_NO_MEMORY;
        *store = reinterpret_cast<VekStore>(static_cast<std::uintptr_t>(h));
        return VEK_OK;
    });
}

VEK_RESULT VEKAPI_CALL VekCfgIsLoaded(VekStore store, int* loaded)
{
    return Guard([&]() -> VEK_RESULT {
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
    return Guard([&]() -> VEK_RESULT {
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
    return Guard([&]() -> VEK_RESULT {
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
    return Guard([&]() -> VEK_RESULT {
        return StoreCall(store, [&](CCfgReader& s) -> VEK_RESULT {
            if (!TextOk(section) || !TextOk(key) || !TextOk(value) || *section == L'\0' || *key == L'\0')
                return VEK_E_INVALID_ARG;
            return s.SetValue(section, key, value) == 1 ? VEK_OK : VEK_E_FAILED;
        });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgSetInt(VekStore store, const wchar_t* section, const wchar_t* key, int value,
                                    int flagMode)
{
    return Guard([&]() -> VEK_RESULT {
        return StoreCall(store, [&](CCfgReader& s) -> VEK_RESULT {
            if (!TextOk(section) || !TextOk(key) || *section == L'\0' || *key == L'\0')
                return VEK_E_INVALID_ARG;
            return s.SetIntValue(section, key, value, flagMode) == 1 ? VEK_OK : VEK_E_FAILED;
        });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgListSections(VekStore store, VekList* list)
{
    return Guard([&]() -> VEK_RESULT {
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
    return Guard([&]() -> VEK_RESULT {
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
    return Guard([&]() -> VEK_RESULT {
        return StoreCall(store, [&](CCfgReader& s) -> VEK_RESULT { return s.Save() == 1 ? VEK_OK : VEK_E_FAILED; });
    });
}

VEK_RESULT VEKAPI_CALL VekCfgClose(VekStore store)
{
    return Guard([&]() -> VEK_RESULT {
        std::shared_ptr<StoreObject> object = FindStore(store);
        if (!object)
            return VEK_E_INVALID_HANDLE;
        {
            std::lock_guard<std::mutex> guard(object->lock);
            // A changed store that cannot be written stays open, so that nothing is lost.
            if (object->store->Get_m_HasChanged() == 1 && object->store->Save() != 1)
                return VEK_E_FAILED;
        }
        return Handles().Remove(Value(store), HandleKind::Store) ? VEK_OK : VEK_E_INVALID_HANDLE;
    });
}

VEK_RESULT VEKAPI_CALL VekCfgDiscard(VekStore store)
{
    return Guard([&]() -> VEK_RESULT {
        std::shared_ptr<void> removed = Handles().Remove(Value(store), HandleKind::Store);
        if (!removed)
            return VEK_E_INVALID_HANDLE;
        auto object = std::static_pointer_cast<StoreObject>(removed);
        std::lock_guard<std::mutex> guard(object->lock);
        object->store->Get_m_HasChanged() = 0;
        return VEK_OK;
    });
}

VEK_RESULT VEKAPI_CALL VekGetEdition(int* code, wchar_t* buffer, unsigned int* size)
{
    return Guard([&]() -> VEK_RESULT {
        if (code == nullptr || !OutputOk(buffer, size))
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        int c = 0;
        std::wstring name;
        DetectProductEdition(&c, name);
        *code = c;
        return PutText(name, buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekGetProductFolder(int kind, int year, wchar_t* buffer, unsigned int* size)
{
    return Guard([&]() -> VEK_RESULT {
        if (!OutputOk(buffer, size) || kind < VEK_FOLDER_CENTRAL || kind > VEK_FOLDER_USER)
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        wchar_t folder[kPathChars] = {};
        switch (kind) {
        case VEK_FOLDER_CENTRAL: GetCentralAppDir(folder, year); break;
        case VEK_FOLDER_CENTRAL_R: GetCentralRAppDir(folder, year); break;
        case VEK_FOLDER_LOCAL: GetLocalAppDir(folder, year); break;
        case VEK_FOLDER_LOCAL_R: GetLocalRAppDir(folder, year); break;
        default: GetUserAppDir(folder, year); break;
        }
        folder[kPathChars - 1] = L'\0';
        if (folder[0] == L'\0')
            return PutNothing(VEK_E_NOT_FOUND, buffer, size);
        return PutText(folder, buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekExpandPath(const wchar_t* text, wchar_t* buffer, unsigned int* size)
{
    return Guard([&]() -> VEK_RESULT {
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
    return Guard([&]() -> VEK_RESULT {
        if (!TextOk(path) || !OutputOk(buffer, size))
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        std::wstring portable, expanded;
        ResolvePathVariables(portable, expanded, path, tableChoice);
        return PutText(portable, buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekAcadListProducts(const wchar_t* release, VekList* list)
{
    return Guard([&]() -> VEK_RESULT {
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
    return Guard([&]() -> VEK_RESULT {
        if (!OutputOk(buffer, size))
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        const std::wstring release = GetWorkingRelease();
        return PutText(release, buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekAcadSetWorkingYear(int year)
{
    return Guard([&]() -> VEK_RESULT {
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        SelectReleaseByYear(year);
        return VEK_OK;
    });
}

VEK_RESULT VEKAPI_CALL VekAcadReleaseOfYear(int year, wchar_t* buffer, unsigned int* size)
{
    return Guard([&]() -> VEK_RESULT {
        if (!OutputOk(buffer, size))
            return VEK_E_INVALID_ARG;
        const wchar_t* release = ReleaseOfYear(year);
        return PutText(release != nullptr ? release : L"", buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekAcadGet(int what, const wchar_t* productKey, wchar_t* buffer, unsigned int* size)
{
    return Guard([&]() -> VEK_RESULT {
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
        default: GetAcadDir(value, productKey); break;
        }
        if (value.empty())
            return PutNothing(VEK_E_NOT_FOUND, buffer, size);
        return PutText(value, buffer, size);
    });
}

VEK_RESULT VEKAPI_CALL VekAcadIsLT(int* isLT)
{
    return Guard([&]() -> VEK_RESULT {
        if (isLT == nullptr)
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        *isLT = IsAutoCADLT() != 0 ? 1 : 0;
        return VEK_OK;
    });
}

VEK_RESULT VEKAPI_CALL VekAcadDirsOfYear(int year, int roamable, VekList* list)
{
    return Guard([&]() -> VEK_RESULT {
        if (list == nullptr)
            return VEK_E_INVALID_ARG;
        *list = nullptr;
        if (roamable != 0 && roamable != 1)
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        ComScope com;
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

VEK_RESULT VEKAPI_CALL VekAcadSupportPath(int allProfiles, VekList* list)
{
    return Guard([&]() -> VEK_RESULT {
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
    return Guard([&]() -> VEK_RESULT {
        if (!TextOk(name) || *name == L'\0' || !OutputOk(buffer, size))
            return VEK_E_INVALID_ARG;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        std::wstring path;
        if (!AcadFindFile(name, path) || path.empty())
            return PutNothing(VEK_E_NOT_FOUND, buffer, size);
        return PutText(path, buffer, size);
    });
}

namespace {

enum class CuixQuery { Workspaces, Tabs, Partials };

VEK_RESULT CuixList(CuixQuery query, const wchar_t* file, const wchar_t* workspace, VekList* list)
{
    if (list == nullptr)
        return VEK_E_INVALID_ARG;
    *list = nullptr;
    if (!TextOk(file) || *file == L'\0' || !OptionalTextOk(workspace))
        return VEK_E_INVALID_ARG;
    std::lock_guard<std::recursive_mutex> guard(LibraryLock());
    ComScope com;
    _CReadOnlyCuixFile cuix(file);
    CStringArray items;
    int found = 0;
    switch (query) {
    case CuixQuery::Workspaces: found = GetWorkspaceNames(cuix, items); break;
    case CuixQuery::Tabs: found = GetWorkspaceTabIds(cuix, items, workspace); break;
    case CuixQuery::Partials: found = GetPartialMenuFiles(cuix, items); break;
    }
    if (!found && items.GetSize() == 0)
        return VEK_E_NOT_FOUND;
    return GiveList(TextList(items), list);
}

}  // namespace

VEK_RESULT VEKAPI_CALL VekCuixWorkspaces(const wchar_t* file, VekList* list)
{
    return Guard([&] { return CuixList(CuixQuery::Workspaces, file, nullptr, list); });
}

VEK_RESULT VEKAPI_CALL VekCuixRibbonTabs(const wchar_t* file, const wchar_t* workspace, VekList* list)
{
    return Guard([&] { return CuixList(CuixQuery::Tabs, file, workspace, list); });
}

VEK_RESULT VEKAPI_CALL VekCuixPartialMenus(const wchar_t* file, VekList* list)
{
    return Guard([&] { return CuixList(CuixQuery::Partials, file, nullptr, list); });
}

VEK_RESULT VEKAPI_CALL VekAcadInstallations(int year, int productOption, int withoutCuix, VekList* list)
{
    return Guard([&]() -> VEK_RESULT {
        if (list == nullptr)
            return VEK_E_INVALID_ARG;
        *list = nullptr;
        std::lock_guard<std::recursive_mutex> guard(LibraryLock());
        ComScope com;
        auto records = std::make_shared<Records>();
        {
            WorkingReleaseScope scope(year);
            CAutoCADInfos infos;
            infos.Fill(productOption, withoutCuix);
            for (int i = 0; i < infos.GetSize(); ++i) {
                const CAutoCADInfo& info = infos[i];
                Record r{{info.m_KeyName, info.m_Name, info.m_AcadExe, info.m_ProductKey, info.m_ProductCode,
                          info.m_SerialNumber},
                         {info.m_State},
                         std::make_shared<Records>()};
                for (int j = 0; j < info.m_Profiles.GetSize(); ++j) {
                    const CAutoCADProfile& p = info.m_Profiles[j];
                    Record pr{{p.m_Name, p.m_MenuFile, p.m_CreatedFrom},
                              {p.m_State, p.m_IsPureAcadProfile},
                              std::make_shared<Records>()};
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

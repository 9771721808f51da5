// Known folders by id and by name, the "Shell Folders" lists and their fallbacks.
#include "platform/ShellFolders.h"

#include "base/NoThrow.h"
#include "platform/Buffer.h"
#include "platform/ComPtr.h"
#include "platform/Environment.h"
#include "platform/Handle.h"
#include "platform/Modules.h"
#include "platform/Registry.h"
#include "platform/SortedArray.h"

#include <knownfolders.h>
#include <objbase.h>

#include <atomic>
#include <vector>

namespace vek {

namespace {

struct KnownFolderRow {
    const wchar_t* name;
    const GUID* id;
};

// The names of the "Shell Folders" key and the shell's ids for them; a repeated name counts once.
constexpr KnownFolderRow kKnownFolders[] = {
    {L"AppData", &FOLDERID_RoamingAppData},
    {L"Local AppData", &FOLDERID_LocalAppData},
    {L"My Video", &FOLDERID_Videos},
    {L"My Pictures", &FOLDERID_Pictures},
    {L"Desktop", &FOLDERID_Desktop},
    {L"History", &FOLDERID_History},
    {L"NetHood", &FOLDERID_NetHood},
    {L"Cookies", &FOLDERID_Cookies},
    {L"Favorites", &FOLDERID_Favorites},
    {L"SendTo", &FOLDERID_SendTo},
    {L"Start Menu", &FOLDERID_StartMenu},
    {L"My Music", &FOLDERID_Music},
    {L"Programs", &FOLDERID_Programs},
    {L"Recent", &FOLDERID_Recent},
    {L"CD Burning", &FOLDERID_CDBurning},
    {L"PrintHood", &FOLDERID_PrintHood},
    {L"Startup", &FOLDERID_Startup},
    {L"Administrative Tools", &FOLDERID_AdminTools},
    {L"Cache", &FOLDERID_InternetCache},
    {L"Templates", &FOLDERID_Templates},
    {L"Fonts", &FOLDERID_Fonts},
    {L"Common Desktop", &FOLDERID_PublicDesktop},
    {L"Common Start Menu", &FOLDERID_CommonStartMenu},
    {L"CommonVideo", &FOLDERID_PublicVideos},
    {L"CommonPictures", &FOLDERID_PublicPictures},
    {L"Common Programs", &FOLDERID_CommonPrograms},
    {L"CommonMusic", &FOLDERID_PublicMusic},
    {L"Common Administrative Tools", &FOLDERID_CommonAdminTools},
    {L"Common Startup", &FOLDERID_CommonStartup},
    {L"Common Documents", &FOLDERID_PublicDocuments},
    {L"OEM Links", &FOLDERID_CommonOEMLinks},
    {L"Common Templates", &FOLDERID_CommonTemplates},
    {L"Common AppData", &FOLDERID_ProgramData},
    {L"Personal", &FOLDERID_Documents},
    {L"OEM Links", &FOLDERID_CommonOEMLinks},
};

// names is sorted and ids runs parallel to it, so a position found in one is valid in the other.
struct KnownFolderLookup {
    CStringArray names;
    std::vector<const GUID*> ids;
    KnownFolderLookup()
    {
        for (const KnownFolderRow& row : kKnownFolders) {
            int pos = 0;
            // When the name is absent, pos comes back as the place that keeps names sorted. The
            // second "OEM Links" row is found and passed over.
            if (FindSortedString(row.name, names, pos))
                continue;
            names.InsertAt(pos, row.name);
            ids.insert(ids.begin() + pos, row.id);
        }
    }
};

const KnownFolderLookup& Lookup()
{
    static const KnownFolderLookup lookup;
    return lookup;
}

using GetKnownFolderPathFn = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, PWSTR*);

// Not yet resolved, unavailable, or the function; two threads may both resolve it, alike. The
// shell module is pinned, so the remembered function stays callable when its loader frees it.
GetKnownFolderPathFn KnownFolderFunction()
{
    static std::atomic<int> state{0};  // 0 not resolved, 1 unavailable, 2 resolved
    static std::atomic<GetKnownFolderPathFn> function{nullptr};
    if (state.load() == 0) {
        HMODULE shell = PinLoadedModule(L"Shell32.dll");
        FARPROC f = shell != nullptr ? ResolveExport(shell, "SHGetKnownFolderPath") : nullptr;
        // The function has to be stored before state: a thread that reads 2 then also sees the
        // pointer, while the reverse order could hand it null.
        function = reinterpret_cast<GetKnownFolderPathFn>(reinterpret_cast<void*>(f));
        state = f != nullptr ? 2 : 1;
    }
    return state.load() == 2 ? function.load() : nullptr;
}

// One "Shell Folders" key to read: the user's, or one view of the machine's.
struct ShellFolderKey {
    HKEY root;
    bool machine64;  // the machine's 64-bit view, read after its 32-bit one
    CRegKey key;     // empty when that key cannot be opened
};

// The user's key, then the machine's in its 32-bit view and then in its 64-bit view: a 64-bit
// Windows (or prefix) may hold the machine's folders in its 64-bit view only.
std::vector<ShellFolderKey> ShellFolderKeys()
{
    std::vector<ShellFolderKey> keys;
    keys.push_back({HKEY_CURRENT_USER, false, OpenRegKey(HKEY_CURRENT_USER, kShellFoldersKey, RegView::Bits32)});
    keys.push_back({HKEY_LOCAL_MACHINE, false, OpenRegKey(HKEY_LOCAL_MACHINE, kShellFoldersKey, RegView::Bits32)});
    keys.push_back({HKEY_LOCAL_MACHINE, true, OpenRegKey(HKEY_LOCAL_MACHINE, kShellFoldersKey, RegView::Bits64)});
    return keys;
}

// Whether a value of part counts: the machine's 64-bit view gives only the names its 32-bit view
// lacks (on a one-view Windows both views are one key), so the 32-bit view's folders win.
bool TakeMachineName(const ShellFolderKey& part, std::wstring_view name, CStringArray& machineNames)
{
    if (part.root != HKEY_LOCAL_MACHINE)
        return true;
    int pos = 0;
    const bool seen = FindSortedStringForInsert(name, machineNames, pos) != 0;
    if (part.machine64)
        return !seen;
    if (!seen)
        machineNames.InsertAt(pos, std::wstring(name));
    return true;
}

}  // namespace

int QueryKnownFolder(const GUID& id, std::wstring& out)
{
    out.clear();
    return NoThrowOr([&] { out.clear(); return 0; }, [&] {
        GetKnownFolderPathFn query = KnownFolderFunction();
        if (query == nullptr)
            return 0;
        const CComScope com(COINIT_MULTITHREADED);
        CTaskText path;
        if (FAILED(query(id, 0, nullptr, path.Put())) || path.Get() == nullptr)
            return 0;
        out = path.Get();
        return 1;
    });
}

int GetKnownFolderByName(const wchar_t* name, std::wstring& out)
{
    out.clear();
    return NoThrowOr([&] { out.clear(); return 0; }, [&] {
        if (name == nullptr || *name == L'\0')
            return 0;
        const KnownFolderLookup& lookup = Lookup();
        int pos = 0;
        if (!FindSortedString(name, lookup.names, pos))
            return 0;
        if (!QueryKnownFolder(*lookup.ids[static_cast<std::size_t>(pos)], out)) {
            out.clear();
            return 0;
        }
        return 1;
    });
}

int ListShellFolders(CStringArray& names, CStringArray& paths)
{
    int result = 0;
    NoThrow([&] {
        CStringArray machineNames;  // the names the machine's 32-bit view gave
        for (const ShellFolderKey& part : ShellFolderKeys()) {
            const CRegKey& key = part.key;
            if (!key)
                continue;
            constexpr DWORD kChars = 1040;
            wchar_t name[kChars];
            BYTE data[kChars];
            for (DWORD index = 0;; ++index) {
                DWORD nameLen = kChars, dataLen = kChars, type = 0;
                const LONG rc = ::RegEnumValueW(key.Get(), index, name, &nameLen, nullptr, &type, data, &dataLen);
                if (rc == ERROR_NO_MORE_ITEMS)
                    break;
                if (rc != ERROR_SUCCESS)
                    continue;  // too large for the buffers, or unreadable: the next one
                if (nameLen <= 1 || dataLen <= 2 || name[0] == L'{' || name[0] == L'!')
                    continue;
                // Only text data is a path: data of another type neither gives nor replaces one.
                const bool isText = type == REG_SZ || type == REG_EXPAND_SZ;
                const std::wstring dataText = isText ? RegBytesToString(data, dataLen) : std::wstring();
                std::wstring path;
                if (!GetKnownFolderByName(name, path))
                    path = dataText;
                if (path.empty())
                    continue;
                if (!TakeMachineName(part, std::wstring_view(name, nameLen), machineNames))
                    continue;
                result = 1;
                int pos = 0;
                if (FindSortedString(std::wstring_view(name, nameLen), names, pos)) {
                    if (pos < paths.GetSize() && !dataText.empty())
                        paths[pos] = dataText;
                } else {
                    names.InsertAt(pos, std::wstring(name, nameLen));
                    paths.InsertAt(pos, std::move(path));
                }
            }
        }
    });
    return result;
}

void EnumShellFolderValues(HKEY root, const std::function<void(std::wstring_view, DWORD, std::wstring)>& visit)
{
    CStringArray machineNames;
    for (const ShellFolderKey& part : ShellFolderKeys()) {
        if (part.root != root || !part.key)
            continue;
        constexpr DWORD kChars = kPathChars;
        wchar_t name[kChars];
        BYTE data[kChars * sizeof(wchar_t)];
        for (DWORD i = 0;; ++i) {
            DWORD nameLen = kChars, dataLen = sizeof data, type = 0;
            if (::RegEnumValueW(part.key.Get(), i, name, &nameLen, nullptr, &type, data, &dataLen) != ERROR_SUCCESS)
                break;
            if (TakeMachineName(part, std::wstring_view(name, nameLen), machineNames))
                visit(std::wstring_view(name, nameLen), type, RegBytesToString(data, dataLen));
        }
    }
}

int GetShellFolder(const wchar_t* name, std::wstring& out)
{
    out.clear();
    return NoThrowOr([&] { out.clear(); return 0; }, [&] {
        if (name == nullptr || *name == L'\0')
            return 0;
        CStringArray names, paths;
        ListShellFolders(names, paths);
        int pos = 0;
        if (FindSortedString(name, names, pos) && pos < paths.GetSize() && !paths[pos].empty()) {
            out = paths[pos];
            return 1;
        }
        if (out.empty() && CompareNoCase(name, L"AppData") == Order::Equal) {
            if (ReadEnvironmentPath(L"AppData", out))
                return 1;
            out = ReadTempFolder();
            return out.empty() ? 0 : 1;
        }
        return 0;
    });
}

}  // namespace vek

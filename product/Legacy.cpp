// ExpandLegacyVariables and GetAutoCADAppDataDir: the legacy variable table and AutoCAD's
// roaming root folder.
#include "product/Legacy.h"

#include "acadkeys/AcadKeys.h"
#include "base/NoThrow.h"
#include "platform/Buffer.h"
#include "platform/CompanionTables.h"
#include "platform/Handle.h"
#include "platform/Once.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "platform/Text.h"

#include <mutex>
#include <utility>
#include <vector>

namespace vek {

namespace {

// Bounds the table, however many pairs the registry and the plug-in module supply.
constexpr std::size_t kMaxRows = 1024;

using Row = std::pair<std::wstring, std::wstring>;
using ExtraVariablesFn = void (*)(wchar_t*, const wchar_t**, int*);

void AddRow(std::vector<Row>& rows, std::wstring name, std::wstring value)
{
    if (rows.size() < kMaxRows)  // further rows are dropped
        rows.emplace_back(std::move(name), std::move(value));
}

std::vector<Row> BuildTable()
{
    std::vector<Row> rows;
    // The order matters: the expansion takes the first row that matches, so a machine value wins
    // over a user value of the same name, and both win over the plug-in's variables.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        EnumShellFolderValues(root, [&](std::wstring_view name, DWORD type, std::wstring value) {
            // Data of another type is no folder; as a row it would hide the other part's folder.
            if (type != REG_SZ && type != REG_EXPAND_SZ)
                return;
            value = WithoutTrailingSeparator(value);
            AddRow(rows, L"%" + std::wstring(name) + L"%", std::move(value));
        });
    }
    if (ExportsTable table = GetHostPluginInstaller()) {
        auto query = reinterpret_cast<ExtraVariablesFn>(table[kHostPluginExtraVariables]);
        if (query != nullptr) {
            // Asked twice: the call without a buffer reports the size, the next one fills the
            // names. The limit of 1 << 24 characters keeps a senseless size from becoming a huge
            // allocation.
            int size = 0;
            const wchar_t* values = nullptr;
            query(nullptr, &values, &size);
            if (size > 0 && size < (1 << 24)) {
                std::vector<wchar_t> names(static_cast<std::size_t>(size) + 1, L'\0');
                query(names.data(), &values, &size);
                // The extra character is set to zero after the call, so the last name is
                // terminated whatever was written.
                names.back() = L'\0';
                // Walk both lists in step, never past the end of either.
                const wchar_t* n = names.data();
                const wchar_t* end = names.data() + names.size() - 1;
                const wchar_t* v = values;
                while (v != nullptr && n < end && *n != L'\0' && *v != L'\0') {
                    const std::wstring name = n, value = v;
                    AddRow(rows, name, value);
                    // Each list holds zero-terminated texts back to back, so a step is the length
                    // plus one: from "AB" the next name starts 3 characters on.
                    n += name.size() + 1;
                    v += value.size() + 1;
                }
            }
        }
    }
    return rows;
}

std::wstring MainExecutableFolder()
{
    return PathFolder(GetModulePath(nullptr));
}

}  // namespace

ExportsTable GetHostPluginInstaller()
{
    // Made once; every first caller waits for it. The module is pinned, so the remembered table
    // stays valid when whoever loaded the module first frees it.
    static COnceFlag once;
    // A null table is remembered too: a module that gets loaded after the first call is not
    // noticed.
    static ExportsTable table = nullptr;
    CallOnce(once, [] {
        HMODULE module = PinLoadedModule(L"HostPluginSetup.dll");
        if (module == nullptr) {
            const std::wstring own = GetOwnModuleFolder();
            // By full path beside the own module only, never by bare name through the search path.
            if (!own.empty()) {
                // The altered search path makes Windows look for the module's own dependencies in
                // its folder instead of the program's. The Data subfolder is the second choice.
                module = ::LoadLibraryExW((own + L"HostPluginSetup.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
                if (module == nullptr)
                    module = ::LoadLibraryExW((own + L"Data\\HostPluginSetup.dll").c_str(), nullptr,
                                              LOAD_WITH_ALTERED_SEARCH_PATH);
                PinModule(module);
            }
        }
        if (module != nullptr)
            table = CallExportsFunction(ResolveExport(module, "?GetInstaller@@YA_JXZ"));
    });
    return table;
}

wchar_t* ExpandLegacyVariables(const wchar_t* text, wchar_t* out)
{
    if (out == nullptr)
        return nullptr;
    out[0] = L'\0';
    NoThrowOr([&] { out[0] = L'\0'; }, [&] {
        if (text == nullptr || *text == L'\0')
            return;
        std::wstring input(text);
        if (input.size() >= 2 && input[0] == L'.' && input[1] == L'\\')
            input.replace(0, 1, MainExecutableFolder());
        const std::vector<Row> rows = BuildTable();
        if (rows.empty())
            return;
        std::wstring result;
        if (input.find(L'%') == std::wstring::npos) {
            result = input;
        } else {
            for (std::size_t i = 0; i < input.size();) {
                if (input[i] != L'%') {
                    result += input[i++];
                    continue;
                }
                const Row* hit = nullptr;
                for (const Row& r : rows) {
                    if (!r.first.empty() && MatchesAtNoCase(input, r.first, i)) {
                        hit = &r;
                        break;
                    }
                }
                if (hit != nullptr) {
                    result += hit->second;
                    i += hit->first.size();
                } else {
                    result += input[i++];
                }
            }
        }
        CopyToBuffer(out, kPathChars, result);  // a longer result is cut at the buffer's end
    });
    return out;
}

const wchar_t* GetAutoCADAppDataDir(std::wstring& out, int form)
{
    NoThrowOr([&] { out.clear(); }, [&] {
        out.clear();
        const auto roamingOf = []() -> std::wstring {
            std::wstring key;
            GetAcadKey(key);
            if (key.empty())
                return {};
            CRegKey k(OpenRegKey(HKEY_CURRENT_USER, key.c_str(), RegView::Bits64));
            std::wstring text;
            if (!k || QueryRegString(text, k.Get(), L"RoamableRootFolder") != ERROR_SUCCESS || text.empty() || text.size() >= kPathChars)
                return {};
            text = WithoutTrailingSeparator(text);
            return text;
        };
        if (form != 1) {
            out = roamingOf();
            return;
        }
        wchar_t commonText[kPathChars], userText[kPathChars];
        std::wstring common(ExpandLegacyVariables(L"%Common AppData%", commonText));
        std::wstring user(ExpandLegacyVariables(L"%AppData%", userText));
        for (std::wstring* folder : {&common, &user})
            *folder = WithoutTrailingSeparator(*folder);
        // Only a folder inside the user's AppData folder has a form under the machine-wide one;
        // any other folder (that folder itself too) stays as it is, as one no longer than it always did.
        out = roamingOf();
        if (!common.empty() && !user.empty() && out.size() > user.size() && StartsWithNoCase(out, user) &&
            out[user.size()] == L'\\')
            out = common + out.substr(user.size());
    });
    return out.c_str();
}

}  // namespace vek

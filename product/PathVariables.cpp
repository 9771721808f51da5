// The path variable tables built once per process, and the resolver the store is handed.
#include "product/PathVariables.h"

#include "acadkeys/AcadKeys.h"
#include "base/NoThrow.h"
#include "config/CfgReader.h"
#include "config/CfgText.h"
#include "config/PathResolver.h"
#include "platform/Buffer.h"
#include "platform/Handle.h"
#include "platform/Once.h"
#include "platform/Path.h"
#include "platform/ProductKeys.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "platform/SortedArray.h"
#include "platform/Text.h"
#include "product/Locations.h"
#include "product/PathExpansion.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vek {

namespace {

struct Table {
    CStringArray names;
    CStringArray paths;

    void Add(const std::wstring& name, const std::wstring& path)
    {
        int pos = 0;
        if (FindSortedStringForInsert(name, names, pos))
            return;  // the first definition of a name wins
        names.InsertAt(pos, name);
        paths.InsertAt(pos, path);
    }
    const std::wstring* Find(std::wstring_view name) const
    {
        int pos = 0;
        return FindSortedString(name, names, pos) ? &paths[pos] : nullptr;
    }
};

// A value of one of AutoCAD's keys as text, no expansion, held to a 260-character buffer; empty when
// missing or longer. AutoCAD's keys are read in the 64-bit view, where a 64-bit AutoCAD writes them
// (for HKEY_CURRENT_USER, whose Software is shared, the view changes nothing).
std::wstring AcadValue(HKEY root, const std::wstring& key, const wchar_t* name)
{
    CRegKey k(OpenRegKey(root, key.c_str(), RegView::Bits64));
    if (!k)
        return {};
    std::wstring text;
    QueryRegPathText(k.Get(), name, text, false);
    return text;
}

void AddEnvironment(Table& t)
{
    const CEnvironmentBlock block(::GetEnvironmentStringsW());
    if (!block)
        return;
    for (const wchar_t* entry = block.Get(); *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const std::wstring_view e(entry);
        // Entries like "=C:=C:\" name a drive's folder; their name is empty and they are skipped.
        const std::size_t eq = e.find(L'=', 0);
        if (eq == std::wstring_view::npos)
            continue;
        const std::wstring_view name = TrimLine(e.substr(0, eq));
        const std::wstring_view value = TrimLine(e.substr(eq + 1));
        if (!name.empty() && !value.empty())
            t.Add(L"%" + std::wstring(name) + L"%", WithoutTrailingSeparator(std::wstring(value)));
    }
}

void AddShellFolders(Table& t)
{
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        EnumShellFolderValues(root, [&](std::wstring_view name, DWORD type, std::wstring path) {
            if (type != REG_SZ)
                return;
            while (!path.empty() && path.back() == L' ')
                path.pop_back();
            if (!path.empty())
                t.Add(L"%" + std::wstring(name) + L"%", path);
        });
    }
}

// At most this long, a variable's name holds one letter ("%X%") and a path is a drive's root ("C:\").
constexpr std::size_t kTooShortChars = 3;

// Drops the variables no folder list is served by: too short, a name with braces (a class id), a
// path without a backslash, and the logon server, the home drive and path and the system drive.
void DropUnfitVariables(Table& t)
{
    for (int i = t.names.GetSize() - 1; i >= 0; --i) {
        const std::wstring& n = t.names[i];
        const std::wstring& p = t.paths[i];
        bool drop = n.size() <= kTooShortChars || p.size() <= kTooShortChars ||
                    n.find_first_of(L"{}") != std::wstring::npos || p.find(L'\\') == std::wstring::npos;
        for (const wchar_t* banned : {L"%LOGONSERVER%", L"%HOMEDRIVE%", L"%HOMEPATH%", L"%SYSTEMDRIVE%"})
            drop = drop || EqualsOrdinalNoCase(n, banned);
        if (drop) {
            t.names.RemoveAt(i);
            t.paths.RemoveAt(i);
        }
    }
}

// The system's comparisons: the table's linguistic order and the ordinal one that matches folders.
class SystemTextRules final : public pathvars::TextRules {
public:
    pathvars::TextOrder CompareNoCase(std::wstring_view a, std::wstring_view b) const override
    {
        switch (vek::CompareNoCase(a, b)) {
        case Order::Less: return pathvars::TextOrder::Less;
        case Order::Equal: return pathvars::TextOrder::Equal;
        case Order::Greater: return pathvars::TextOrder::Greater;
        default: return pathvars::TextOrder::Failed;
        }
    }
    bool EqualsOrdinalNoCase(std::wstring_view a, std::wstring_view b) const override
    {
        return vek::EqualsOrdinalNoCase(a, b);
    }
};

const SystemTextRules kSystemRules;

pathvars::VariableTable* MakeTable(int alias)
{
    CStringArray names, paths;
    BuildPathVariableTable(names, paths, alias);
    return new pathvars::VariableTable(std::move(names.Items()), std::move(paths.Items()), kSystemRules);
}

// Whether text points into the storage of s (a caller may pass an output's own text).
bool LiesIn(const wchar_t* text, const std::wstring& s)
{
    const std::less<const wchar_t*> before;
    return !before(text, s.data()) && before(text, s.data() + s.capacity() + 1);
}

// text expanded into out; a text that lies in out is copied first.
void ExpandInto(const pathvars::VariableTable& t, const wchar_t* text, std::wstring& out)
{
    if (LiesIn(text, out)) {
        const std::wstring copy(text);
        t.Expand(copy, kExpansionChars - 1, out);
    } else {
        t.Expand(text, kExpansionChars - 1, out);
    }
}

const pathvars::VariableTable& ResolutionTable(int choice)
{
    static COnceFlag onceAlias, onceOther;
    // Owned by the module: destroyed when it unloads (as a DLL) or the process ends.
    static std::unique_ptr<pathvars::VariableTable> alias, other;
    COnceFlag& once = choice == 1 ? onceAlias : onceOther;
    std::unique_ptr<pathvars::VariableTable>& slot = choice == 1 ? alias : other;
    CallOnce(once, [&] { slot.reset(MakeTable(choice == 1 ? 1 : 0)); });
    return *slot;
}

const pathvars::VariableTable& ExpansionTable()
{
    static COnceFlag once;
    static std::unique_ptr<pathvars::VariableTable> table;  // owned by the module, like the resolution tables
    CallOnce(once, [] { table.reset(MakeTable(0)); });
    return *table;
}

}  // namespace

namespace {

// The folders of Vek Tessary: its installation, help and per-user folders.
void AddTessaryFolders(Table& t)
{
    {
        // The 32-bit products' keys, in the view their installers wrote, from either library.
        CCfgReader main(kMainProductMachinePath, CCfgReader::kRegistry32Type);
        std::wstring dir;
        main.GetValue(dir, L"\\", L"InstallDir");
        if (dir.empty())
            main.GetValue(dir, L"\\", L"InstallDir_TS");
        if (!dir.empty()) {
            dir = WithoutTrailingSeparator(dir);
            t.Add(L"%VekTessary_2020%", dir);
            t.Add(L"%VekTessary_HELP%", dir + L"\\Help");
        }
    }
    wchar_t user[kPathChars];
    t.Add(L"%VekTessary_2020_U%", GetUserAppDir(user, 2020));
}

// The folders of AutoCAD 2020 (R23.1) that its current product key names for the user and the machine.
void AddAutoCADReleaseFolders(Table& t)
{
    const std::wstring release = L"Software\\Autodesk\\AutoCAD\\R23.1";
    std::wstring product = release;
    bool readProduct = true;
    if (CRegKey k{OpenRegKey(HKEY_CURRENT_USER, release.c_str(), RegView::Bits64)}) {
        std::wstring cur;
        if (QueryRegString(cur, k.Get(), L"CurVer") == ERROR_SUCCESS)
            product = release + L"\\" + cur;
        else
            readProduct = false;
    }
    if (readProduct) {
        const auto add = [&](HKEY root, const wchar_t* value) {
            const std::wstring text = AcadValue(root, product, value);
            if (!text.empty())
                t.Add(std::wstring(L"%AutoCAD_") + value + L"%", WithoutTrailingSeparator(text));
        };
        for (const wchar_t* v : {L"LocalRootFolder", L"RoamableRootFolder", L"AllUsersFolder", L"PublicFolder"})
            add(HKEY_CURRENT_USER, v);
        for (const wchar_t* v : {L"Location", L"AllUsersRootFolder"})
            add(HKEY_LOCAL_MACHINE, v);
    }
}

// The per-user folder of Vek Pirk: its installation folder, else its folder in the roaming data.
void AddPirkFolder(Table& t)
{
    CCfgReader pirk(kPirkProductMachinePath, CCfgReader::kRegistry32Type);
    std::wstring dir;
    if (pirk.GetValue(dir, L"\\", L"InstallDir") && !dir.empty())
        t.Add(L"%VekPirk_2020_U%", WithoutTrailingSeparator(dir));
    if (const std::wstring* appData = t.Find(L"%APPDATA%"))
        t.Add(L"%VekPirk_2020_U%", *appData + L"\\Vekto\\Vek Pirk 2020");
}

// The AutoCAD program variables of the current AutoCAD product (added after the filter, which
// does not apply to them).
void AddAcadProgramVariables(Table& t)
{
    std::wstring acadKey;
    GetAcadKey(acadKey);
    if (!acadKey.empty()) {
        std::wstring exe;
        GetAcadExe(exe);
        if (HasPathSeparator(exe))
            t.Add(L"%ACINSTALLFOLDER%", PathFolder(exe));
        struct Row {
            const wchar_t* variable;
            const wchar_t* value;
        };
        for (const Row& r : {Row{L"%ACALLUSERSFOLDER%", L"AllUsersFolder"},
                             Row{L"%ACAUTODESKSHAREDFOLDER%", L"AutodeskSharedFolder"},
                             Row{L"%ACLOCALROOTFOLDER%", L"LocalRootFolder"},
                             Row{L"%ACROAMINGROOTFOLDER%", L"RoamableRootFolder"}}) {
            const std::wstring text = AcadValue(HKEY_CURRENT_USER, acadKey, r.value);
            if (!text.empty())
                t.Add(r.variable, WithoutTrailingSeparator(text));
        }
    }
}

// The older names of a few variables, as the table with aliases holds them.
void AddAliases(Table& t)
{
    struct Alias {
        const wchar_t* alias;
        const wchar_t* source;
    };
    for (const Alias& a : {Alias{L"%AC2020%", L"%AutoCAD_Location%"}, Alias{L"%ACA2020%", L"%AutoCAD_Location%"},
                           Alias{L"%ADT2020%", L"%AutoCAD_Location%"}, Alias{L"%PROG%", L"%ProgramFiles%"}}) {
        if (const std::wstring* p = t.Find(a.source)) {
            const std::wstring path = *p;
            t.Add(a.alias, path);
        }
    }
}

}  // namespace

int BuildPathVariableTable(CStringArray& names, CStringArray& paths, int alias)
{
    names.RemoveAll();
    paths.RemoveAll();
    Table t;
    NoThrow([&] {
        AddEnvironment(t);
        if (const std::wstring* p = t.Find(L"%CommonProgramFiles(x86)%"))
            t.Add(L"%CommonFilesDirX86%", *p);
        else if (const std::wstring* q = t.Find(L"%CommonProgramFiles%"))
            t.Add(L"%CommonFilesDirX86%", *q);
        AddShellFolders(t);
        AddTessaryFolders(t);
        AddAutoCADReleaseFolders(t);
        AddPirkFolder(t);
        DropUnfitVariables(t);
        AddAcadProgramVariables(t);
        if (alias == 1)
            AddAliases(t);
    });
    names = std::move(t.names);
    paths = std::move(t.paths);
    return 1;
}

int ResolvePathVariables(std::wstring& portable, std::wstring& expanded, const wchar_t* text, int tableChoice)
{
    return NoThrowOr([&] { portable.clear(); expanded.clear(); return 0; }, [&] {
        if (text == nullptr || *text == L'\0') {
            portable.clear();
            expanded.clear();
            return 0;
        }
        const pathvars::VariableTable& t = ResolutionTable(tableChoice);
        if (LiesIn(text, portable)) {
            const std::wstring copy(text);
            return ResolvePathVariables(portable, expanded, copy.c_str(), tableChoice);
        }
        ExpandInto(t, text, expanded);
        portable = expanded;
        t.MakePortable(portable);
        return 1;
    });
}

int ExpandPathVariables(const wchar_t* text, std::wstring& out)
{
    return NoThrow(0, [&] {
        if (text == nullptr || *text == L'\0')
            return 0;
        ExpandInto(ExpansionTable(), text, out);
        return 1;
    });
}

namespace {
// The store sits below this layer and reaches the table through the resolver it is handed. That
// happens while the module loads, before any caller can open a store, and ahead of the module's
// other constructors; only a pointer is stored.
struct StoreResolverRegistration {
    StoreResolverRegistration() noexcept { SetPathResolver(&ResolvePathVariables); }
};
[[maybe_unused]] __attribute__((init_priority(101))) const StoreResolverRegistration g_StoreResolver;
}  // namespace

}  // namespace vek

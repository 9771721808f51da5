// vekinfo: asks the library what it sees on this machine and prints its answers.
#include "config/CfgReader.h"
#include "acad/AcadDirs.h"
#include "acadkeys/AcadKeys.h"
#include "acad/AcadVersion.h"
#include "acad/Installations.h"
#include "acad/Cuix.h"
#include "acad/Releases.h"
#include "acad/Support.h"
#include "product/ConfigDirs.h"
#include "product/Legacy.h"
#include "product/PathVariables.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "tools/ReleaseCalls.h"
#include "product/Edition.h"
#include "product/Locations.h"
#include "tools/Output.h"

#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using vek::CCfgReader;
using vek::CStringArray;
using vek::tools::COutput;
using vek::tools::ParseInt;

namespace {

constexpr wchar_t kUsage[] =
    L"usage: vekinfo <command> <arguments>\n"
    L"  cfg-dump <path> <regtype>\n"
    L"  cfg-get <path> <regtype> <section> <key> [<default>]\n"
    L"  cfg-section <path> <regtype> <section> [<central flag>]\n"
    L"  cfg-sections <path> <regtype>\n"
    L"  cfg-set <path> <regtype> <section> <key> <value> [<section> <key> <value> ...]\n"
    L"  cfg-getint <path> <regtype> <section> <key> <default> <flag mode>\n"
    L"  cfg-setint <path> <regtype> <section> <key> <number> <flag mode>\n"
    L"  edition\n"
    L"  central-app-dir [year] | central-r-app-dir <year> | local-app-dir [year] | local-r-app-dir [year]\n"
    L"  user-app-dir <year>\n"
    L"  adapt <text>\n"
    L"  acad-products [<release>]\n"
    L"  working-release [<year>]\n"
    L"  acad-key | acad-profile-key | is-lt | acad-exe [<product key>] | acad-dir [<product key>]"
    L"   (each: [--year <year>] first)\n"
    L"  releases <flag count> [<flag of interest>] [<flag>=<value> ...]\n"
    L"  acr-releases <flag count 2..7> [<flag of interest 1..7>]\n"
    L"  flavour <product name> | plain-name <product name>\n"
    L"  resolve <text> <table choice> | expand <text> | path-without-vars <text> <table choice>\n"
    L"  path-variables <alias flag>\n"
    L"  local-config-dir | local-r-config-dir | dir-value <name>\n"
    L"  support-path [<all profiles>] | find-file <name>\n"
    L"  acad-appdata-dir <form> | legacy-expand <text>\n"
    L"  cuix-workspaces <file> | cuix-tabs <file> [<workspace>] | cuix-partials <file> | cuix-fill <file>\n"
    L"  product-tabs\n"
    L"  installations <year> <product option> <without-CUIx flag>\n"
    L"  acad-dirs <year> | roamable-dirs <year>\n"
    L"  acad-dirs-<year> [--non-pure] | roamable-dirs-<year> [--non-pure]\n"
    L"  set-acad-version <R-number>\n"
    L"  known-folder <name>\n"
    L"  shell-folder <name>\n"
    L"  shell-folders\n"
    L"Every cfg- command takes any number of \"--central <path> <regtype>\" right after its name.";

struct Args {
    std::vector<const wchar_t*> items;
    // Central stores, in chain order: the store's own central store first.
    std::vector<std::pair<const wchar_t*, int>> central;
    std::size_t size() const { return items.size(); }
    const wchar_t* operator[](std::size_t i) const { return items[i]; }
};

// Opens the store named by the first two arguments, with its central chain; null when they are
// not a path and a number.
std::unique_ptr<CCfgReader> OpenStore(const Args& a)
{
    int regType = 0;
    if (a.size() < 2 || !ParseInt(a[1], regType))
        return nullptr;
    auto store = std::make_unique<CCfgReader>(a[0], regType);
    CCfgReader* link = store.get();
    for (const auto& [path, type] : a.central) {
        auto* central = new CCfgReader(path, type);
        link->SetCentral(central);
        link = central;
    }
    return store;
}

int CfgDump(COutput& out, const Args& a)
{
    if (a.size() != 2)
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    out.Line(L"m_IsInit", store->Get_m_IsInit());
    out.Line(L"m_IsRegistry", store->Get_m_IsRegistry());
    out.Line(L"m_FileType", static_cast<int>(store->Get_m_FileType()));
    out.Line(L"m_HasChanged", store->Get_m_HasChanged());
    const CStringArray& data = store->Get_m_Data();
    for (int i = 0; i < data.GetSize(); ++i)
        out.Item(L"m_Data", i, data[i]);
    return 0;
}

int CfgGet(COutput& out, const Args& a)
{
    if (a.size() != 4 && a.size() != 5)
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    std::wstring value;
    const int result = store->GetValue(value, a[2], a[3], a.size() == 5 ? a[4] : nullptr);
    out.Line(L"result", result);
    out.Line(L"value", value);
    return 0;
}

int CfgSection(COutput& out, const Args& a)
{
    int central = 1;
    if ((a.size() != 3 && a.size() != 4) || (a.size() == 4 && !ParseInt(a[3], central)))
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    CStringArray keys, values;
    const int result = store->GetSection(keys, values, a[2], central);
    out.Line(L"result", result);
    for (int i = 0; i < keys.GetSize(); ++i)
        out.Item(L"key", i, keys[i]);
    for (int i = 0; i < values.GetSize(); ++i)
        out.Item(L"value", i, values[i]);
    return 0;
}

int CfgSections(COutput& out, const Args& a)
{
    if (a.size() != 2)
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    std::wstring name;
    for (int n = 0; store->GetSectionName(name, n); ++n)
        out.Item(L"name", n, name);
    return 0;
}

int CfgSet(COutput& out, const Args& a)
{
    if (a.size() < 5 || (a.size() - 2) % 3 != 0)
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    for (std::size_t i = 2, n = 0; i < a.size(); i += 3, ++n)
        out.Item(L"result", static_cast<int>(n), std::to_wstring(store->SetValue(a[i], a[i + 1], a[i + 2])));
    out.Line(L"m_HasChanged", store->Get_m_HasChanged());
    return 0;  // the store saves itself as it goes
}

int CfgGetInt(COutput& out, const Args& a)
{
    int def = 0, flag = 0;
    if (a.size() != 6 || !ParseInt(a[4], def) || !ParseInt(a[5], flag))
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    int value = 0;
    const int result = store->GetIntValue(value, a[2], a[3], def, flag);
    out.Line(L"result", result);
    out.Line(L"value", value);
    return 0;
}

int CfgSetInt(COutput& out, const Args& a)
{
    int number = 0, flag = 0;
    if (a.size() != 6 || !ParseInt(a[4], number) || !ParseInt(a[5], flag))
        return 2;
    auto store = OpenStore(a);
    if (!store)
        return 2;
    out.Line(L"result", store->SetIntValue(a[2], a[3], number, flag));
    return 0;
}

int KnownFolder(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    std::wstring value;
    out.Line(L"result", vek::GetKnownFolderByName(a[0], value));
    out.Line(L"value", value);
    return 0;
}

int ShellFolder(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    std::wstring value;
    out.Line(L"result", vek::GetShellFolder(a[0], value));
    out.Line(L"value", value);
    return 0;
}

int ShellFolders(COutput& out, const Args& a)
{
    if (a.size() != 0)
        return 2;
    CStringArray names, paths;
    out.Line(L"result", vek::ListShellFolders(names, paths));
    for (int i = 0; i < names.GetSize(); ++i)
        out.Item(L"name", i, names[i]);
    for (int i = 0; i < paths.GetSize(); ++i)
        out.Item(L"path", i, paths[i]);
    return 0;
}

int Edition(COutput& out, const Args& a)
{
    if (a.size() != 0)
        return 2;
    int code = 0;
    std::wstring name;
    out.Line(L"result", vek::DetectProductEdition(&code, name));
    out.Line(L"code", code);
    out.Line(L"name", name);
    out.Line(L"quillfern", vek::IsQuillfernEdition());
    out.Line(L"tessary", vek::IsTessaryEdition());
    return 0;
}

// A folder function in its fixed form (no year) and its by-year form.
template <wchar_t* (*Fixed)(wchar_t*), wchar_t* (*ByYear)(wchar_t*, int)>
int FolderCommand(COutput& out, const Args& a)
{
    int year = 0;
    if (a.size() > 1 || (a.size() == 1 && !ParseInt(a[0], year)))
        return 2;
    wchar_t buffer[260];
    if (a.size() == 1)
        out.Line(L"value", ByYear(buffer, year));
    else if constexpr (Fixed != nullptr)
        out.Line(L"value", Fixed(buffer));
    else
        return 2;
    return 0;
}

wchar_t* GetCentralAppDirFixed(wchar_t* b) { return vek::GetCentralAppDir(b); }
wchar_t* GetCentralAppDirYear(wchar_t* b, int y) { return vek::GetCentralAppDir(b, y); }
wchar_t* GetLocalAppDirFixed(wchar_t* b) { return vek::GetLocalAppDir(b); }
wchar_t* GetLocalAppDirYear(wchar_t* b, int y) { return vek::GetLocalAppDir(b, y); }
wchar_t* GetLocalRAppDirFixed(wchar_t* b) { return vek::GetLocalRAppDir(b); }
wchar_t* GetLocalRAppDirYear(wchar_t* b, int y) { return vek::GetLocalRAppDir(b, y); }

int Adapt(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    const wchar_t* adapted = vek::AdaptToEdition(a[0]);
    out.Line(L"value", adapted != nullptr ? adapted : L"");
    return 0;
}

int AcadProducts(COutput& out, const Args& a)
{
    if (a.size() > 1)
        return 2;
    CStringArray keys;
    out.Line(L"result", vek::ListAcadProductKeys(keys, a.size() == 1 ? a[0] : nullptr));
    for (int i = 0; i < keys.GetSize(); ++i)
        out.Item(L"key", i, keys[i]);
    return 0;
}

int WorkingRelease(COutput& out, const Args& a)
{
    int year = 0;
    if (a.size() > 1 || (a.size() == 1 && !ParseInt(a[0], year)))
        return 2;
    if (a.size() == 1)
        vek::SelectReleaseByYear(year);
    out.Line(L"value", vek::GetWorkingRelease());
    return 0;
}

// "--year <year>" in front of a command's own arguments selects the working release first.
bool TakeYear(const Args& a, std::size_t& first)
{
    first = 0;
    if (a.size() >= 1 && std::wstring_view(a[0]) == L"--year") {
        int year = 0;
        if (a.size() < 2 || !ParseInt(a[1], year))
            return false;
        vek::SelectReleaseByYear(year);
        first = 2;
    }
    return true;
}

template <int Which>
int AcadQuery(COutput& out, const Args& a)
{
    std::size_t first = 0;
    if (!TakeYear(a, first))
        return 2;
    const std::size_t rest = a.size() - first;
    std::wstring value;
    switch (Which) {
    case 0: if (rest != 0) return 2; vek::GetAcadKey(value); break;
    case 1: if (rest != 0) return 2; vek::GetAcadProfileKey(value); break;
    case 2: if (rest > 1) return 2; vek::GetAcadExe(value, rest ? a[first] : nullptr); break;
    case 3: if (rest > 1) return 2; vek::GetAcadDir(value, rest ? a[first] : nullptr); break;
    default:
        if (rest != 0)
            return 2;
        out.Line(L"result", vek::IsAutoCADLT());
        return 0;
    }
    out.Line(L"value", value);
    return 0;
}

int FoundNumber(const int* found, const int* flags, int count)
{
    return found >= flags && found < flags + count ? static_cast<int>(found - flags) + 1 : 0;
}

int Releases(COutput& out, const Args& a)
{
    int count = 0;
    if (a.size() < 1 || !ParseInt(a[0], count))
        return 2;
    std::vector<int> flags(72, 0);
    int interest = 0;
    for (std::size_t i = 1; i < a.size(); ++i) {
        const std::wstring arg = a[i];
        const std::size_t eq = arg.find(L'=');
        int number = 0, value = 0;
        if (eq == std::wstring::npos) {
            if (i != 1 || !ParseInt(a[i], interest) || interest < 0 || interest > count)
                return 2;
            continue;
        }
        if (!ParseInt(arg.substr(0, eq).c_str(), number) || !ParseInt(arg.substr(eq + 1).c_str(), value) ||
            number < 1 || number > count)
            return 2;
        flags[static_cast<std::size_t>(number - 1)] = value;
    }
    wchar_t key[260], profile[260], exe[260];
    int* found = nullptr;
    const int result = vek::tools::CallReleases(count, flags.data(), found, key, profile, exe,
                                                interest > 0 ? &flags[static_cast<std::size_t>(interest - 1)] : nullptr);
    if (result < 0)
        return 2;
    out.Line(L"result", result);
    out.Line(L"found", FoundNumber(found, flags.data(), count));
    out.Line(L"key", key);
    out.Line(L"profile", profile);
    out.Line(L"exe", exe);
    for (int n = 0; n < count; ++n)
        if (flags[static_cast<std::size_t>(n)] == 1)
            out.Item(L"flag", n + 1, L"1");
    return 0;
}

int AcrReleases(COutput& out, const Args& a)
{
    int count = 0, interest = 0;
    if (a.size() < 1 || a.size() > 2 || !ParseInt(a[0], count) || count < 2 || count > 7 ||
        (a.size() == 2 && (!ParseInt(a[1], interest) || interest < 1 || interest > count)))
        return 2;
    int flags[7] = {};
    wchar_t key[260], profile[260], exe[260];
    key[0] = profile[0] = exe[0] = L'\0';
    int* found = nullptr;
    const int result =
        vek::tools::CallProductCodes(count, flags, found, key, profile, exe, interest > 0 ? &flags[interest - 1] : nullptr);
    out.Line(L"result", result);
    out.Line(L"found", FoundNumber(found, flags, count));
    out.Line(L"key", key);
    out.Line(L"profile", profile);
    out.Line(L"exe", exe);
    for (int n = 0; n < count; ++n)
        out.Item(L"flag", n + 1, std::to_wstring(flags[n]));
    return 0;
}

int Flavour(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    out.Line(L"value", vek::GetProductFlavourIndex(a[0]));
    return 0;
}

int PlainName(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    int hint = 0;
    out.Line(L"result", vek::IsPlainAutoCADName(a[0], hint));
    out.Line(L"hint", hint);
    return 0;
}

template <bool Store>
int Resolve(COutput& out, const Args& a)
{
    int choice = 0;
    if (a.size() != 2 || !ParseInt(a[1], choice))
        return 2;
    std::wstring portable, expanded;
    const int result = Store ? CCfgReader::GetPathWithoutVars(portable, expanded, a[0], choice)
                             : vek::ResolvePathVariables(portable, expanded, a[0], choice);
    out.Line(L"result", result);
    out.Line(L"portable", portable);
    out.Line(L"expanded", expanded);
    return 0;
}

int Expand(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    std::wstring value;
    out.Line(L"result", vek::ExpandPathVariables(a[0], value));
    out.Line(L"value", value);
    return 0;
}

int PathVariables(COutput& out, const Args& a)
{
    int alias = 0;
    if (a.size() != 1 || !ParseInt(a[0], alias))
        return 2;
    CStringArray names, paths;
    vek::BuildPathVariableTable(names, paths, alias);
    for (int i = 0; i < names.GetSize(); ++i)
        out.Item(L"name", i, names[i]);
    for (int i = 0; i < paths.GetSize(); ++i)
        out.Item(L"path", i, paths[i]);
    return 0;
}

template <bool Pirk>
int ConfigDir(COutput& out, const Args& a)
{
    if (a.size() != 0)
        return 2;
    wchar_t buffer[260];
    out.Line(L"value", Pirk ? vek::GetLocalRConfigDir(buffer) : vek::GetLocalConfigDir(buffer));
    const std::wstring name = Pirk ? L"VekPirk_2020_CFG_L" : vek::AdaptToEdition(L"VekTessary_2020_CFG_L");
    wchar_t env[32768];
    const DWORD n = ::GetEnvironmentVariableW(name.c_str(), env, 32768);
    out.Line(L"env", n != 0 && n < 32768 ? std::wstring(env, n) : std::wstring());
    return 0;
}

int DirValue(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    wchar_t buffer[260];
    out.Line(L"value", vek::GetDirValue(a[0], buffer));
    return 0;
}

int SupportPath(COutput& out, const Args& a)
{
    int all = 0;
    if (a.size() > 1 || (a.size() == 1 && !ParseInt(a[0], all)))
        return 2;
    CStringArray paths;
    out.Line(L"result", vek::GetAcadSupportPath(paths, all));
    for (int i = 0; i < paths.GetSize(); ++i)
        out.Item(L"path", i, paths[i]);
    return 0;
}

int FindFile(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    std::wstring path;
    out.Line(L"result", vek::AcadFindFile(a[0], path));
    out.Line(L"path", path);
    return 0;
}

int AcadAppDataDir(COutput& out, const Args& a)
{
    int form = 0;
    if (a.size() != 1 || !ParseInt(a[0], form))
        return 2;
    std::wstring value;
    out.Line(L"value", vek::GetAutoCADAppDataDir(value, form));
    return 0;
}

int LegacyExpand(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    wchar_t buffer[260];
    out.Line(L"value", vek::ExpandLegacyVariables(a[0], buffer));
    return 0;
}

// COM for the DOM documents of the CUIx commands.
struct ComForCommand {
    HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~ComForCommand()
    {
        if (SUCCEEDED(hr))
            ::CoUninitialize();
    }
};

void Items(COutput& out, const wchar_t* name, const CStringArray& list)
{
    for (int i = 0; i < list.GetSize(); ++i)
        out.Item(name, i, list[i]);
}

int CuixWorkspaces(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    ComForCommand com;
    vek::_CReadOnlyCuixFile file(a[0]);
    CStringArray names;
    out.Line(L"result", vek::GetWorkspaceNames(file, names));
    Items(out, L"name", names);
    return 0;
}

int CuixTabs(COutput& out, const Args& a)
{
    if (a.size() != 1 && a.size() != 2)
        return 2;
    ComForCommand com;
    vek::_CReadOnlyCuixFile file(a[0]);
    CStringArray tabs;
    out.Line(L"result", vek::GetWorkspaceTabIds(file, tabs, a.size() == 2 ? a[1] : nullptr));
    Items(out, L"tab", tabs);
    return 0;
}

int CuixPartials(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    ComForCommand com;
    vek::_CReadOnlyCuixFile file(a[0]);
    CStringArray files;
    out.Line(L"result", vek::GetPartialMenuFiles(file, files));
    Items(out, L"file", files);
    return 0;
}

int CuixFill(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    ComForCommand com;
    vek::_CReadOnlyCuixFile file(a[0]);
    vek::CWorkSpaces workspaces;
    out.Line(L"result", workspaces.FillFromCuix(file));
    for (int i = 0; i < workspaces.GetSize(); ++i)
        out.Item(L"name", i, workspaces[i].m_Name);
    for (int i = 0; i < workspaces.GetSize(); ++i)
        out.Item(L"state", i, std::to_wstring(workspaces[i].m_State));
    return 0;
}

int ProductTabs(COutput& out, const Args& a)
{
    if (a.size() != 0)
        return 2;
    ComForCommand com;
    CStringArray tabs;
    out.Line(L"result", vek::GetProductTabIds(tabs));
    Items(out, L"tab", tabs);
    return 0;
}

int Installations(COutput& out, const Args& a)
{
    int year = 0, option = 0, without = 0;
    if (a.size() != 3 || !ParseInt(a[0], year) || !ParseInt(a[1], option) || !ParseInt(a[2], without))
        return 2;
    ComForCommand com;
    vek::WorkingReleaseScope scope(year);
    vek::CAutoCADInfos infos;
    out.Line(L"result", infos.Fill(option, without));
    for (int i = 0; i < infos.GetSize(); ++i) {
        const vek::CAutoCADInfo& info = infos[i];
        const std::wstring p = L"info[" + std::to_wstring(i) + L"]";
        out.Line(p + L".m_KeyName", info.m_KeyName);
        out.Line(p + L".m_Name", info.m_Name);
        out.Line(p + L".m_State", info.m_State);
        out.Line(p + L".m_AcadExe", info.m_AcadExe);
        out.Line(p + L".m_ProductKey", info.m_ProductKey);
        out.Line(p + L".m_ProductCode", info.m_ProductCode);
        out.Line(p + L".m_SerialNumber", info.m_SerialNumber);
        for (int j = 0; j < info.m_Profiles.GetSize(); ++j) {
            const vek::CAutoCADProfile& pr = info.m_Profiles[j];
            const std::wstring q = p + L".profile[" + std::to_wstring(j) + L"]";
            out.Line(q + L".m_Name", pr.m_Name);
            out.Line(q + L".m_State", pr.m_State);
            out.Line(q + L".m_MenuFile", pr.m_MenuFile);
            out.Line(q + L".m_IsPureAcadProfile", pr.m_IsPureAcadProfile);
            out.Line(q + L".m_CreatedFrom", pr.m_CreatedFrom);
            for (int k = 0; k < pr.m_WorkSpaces.GetSize(); ++k) {
                const std::wstring r = q + L".workspace[" + std::to_wstring(k) + L"]";
                out.Line(r + L".m_Name", pr.m_WorkSpaces[k].m_Name);
                out.Line(r + L".m_State", pr.m_WorkSpaces[k].m_State);
            }
        }
    }
    return 0;
}

template <bool Roamable>
int AcadDirsCommand(COutput& out, const Args& a)
{
    int year = 0;
    if (a.size() != 1 || !ParseInt(a[0], year))
        return 2;
    ComForCommand com;
    wchar_t b[5][260];
    for (auto& x : b)
        wcscpy(x, L"(untouched)");
    const int result = Roamable ? GetAcadRoamableDirs(year, b[0], b[1], b[2], b[3], b[4])
                                : GetAcadDirs(year, b[0], b[1], b[2], b[3], b[4]);
    out.Line(L"result", result);
    const wchar_t* names[] = {L"lt", L"acad", L"architecture", L"electrical", L"civil"};
    for (int i = 0; i < 5; ++i)
        out.Line(names[i], b[i]);
    return 0;
}

// acad-dirs-<year> and roamable-dirs-<year>: the year-in-name exports.
int YearDirs(COutput& out, const std::wstring& command, const Args& a)
{
    const bool roamable = command.rfind(L"roamable-dirs-", 0) == 0;
    const std::wstring yearText = command.substr(roamable ? 14 : 10);
    int year = 0;
    if (!ParseInt(yearText.c_str(), year) || year < (roamable ? 2007 : 2004) || year > 2024 ||
        (a.size() == 1 && std::wstring_view(a[0]) != L"--non-pure") || a.size() > 1)
        return 2;
    wchar_t b[3][260];
    for (auto& x : b)
        wcscpy(x, L"(untouched)");
    if (a.size() == 1)
        wcscpy(b[1], L"NonPureAcads=FALSE");
    out.Line(L"result", vek::GetAcadDirsOfYear(year, b[0], b[1], b[2], roamable));
    out.Line(L"lt", b[0]);
    out.Line(L"acad", b[1]);
    out.Line(L"architecture", b[2]);
    return 0;
}

int SetVersion(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    ComForCommand com;
    out.Line(L"result", vek::SetAcadVersion(a[0]));
    const auto read = [](const std::wstring& key, const wchar_t* name) {
        std::wstring v;
        vek::ReadRegString(v, (L"HKEY_CURRENT_USER\\" + key).c_str(), name, 1);
        return v;
    };
    out.Line(L"CurProd", read(L"Software\\Autodesk", L"CurProd"));
    out.Line(L"CurVer", read(L"Software\\Autodesk\\AutoCAD", L"CurVer"));
    const std::wstring release = L"Software\\Autodesk\\AutoCAD\\" + vek::GetWorkingRelease();
    out.Line(L"ReleaseCurVer", read(release, L"CurVer"));
    out.Line(L"LastLaunchedProduct", read(release, L"LastLaunchedProduct"));
    return 0;
}

struct Command {
    const wchar_t* name;
    int (*run)(COutput&, const Args&);
};

constexpr Command kCommands[] = {
    {L"cfg-dump", CfgDump},
    {L"cfg-get", CfgGet},
    {L"cfg-section", CfgSection},
    {L"cfg-sections", CfgSections},
    {L"cfg-set", CfgSet},
    {L"cfg-getint", CfgGetInt},
    {L"cfg-setint", CfgSetInt},
    {L"edition", Edition},
    {L"central-app-dir", FolderCommand<GetCentralAppDirFixed, GetCentralAppDirYear>},
    {L"central-r-app-dir", FolderCommand<nullptr, vek::GetCentralRAppDir>},
    {L"local-app-dir", FolderCommand<GetLocalAppDirFixed, GetLocalAppDirYear>},
    {L"local-r-app-dir", FolderCommand<GetLocalRAppDirFixed, GetLocalRAppDirYear>},
    {L"user-app-dir", FolderCommand<nullptr, vek::GetUserAppDir>},
    {L"adapt", Adapt},
    {L"acad-products", AcadProducts},
    {L"working-release", WorkingRelease},
    {L"acad-key", AcadQuery<0>},
    {L"acad-profile-key", AcadQuery<1>},
    {L"acad-exe", AcadQuery<2>},
    {L"acad-dir", AcadQuery<3>},
    {L"is-lt", AcadQuery<4>},
    {L"releases", Releases},
    {L"acr-releases", AcrReleases},
    {L"flavour", Flavour},
    {L"plain-name", PlainName},
    {L"resolve", Resolve<false>},
    {L"expand", Expand},
    {L"path-without-vars", Resolve<true>},
    {L"path-variables", PathVariables},
    {L"local-config-dir", ConfigDir<false>},
    {L"local-r-config-dir", ConfigDir<true>},
    {L"dir-value", DirValue},
    {L"support-path", SupportPath},
    {L"find-file", FindFile},
    {L"acad-appdata-dir", AcadAppDataDir},
    {L"legacy-expand", LegacyExpand},
    {L"cuix-workspaces", CuixWorkspaces},
    {L"cuix-tabs", CuixTabs},
    {L"cuix-partials", CuixPartials},
    {L"cuix-fill", CuixFill},
    {L"product-tabs", ProductTabs},
    {L"installations", Installations},
    {L"acad-dirs", AcadDirsCommand<false>},
    {L"roamable-dirs", AcadDirsCommand<true>},
    {L"set-acad-version", SetVersion},
    {L"known-folder", KnownFolder},
    {L"shell-folder", ShellFolder},
    {L"shell-folders", ShellFolders},
};

// The library's hosts have the shell loaded; so has this window onto it, from the system folder.
void LoadShell()
{
    wchar_t system[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    const std::wstring path = std::wstring(system, n) + L"\\shell32.dll";
    ::LoadLibraryW(path.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    COutput out;
    try {
        LoadShell();
        if (argc >= 2) {
            for (const Command& c : kCommands) {
                if (std::wstring_view(argv[1]) != c.name)
                    continue;
                Args args;
                int i = 2;
                int rc = 0;
                for (; i < argc && std::wstring_view(argv[i]) == L"--central"; i += 3) {
                    int type = 0;
                    if (i + 2 >= argc || !ParseInt(argv[i + 2], type)) {
                        rc = 2;
                        break;
                    }
                    args.central.emplace_back(argv[i + 1], type);
                }
                for (; rc == 0 && i < argc; ++i)
                    args.items.push_back(argv[i]);
                if (rc == 0)
                    rc = c.run(out, args);
                if (rc == 2)
                    out.Error(kUsage);
                return rc;
            }
            const std::wstring name = argv[1];
            if (name.rfind(L"acad-dirs-", 0) == 0 || name.rfind(L"roamable-dirs-", 0) == 0) {
                Args args;
                for (int i = 2; i < argc; ++i)
                    args.items.push_back(argv[i]);
                const int rc = YearDirs(out, name, args);
                if (rc == 2)
                    out.Error(kUsage);
                return rc;
            }
        }
        out.Error(kUsage);
        return 2;
    } catch (...) {
        out.Error(L"vekinfo: out of memory");
        return 1;
    }
}

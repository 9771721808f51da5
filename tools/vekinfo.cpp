// vekinfo: asks the library what it sees on this machine and prints its answers.
#include "config/CfgReader.h"
#include "platform/ShellFolders.h"
#include "product/Edition.h"
#include "product/Locations.h"
#include "tools/Output.h"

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
        }
        out.Error(kUsage);
        return 2;
    } catch (...) {
        out.Error(L"vekinfo: out of memory");
        return 1;
    }
}

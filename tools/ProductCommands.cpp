// vekinfo's product commands: the edition, the product's folders, names adapted to the edition,
// configuration folders, and the shell's and known folders.
#include "tools/Commands.h"

#include "platform/ShellFolders.h"
#include "product/ConfigDirs.h"
#include "product/Edition.h"
#include "product/Locations.h"

#include <string>

namespace vek::tools {
namespace {

// A folder function in its fixed form (no year) and its by-year form.
template <wchar_t* (*Fixed)(wchar_t*), wchar_t* (*ByYear)(wchar_t*, int)>
int FolderCommand(COutput& out, const Args& a)
{
    int year = 0;
    // With no argument the number is not parsed at all; year then stays 0 and is not used.
    if (a.size() > 1 || (a.size() == 1 && !TakeNumber(a, 0, L"<year>", year)))
        return 2;
    wchar_t buffer[260];
    // A given year selects the ByYear form. Without one, a command whose Fixed is nullptr has that
    // call compiled out and returns 2 with nothing written, so for it the year is required.
    if (a.size() == 1)
        out.Line(L"value", ByYear(buffer, year));
    else if constexpr (Fixed != nullptr)
        out.Line(L"value", Fixed(buffer));
    else
        return 2;
    return 0;
}

// A template argument must be one function of the exact pointer type, so the calls with and
// without a year each get a wrapper.
wchar_t* GetCentralAppDirFixed(wchar_t* b) { return vek::GetCentralAppDir(b); }
wchar_t* GetCentralAppDirYear(wchar_t* b, int y) { return vek::GetCentralAppDir(b, y); }
wchar_t* GetLocalAppDirFixed(wchar_t* b) { return vek::GetLocalAppDir(b); }
wchar_t* GetLocalAppDirYear(wchar_t* b, int y) { return vek::GetLocalAppDir(b, y); }
wchar_t* GetLocalRAppDirFixed(wchar_t* b) { return vek::GetLocalRAppDir(b); }
wchar_t* GetLocalRAppDirYear(wchar_t* b, int y) { return vek::GetLocalRAppDir(b, y); }

template <bool Pirk>
int ConfigDir(COutput& out, const Args& a)
{
    if (a.size() != 0)
        return 2;
    wchar_t buffer[260];
    // The folder is asked for before the variable is read: the library may set the variable during
    // this call, and the env line shows what it holds afterwards.
    out.Line(L"value", Pirk ? vek::GetLocalRConfigDir(buffer) : vek::GetLocalConfigDir(buffer));
    // The Pirk name is fixed, while the other one depends on the edition.
    const std::wstring name = Pirk ? L"VekPirk_2020_CFG_L" : vek::AdaptToEdition(L"VekTessary_2020_CFG_L");
    // Windows limits a variable to 32767 characters, so this holds the longest one and its
    // terminator.
    wchar_t env[32768];
    const DWORD n = ::GetEnvironmentVariableW(name.c_str(), env, 32768);
    // On success n is the length without the terminator; 0 means unset or empty, and 32768 or more
    // would be a required size. Both give an empty env line.
    out.Line(L"env", n != 0 && n < 32768 ? std::wstring(env, n) : std::wstring());
    return 0;
}

}  // namespace

int Edition(COutput& out, const Args& a)
{
    if (a.size() != 0)
        return 2;
    int code = 0;
    std::wstring name;
    // This call fills code and name, so it has to come before the lines that print them.
    out.Line(L"result", vek::DetectProductEdition(&code, name));
    out.Line(L"code", code);
    out.Line(L"name", name);
    out.Line(L"quillfern", vek::IsQuillfernEdition());
    out.Line(L"tessary", vek::IsTessaryEdition());
    return 0;
}

int CentralAppDir(COutput& out, const Args& a) { return FolderCommand<GetCentralAppDirFixed, GetCentralAppDirYear>(out, a); }
int CentralRAppDir(COutput& out, const Args& a) { return FolderCommand<nullptr, vek::GetCentralRAppDir>(out, a); }
int LocalAppDir(COutput& out, const Args& a) { return FolderCommand<GetLocalAppDirFixed, GetLocalAppDirYear>(out, a); }
int LocalRAppDir(COutput& out, const Args& a) { return FolderCommand<GetLocalRAppDirFixed, GetLocalRAppDirYear>(out, a); }
int UserAppDir(COutput& out, const Args& a) { return FolderCommand<nullptr, vek::GetUserAppDir>(out, a); }

int Adapt(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    const wchar_t* adapted = vek::AdaptToEdition(a[0]);
    // A null result is shown as an empty value, since a wstring_view cannot be made from a null
    // pointer.
    out.Line(L"value", adapted != nullptr ? adapted : L"");
    return 0;
}

int LocalConfigDir(COutput& out, const Args& a) { return ConfigDir<false>(out, a); }
int LocalRConfigDir(COutput& out, const Args& a) { return ConfigDir<true>(out, a); }

int DirValue(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    wchar_t buffer[260];
    out.Line(L"value", vek::GetDirValue(a[0], buffer));
    return 0;
}

int KnownFolder(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    std::wstring value;
    // The call fills value while the result line is written; the value line must follow it.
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
    // As above, the call fills both lists before they are written.
    out.Line(L"result", vek::ListShellFolders(names, paths));
    out.List(L"name", names);
    out.List(L"path", paths);
    return 0;
}

}  // namespace vek::tools

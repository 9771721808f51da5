// vekinfo's installation commands: CUIx files and workspaces, the product's ribbon tabs, the
// installations with their profiles, and AutoCAD's installation and roamable folders.
#include "tools/Commands.h"

#include "acad/AcadDirs.h"
#include "acad/Cuix.h"
#include "acad/Installations.h"
#include "acad/Releases.h"
#include "base/Win.h"

#include <cwchar>
#include <string>
#include <string_view>

namespace vek::tools {

namespace {

// What a CUIx command opened: whether the file exists and, when the package could not be read,
// why: the system's reason for the file, the CUIx module that is not there, or no ZIP archive.
void Opened(COutput& out, const wchar_t* path, const _CCuixFile& file)
{
    const DWORD attributes = ::GetFileAttributesW(path);
    const DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? ::GetLastError() : 0;
    const bool isFile = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    out.Line(L"exists", isFile ? 1 : 0);
    if (file.m_Handle != 0)
        return;
    if (!isFile)
        out.Line(L"reason", SystemReason(error != 0 ? error : ERROR_DIRECTORY));
    else if (GetMenpackExports()[1] == nullptr)
        out.Line(L"reason", SystemReason(ERROR_MOD_NOT_FOUND) + L" (menpack.dll, beside vekinfo.exe)");
    else
        out.Line(L"reason", SystemReason(ERROR_INVALID_DATA) + L" (no CUIx package: not a ZIP archive)");
}

template <bool Roamable>
int AcadDirsCommand(COutput& out, const Args& a)
{
    int year = 0;
    if (a.size() != 1 || !TakeNumber(a, 0, L"<year>", year))
        return 2;
    CComForCommand com;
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

}  // namespace

int CuixWorkspaces(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    CComForCommand com;
    vek::_CReadOnlyCuixFile file(a[0]);
    CStringArray names;
    out.Line(L"result", vek::GetWorkspaceNames(file, names));
    out.List(L"name", names);
    Opened(out, a[0], file);
    return 0;
}

int CuixTabs(COutput& out, const Args& a)
{
    if (a.size() != 1 && a.size() != 2)
        return 2;
    CComForCommand com;
    vek::_CReadOnlyCuixFile file(a[0]);
    CStringArray tabs;
    out.Line(L"result", vek::GetWorkspaceTabIds(file, tabs, a.size() == 2 ? a[1] : nullptr));
    out.List(L"tab", tabs);
    Opened(out, a[0], file);
    return 0;
}

int CuixPartials(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    CComForCommand com;
    vek::_CReadOnlyCuixFile file(a[0]);
    CStringArray files;
    out.Line(L"result", vek::GetPartialMenuFiles(file, files));
    out.List(L"file", files);
    Opened(out, a[0], file);
    return 0;
}

int CuixFill(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    CComForCommand com;
    vek::_CReadOnlyCuixFile file(a[0]);
    vek::CWorkSpaces workspaces;
    out.Line(L"result", workspaces.FillFromCuix(file));
    out.List(L"name");
    out.List(L"state");
    for (int i = 0; i < workspaces.GetSize(); ++i)
        out.Item(L"name", i, workspaces[i].m_Name);
    for (int i = 0; i < workspaces.GetSize(); ++i)
        out.Item(L"state", i, static_cast<long long>(workspaces[i].m_State));
    Opened(out, a[0], file);
    return 0;
}

int ProductTabs(COutput& out, const Args& a)
{
    if (a.size() != 0)
        return 2;
    CComForCommand com;
    CStringArray tabs;
    out.Line(L"result", vek::GetProductTabIds(tabs));
    out.List(L"tab", tabs);
    return 0;
}

// Each nested element adds to the path of the one around it, so a workspace name comes out in text
// as info[0].profile[1].workspace[2].m_Name=..., and in JSON as objects within arrays. The
// elements close at the end of their loop passes, innermost first, which puts the following lines
// back at the right level.
void WriteInstallations(COutput& out, const CAutoCADInfos& infos)
{
    out.List(L"info");
    for (int i = 0; i < infos.GetSize(); ++i) {
        const CAutoCADInfo& info = infos[i];
        COutput::CElement element(out, L"info", i);
        out.Line(L"m_KeyName", info.m_KeyName);
        out.Line(L"m_Name", info.m_Name);
        out.Line(L"m_State", info.m_State);
        out.Line(L"m_AcadExe", info.m_AcadExe);
        out.Line(L"m_ProductKey", info.m_ProductKey);
        out.Line(L"m_ProductCode", info.m_ProductCode);
        out.Line(L"m_SerialNumber", info.m_SerialNumber);
        // Called inside the element, so the array belongs to this installation and is there even
        // when it has no profiles.
        out.List(L"profile");
        for (int j = 0; j < info.m_Profiles.GetSize(); ++j) {
            const CAutoCADProfile& pr = info.m_Profiles[j];
            COutput::CElement profile(out, L"profile", j);
            out.Line(L"m_Name", pr.m_Name);
            out.Line(L"m_State", pr.m_State);
            out.Line(L"m_MenuFile", pr.m_MenuFile);
            out.Line(L"m_IsPureAcadProfile", pr.m_IsPureAcadProfile);
            out.Line(L"m_CreatedFrom", pr.m_CreatedFrom);
            out.List(L"workspace");
            for (int k = 0; k < pr.m_WorkSpaces.GetSize(); ++k) {
                COutput::CElement workspace(out, L"workspace", k);
                out.Line(L"m_Name", pr.m_WorkSpaces[k].m_Name);
                out.Line(L"m_State", pr.m_WorkSpaces[k].m_State);
            }
        }
    }
}

int Installations(COutput& out, const Args& a)
{
    int year = 0, option = 0, without = 0;
    if (a.size() != 3 || !TakeNumber(a, 0, L"<year>", year) || !TakeNumber(a, 1, L"<product option>", option) ||
        !TakeNumber(a, 2, L"<without-CUIx flag>", without))
        return 2;
    CComForCommand com;
    vek::WorkingReleaseScope scope(year);
    vek::CAutoCADInfos infos;
    out.Line(L"result", infos.Fill(option, without));
    WriteInstallations(out, infos);
    return 0;
}

int AcadDirs(COutput& out, const Args& a) { return AcadDirsCommand<false>(out, a); }
int RoamableDirs(COutput& out, const Args& a) { return AcadDirsCommand<true>(out, a); }

int YearDirs(COutput& out, const Args& a)
{
    const std::wstring command = a.command;
    const bool roamable = command.rfind(L"roamable-dirs-", 0) == 0;
    // The offsets are the prefix lengths: 14 for roamable-dirs- and 10 for acad-dirs-, so
    // roamable-dirs-2010 leaves 2010. The command must start with one of the two; a bare prefix
    // leaves an empty text, which ParseInt refuses.
    const std::wstring yearText = command.substr(roamable ? 14 : 10);
    int year = 0;
    // The roamable form takes 2007 to 2024, the other 2004 to 2024, both ends included. The size
    // test comes before a[0] is read, as there may be no argument.
    if (!ParseInt(yearText.c_str(), year) || year < (roamable ? 2007 : 2004) || year > 2024 ||
        (a.size() == 1 && std::wstring_view(a[0]) != L"--non-pure") || a.size() > 1)
        return 2;
    wchar_t b[3][260];
    for (auto& x : b)
        wcscpy(x, L"(untouched)");
    // The option travels in b[1], the buffer printed below as acad. It must be written after the
    // loop, which would otherwise overwrite it with the marker.
    if (a.size() == 1)
        wcscpy(b[1], L"NonPureAcads=FALSE");
    out.Line(L"result", vek::GetAcadDirsOfYear(year, b[0], b[1], b[2], roamable));
    out.Line(L"lt", b[0]);
    out.Line(L"acad", b[1]);
    out.Line(L"architecture", b[2]);
    return 0;
}

}  // namespace vek::tools

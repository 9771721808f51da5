// vekinfo's installation commands: CUIx files and workspaces, the product's ribbon tabs, the
// installations with their profiles, and AutoCAD's installation and roamable folders.
#include "tools/Commands.h"

#include "acad/AcadDirs.h"
#include "acad/Cuix.h"
#include "acad/Installations.h"
#include "acad/Releases.h"
#include "platform/Win.h"

#include <cwchar>
#include <string>
#include <string_view>

namespace vek::tools {

CComForCommand::CComForCommand() : m_Hr(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}

CComForCommand::~CComForCommand()
{
    if (SUCCEEDED(m_Hr))
        ::CoUninitialize();
}

namespace {

void Items(COutput& out, const wchar_t* name, const CStringArray& list)
{
    for (int i = 0; i < list.GetSize(); ++i)
        out.Item(name, i, list[i]);
}

template <bool Roamable>
int AcadDirsCommand(COutput& out, const Args& a)
{
    int year = 0;
    if (a.size() != 1 || !ParseInt(a[0], year))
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
    Items(out, L"name", names);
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
    Items(out, L"tab", tabs);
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
    Items(out, L"file", files);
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
    CComForCommand com;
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
    CComForCommand com;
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

int AcadDirs(COutput& out, const Args& a) { return AcadDirsCommand<false>(out, a); }
int RoamableDirs(COutput& out, const Args& a) { return AcadDirsCommand<true>(out, a); }

int YearDirs(COutput& out, const Args& a)
{
    const std::wstring command = a.command;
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

}  // namespace vek::tools

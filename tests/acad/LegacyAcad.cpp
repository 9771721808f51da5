/*
 * Builds the reference list of installations for the working release by reading registry keys
 * through CCfgReader stores. FillWithoutCuix walks the release's products and has Info make a
 * record for each; Info joins the machine values with the user's profiles and calls Profile and
 * Code for the parts. An empty field carries the verdict between them: a profile without a name is
 * skipped, and a record without an executable is taken out again.
 */
#include "tests/acad/LegacyAcad.h"

#include "acadkeys/AcadKeys.h"
#include "config/CfgReader.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "product/Locations.h"

#include <cwctype>

namespace vek::test::legacy {

namespace {

constexpr wchar_t kMachine[] = L"HKEY_LOCAL_MACHINE\\";
constexpr wchar_t kUser[] = L"HKEY_CURRENT_USER\\";

// The store's return value is not used: callers judge by whether the text is empty.
std::wstring Value(CCfgReader& store, const wchar_t* section, const wchar_t* name)
{
    std::wstring v;
    store.GetValue(v, section, name);
    return v;
}

bool IsFolder(const std::wstring& path)
{
    // FileExists accepts files too, so the folder flag must be 1 as well.
    int folder = 0;
    return FileExists(path.c_str(), &folder) == 1 && folder == 1;
}

CAutoCADProfile Profile(const std::wstring& p)
{
    CAutoCADProfile profile;
    // The name is set last, so each early return below hands back a profile without one, which
    // Info skips.
    profile.m_State = -1;
    const std::size_t slash = p.rfind(L'\\');
    if (slash == std::wstring::npos || slash + 1 == p.size())
        return profile;
    CCfgReader store(p.c_str(), 257);
    std::wstring menu;
    store.GetValue(menu, L"General Configuration", L"MenuFile");
    if (menu.empty())
        return profile;
    // The registry holds the menu path without its extension, which is added before variables are
    // expanded. If expansion fails, the unexpanded path stays.
    menu += L".cuix";
    std::wstring portable, expanded;
    if (CCfgReader::GetPathWithoutVars(portable, expanded, menu.c_str(), 0))
        menu = expanded;
    int pure = 0;
    store.GetIntValue(pure, L"\\", L"IsPureAcadProfile", 0, 1);
    profile.m_IsPureAcadProfile = pure;
    profile.m_MenuFile = menu;
    profile.m_Name = p.substr(slash + 1);
    return profile;
}

// For the location C:\A and the setup path C:\A\vek\x the rest is vek\x and the code VEK. Only the
// length of the location is used; the two beginnings are not compared.
std::wstring Code(const std::wstring& location, const std::wstring& upi)
{
    // Also guarantees that the substr below starts within the text.
    if (upi.size() <= location.size())
        return L"ACAD";
    const std::wstring rest = upi.substr(location.size() + 1);
    const std::size_t slash = rest.find(L'\\');
    if (slash == std::wstring::npos)
        return L"ACAD";
    std::wstring code = rest.substr(0, slash);
    for (wchar_t& c : code)
        c = static_cast<wchar_t>(std::towupper(c));
    return code;
}

CAutoCADInfo Info(const std::wstring& machinePath)
{
    CAutoCADInfo info;
    // 19 is the length of kMachine, and the 18 used below for the product key is that of kUser.
    const std::wstring p = kUser + machinePath.substr(19);
    {
        CCfgReader profiles((p + L"\\Profiles").c_str(), 257);
        std::wstring name;
        for (int n = 0; profiles.GetSectionName(name, n); ++n) {
            // A name with a backslash lies deeper than a direct child of Profiles.
            if (name.find(L'\\') != std::wstring::npos)
                continue;
            const CAutoCADProfile profile = Profile(p + L"\\Profiles\\" + name);
            if (!profile.m_Name.empty())
                info.m_Profiles.Add(profile);
        }
    }
    info.m_KeyName = p.substr(p.rfind(L'\\') + 1);
    info.m_ProductKey = p.substr(18);
    CCfgReader machine((kMachine + info.m_ProductKey).c_str(), 257);
    std::wstring location = Value(machine, L"\\", L"AcadLocation");
    // The executable path stays only if both the folder and Acad.exe exist; FillWithoutCuix drops
    // the record otherwise.
    if (!location.empty() && IsFolder(location)) {
        info.m_AcadExe = location + L"\\Acad.exe";
        if (!FileExists(info.m_AcadExe.c_str())) {
            location.clear();
            info.m_AcadExe.clear();
        }
    } else {
        location.clear();
        info.m_AcadExe.clear();
    }
    {
        CCfgReader again((kMachine + info.m_ProductKey).c_str(), 257);
        info.m_Name = Value(again, L"\\", L"ProductName");
    }
    info.m_ProductCode = Code(location, Value(machine, L"\\", L"UPILocation"));
    info.m_SerialNumber = Value(machine, L"\\", L"SerialNumber");
    std::wstring loader = kMachine + info.m_ProductKey + L"\\Applications\\Vek Tessary 2020";
    AdaptToEdition(loader);
    CCfgReader app(loader.c_str(), 257);
    info.m_State = Value(app, L"\\", L"Loader").empty() ? 0 : 1;
    return info;
}

}  // namespace

int FillWithoutCuix(CAutoCADInfos& infos)
{
    const std::wstring releaseKey = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\AutoCAD\\" + GetWorkingRelease();
    CCfgReader store(releaseKey.c_str(), 257);
    int result = 0;
    std::wstring name;
    for (int n = 0; store.GetSectionName(name, n); ++n) {
        if (name.find(L'\\') != std::wstring::npos)
            continue;
        std::wstring productName;
        store.GetValue(productName, name.c_str(), L"ProductName");
        // Decided before Info runs, so refused names cost no further reading.
        if (productName.empty() || ContainsNoCase(productName, L"AutoCAD LT"))
            continue;
        const int pos = infos.Add(Info(releaseKey + L"\\" + name));
        if (infos[pos].m_AcadExe.empty()) {
            infos.RemoveAt(pos);
            continue;
        }
        // One kept installation is enough for 1; a release with none gives 0.
        result = 1;
    }
    return result;
}

}  // namespace vek::test::legacy

// SetAcadVersion: the enabled installations of a release, and the user's current-version
// entries written for the one chosen.
#include "acad/AcadVersion.h"

#include "acadkeys/AcadKeys.h"
#include "base/NoThrow.h"
#include "config/CfgReader.h"
#include "platform/AsciiCase.h"
#include "platform/Buffer.h"
#include "platform/Handle.h"
#include "platform/Path.h"
#include "platform/ProductKeys.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "product/Edition.h"


namespace vek {

namespace {


// "_QF", "_TS", or nothing for the base edition.
std::wstring Suffix()
{
    const wchar_t* edition = EditionSuffix();
    return *edition != L'\0' ? std::wstring(L"_") + edition : std::wstring();
}

// Gives the registry status back; SetAcadVersion turns it into its result, while MakeAcadCurrent
// ignores it.
LONG WriteString(HKEY key, const wchar_t* name, const std::wstring& text)
{
    return SetRegValue(key, name, 0, REG_SZ, text.c_str(), 0);
}

struct Record {
    std::wstring key, profile, createdFrom, workspace;
};

// Takes a record apart at its quoted separators. "K";"P|CreatedFrom:Q";"W" gives key K, profile P,
// createdFrom Q and workspace W; parts that are absent stay empty.
Record Split(const std::wstring& value)
{
    Record r;
    std::wstring text = value;
    if (!text.empty() && text[0] == L'"')
        text.erase(0, 1);
    // Dropped without a look at what it is, so a record has to end in its quotation mark.
    if (!text.empty())
        text.pop_back();  // the closing quotation mark
    constexpr wchar_t kSeparator[] = L"\";\"";
    const std::size_t first = text.find(kSeparator);
    r.key = text.substr(0, first);
    if (first == std::wstring::npos)
        return r;
    const std::size_t second = text.find(kSeparator, first + 3);
    // The separator is 3 characters long. In K";"P";"W it stands at 1 and 5, so the profile starts
    // at 4 and has 5 - 1 - 3 = 1 character.
    std::wstring profile = text.substr(first + 3, second == std::wstring::npos ? std::wstring::npos : second - first - 3);
    if (second != std::wstring::npos)
        r.workspace = text.substr(second + 3);
    const std::size_t bar = profile.find(L'|');
    if (bar != std::wstring::npos) {
        // The marker has 13 characters, bar and colon included. Text after the bar that lacks the
        // marker is still cut off the profile name, but not kept.
        if (MatchesAtNoCase(profile, L"|CreatedFrom:", bar))
            r.createdFrom = profile.substr(bar + 13);
        profile.resize(bar);
    }
    r.profile = profile;
    return r;
}

}  // namespace

int AddEnablementRecords(CAutoCADInfos& infos, const CStringArray& values)
{
    int result = 0;
    NoThrow([&] {
        for (const std::wstring& value : values) {
            const Record r = Split(value);
            int index = 0;
            CAutoCADInfo* info = nullptr;
            if (!infos.Find(r.key.c_str(), index, info))
                index = infos.Add(CAutoCADInfo(r.key.c_str(), nullptr, nullptr));
            CAutoCADInfo& target = infos[index];
            int p = 0;
            CAutoCADProfile* profile = nullptr;
            if (!target.m_Profiles.Find(r.profile.c_str(), p, profile)) {
                CAutoCADProfile fresh((L"HKEY_CURRENT_USER\\" + target.m_ProductKey + L"\\Profiles\\" + r.profile).c_str(), 1);
                fresh.m_Name = r.profile;
                fresh.m_CreatedFrom = r.createdFrom;
                p = target.m_Profiles.Add(fresh);
            }
            CAutoCADProfile& prof = target.m_Profiles[p];
            int w = 0;
            CWorkSpace* ws = nullptr;
            if (!prof.m_WorkSpaces.Find(r.workspace.c_str(), w, ws) && w >= 0)
                prof.m_WorkSpaces.InsertAt(w, CWorkSpace(r.workspace.c_str()));
            result = 1;
        }
    });
    return result;
}

int AddEnabledInstallations(CAutoCADInfos& infos, const wchar_t* path)
{
    return NoThrow(0, [&] {
        const std::wstring p = path != nullptr && *path != L'\0' ? path : kMainProductMachinePath;
        CCfgReader store(p.c_str(), StartsWithNoCase(p, L"HKEY_") ? CCfgReader::kRegistry64Type : CCfgReader::kProcessViewType);
        CStringArray keys, values;
        store.GetSection(keys, values, (std::wstring(L"AutoCAD") + Suffix()).c_str(), 1);
        for (int i = keys.GetSize() - 1; i >= 0; --i) {
            if (!StartsWithNoCase(keys[i], L"EnableIn_")) {
                keys.RemoveAt(i);
                values.RemoveAt(i);
            }
        }
        return AddEnablementRecords(infos, values);
    });
}

int IsPartialMenuEnabled()
{
    return NoThrow(1, [&] {
        CCfgReader store((std::wstring(kMainProductMachinePath) + L"\\AutoCAD" + Suffix()).c_str(), CCfgReader::kRegistry64Type);
        std::wstring value;
        store.GetValue(value, L"\\", L"PartialMenu");
        if (EqualsOrdinalNoCase(value, L"True") || value == L"1")
            return 1;
        if (EqualsOrdinalNoCase(value, L"False") || value == L"0")
            return 0;
        store.SetValue(L"\\", L"PartialMenu", L"True");  // saved when the store closes
        return 1;
    });
}

int FindCurrentInstallation(CAutoCADInfos& infos, int& index)
{
    index = -1;
    std::wstring current;
    CRegKey key(OpenRegKey(HKEY_CURRENT_USER, (L"SOFTWARE\\Autodesk\\AutoCAD\\" + GetWorkingRelease()).c_str(), RegView::Bits64));
    if (!key || QueryRegString(current, key.Get(), L"CurVer") != ERROR_SUCCESS || current.size() >= kPathChars || current.empty())
        return 0;
    for (int i = infos.GetSize() - 1; i >= 0; --i) {
        if (EqualsOrdinalNoCase(infos[i].m_KeyName, current)) {
            index = i;
            return 1;
        }
    }
    return 0;
}

int MakeAcadCurrent(const wchar_t* keyName)
{
    return NoThrow(0, [&] {
        const std::wstring name = keyName != nullptr ? keyName : L"";
        if (CRegKey k = OpenRegKeyForWrite(HKEY_CURRENT_USER, L"Software\\Autodesk", RegView::Bits64))
            WriteString(k.Get(), L"CurProd", L"AutoCAD");
        if (CRegKey k = OpenRegKeyForWrite(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD", RegView::Bits64))
            WriteString(k.Get(), L"CurVer", GetWorkingRelease());
        const CRegKey release = OpenRegKeyWithRights(
            HKEY_CURRENT_USER, (L"Software\\Autodesk\\AutoCAD\\" + GetWorkingRelease()).c_str(), KEY_READ | KEY_WRITE, RegView::Bits64);
        if (!release)
            return 0;
        WriteString(release.Get(), L"CurVer", name);
        // AutoCAD's machine keys are read in the 64-bit view here too: in the 32-bit view the key
        // of a 64-bit AutoCAD is never found.
        CRegKey machine(OpenRegKey(HKEY_LOCAL_MACHINE,
                                   (L"Software\\Autodesk\\AutoCAD\\" + GetWorkingRelease() + L"\\" + name).c_str(), RegView::Bits64));
        std::wstring acad, upi;
        if (machine && QueryRegString(acad, machine.Get(), L"AcadLocation") == ERROR_SUCCESS && acad.size() < kPathChars &&
            QueryRegString(upi, machine.Get(), L"UPILocation") == ERROR_SUCCESS && upi.size() < kPathChars) {
            const std::wstring cut = HasPathSeparator(upi) ? PathFolder(upi) : upi;
            bool have = false;
            std::wstring code;
            if (cut.size() > acad.size() && StartsWithNoCase(cut, acad)) {
                const std::wstring rest = cut.substr(acad.size() + 1);
                if (rest.find(L'\\') == std::wstring::npos) {
                    code = rest;
                    have = true;
                }
            } else {
                code = L"ACAD";
                have = true;
            }
            if (have)
                WriteString(release.Get(), L"LastLaunchedProduct", UpperAscii(code));
        }
        return 1;
    });
}

int SetAcadVersion(const wchar_t* release)
{
    return NoThrow(0, [&] {
        int result = 0;
        if (release != nullptr) {
            if (CRegKey k = OpenRegKeyForWrite(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD", RegView::Bits64))
                result = WriteString(k.Get(), L"CurVer", release) == ERROR_SUCCESS ? 1 : 0;
        }
        CAutoCADInfos enabled, installed;
        AddEnabledInstallations(enabled, kMainProductMachinePath);
        if (enabled.IsEmpty())
            return result;
        installed.Fill(IsPartialMenuEnabled() == 0 ? 1 : 0, 1);
        int index = -1;
        if (FindCurrentInstallation(installed, index)) {
            for (const CAutoCADInfo& e : enabled) {
                if (EqualsOrdinalNoCase(e.m_ProductKey, installed[index].m_ProductKey)) {
                    MakeAcadCurrent(e.m_KeyName.c_str());
                    return 1;
                }
            }
        }
        return MakeAcadCurrent(enabled[0].m_KeyName.c_str());
    });
}

}  // namespace vek

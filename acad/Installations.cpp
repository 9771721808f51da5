// CAutoCADInfo and CAutoCADInfos: installations of the working release read from their product
// keys, with the user's profiles of each.
#include "acad/Installations.h"

#include "acadkeys/AcadKeys.h"
#include "acadkeys/StoreValues.h"
#include "base/NoThrow.h"
#include "platform/AsciiCase.h"
#include "config/CfgReader.h"
#include "platform/Handle.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "product/Locations.h"


namespace vek {

// Pairs two registry roots: name, folder, codes and serial number come from the machine's product
// key, the profiles from the user key of the same relative path. InitFromRegistry brings a path to
// the user root and hands over to InitFromKeys, which the bulk fill calls directly with a key it
// already has open. Init starts from a bare key name instead and may be called again on a filled
// object to add a profile or workspace. The list is ordered by key name without regard to case,
// and an empty m_AcadExe is the sign by which the fill drops an entry.
VEK_IMPLEMENT_RUNTIME_CLASS(CAutoCADInfo, CAutoCADInfoBase)

namespace {

// Both roots include the trailing backslash, 19 characters here and 18 for kUser. The substr(19)
// and substr(18) calls below rely on these lengths.
constexpr wchar_t kMachine[] = L"HKEY_LOCAL_MACHINE\\";
constexpr wchar_t kUser[] = L"HKEY_CURRENT_USER\\";

// The subkeys of a key as a store over it names its sections: the text before a "]".
void ForEachSection(const CRegKey& key, const auto& visit)
{
    ForEachSubkey(key, [&](std::wstring_view name) {
        // "ACAD]x" gives "ACAD"; a name without "]" is kept whole, because find then returns npos.
        // A name that starts with "]" leaves nothing and is skipped.
        const std::wstring_view section = name.substr(0, name.find(L']'));
        if (!section.empty())
            visit(std::wstring(section));
    });
}

}  // namespace

CAutoCADInfo::CAutoCADInfo(const wchar_t* keyName, const wchar_t* profile, const wchar_t* workspace)
{
    Init(keyName, profile, workspace);
}

CAutoCADInfo::CAutoCADInfo(const wchar_t* path, int withoutCuix) { InitFromRegistry(path, withoutCuix); }

CAutoCADInfo::CAutoCADInfo(const CAutoCADInfo& other) : CAutoCADInfoBase() { *this = other; }

CAutoCADInfo& CAutoCADInfo::operator=(const CAutoCADInfo& other)
{
    // Without this test, RemoveAll below would empty the very list that is about to be copied.
    if (this == &other)
        return *this;
    m_State = other.m_State;
    m_KeyName = other.m_KeyName;
    m_AcadExe = other.m_AcadExe;
    m_ProductKey = other.m_ProductKey;
    m_Name = other.m_Name;
    m_ProductCode = other.m_ProductCode;
    m_Profiles.RemoveAll();
    // The source list is already in order, so appending straight to Items() keeps the order
    // without a search for each profile.
    for (const CAutoCADProfile& p : other.m_Profiles)
        m_Profiles.Items().push_back(p);
    m_SerialNumber = other.m_SerialNumber;
    return *this;
}

// The key name alone is the identity used for sorting and lookup. Both operators must fold case in
// the same way, or Find would miss entries that the sort placed.
bool CAutoCADInfo::operator<(const CAutoCADInfo& o) const noexcept { return LowerAscii(m_KeyName) < LowerAscii(o.m_KeyName); }
bool CAutoCADInfo::operator==(const CAutoCADInfo& o) const noexcept { return LowerAscii(m_KeyName) == LowerAscii(o.m_KeyName); }

void CAutoCADInfo::ReadCode(const std::wstring& location, const std::wstring& upi)
{
    // The default stays when upi is no longer than location or no further backslash follows.
    m_ProductCode = L"ACAD";
    if (upi.size() <= location.size())
        return;
    const std::wstring rest = upi.substr(location.size() + 1);
    const std::size_t slash = rest.find(L'\\');
    if (slash == std::wstring::npos)
        return;
    m_ProductCode = UpperAscii(std::wstring_view(rest).substr(0, slash));
}

void CAutoCADInfo::InitFromRegistry(const wchar_t* path, int withoutCuix)
{
    NoThrow([&] {
        if (path == nullptr || *path == L'\0')
            return;
        const std::wstring p(path);
        // A machine path is turned into the user path with the same remainder and handled again.
        // This test must come before the next one, which would put the user root in front of it.
        // Each recursion passes a path that starts with kUser, so it goes one level deep.
        if (StartsWithNoCase(p, kMachine)) {
            InitFromRegistry((kUser + p.substr(19)).c_str(), withoutCuix);
            return;
        }
        if (!StartsWithNoCase(p, kUser)) {
            InitFromRegistry((kUser + p).c_str(), withoutCuix);
            return;
        }
        m_ProductKey = p.substr(18);
        CRegKey machine(OpenStoreKey(kMachine + m_ProductKey));
        InitFromKeys(p, machine.Get(), nullptr, withoutCuix);
    });
}

// Needs p to start with kUser, since the product key is cut out at position 18. A null productName
// means that the name is still to be read from the machine key.
void CAutoCADInfo::InitFromKeys(const std::wstring& p, HKEY machine, const std::wstring* productName, int withoutCuix,
                                bool whole)
{
    if (whole) {
        CRegKey profiles(OpenStoreKey(p + L"\\Profiles"));
        ForEachSection(profiles, [&](const std::wstring& name) {
            CAutoCADProfile profile((p + L"\\Profiles\\" + name).c_str(), withoutCuix);
            // The profile constructor has no result to return; an empty m_Name is how it tells
            // that the profile could not be used.
            if (!profile.m_Name.empty())
                m_Profiles.Add(profile);
        });
    }
    m_KeyName = PathFileName(p);
    m_ProductKey = p.substr(18);
    const std::wstring machinePath = kMachine + m_ProductKey;
    std::wstring location = ReadStoreValue(machine, machinePath, L"AcadLocation");
    // The executable is there only in a folder: its own look tells both.
    m_AcadExe = location.empty() ? std::wstring() : location + L"\\Acad.exe";
    // Both are cleared together, so that a folder without the executable counts as no
    // installation.
    if (m_AcadExe.empty() || !FileExists(m_AcadExe.c_str())) {
        location.clear();
        m_AcadExe.clear();
    }
    m_Name = productName != nullptr ? *productName : ReadStoreValue(machine, machinePath, L"ProductName");
    if (!whole)
        return;
    ReadCode(location, ReadStoreValue(machine, machinePath, L"UPILocation"));
    m_SerialNumber = ReadStoreValue(machine, machinePath, L"SerialNumber");
    // Comes after m_ProductKey is set, because HasProductLoader builds its path from it.
    m_State = HasProductLoader();
}


// Existing profiles are kept, so repeated calls with one profile and different workspaces collect
// them all under that profile. An empty key name gives 0; an empty profile or workspace ends the
// work early with 1.
int CAutoCADInfo::Init(const wchar_t* keyName, const wchar_t* profile, const wchar_t* workspace)
{
    return NoThrow(0, [&] {
        if (keyName == nullptr || *keyName == L'\0')
            return 0;
        m_ProductKey = L"Software\\Autodesk\\AutoCAD\\" + GetWorkingRelease() + L"\\" + keyName;
        m_KeyName = keyName;
        const std::wstring machinePath = kMachine + m_ProductKey;
        CRegKey machine(OpenStoreKey(machinePath));
        const std::wstring location = ReadStoreValue(machine.Get(), machinePath, L"AcadLocation");
        m_AcadExe = location + L"\\Acad.exe";
        m_Name = ReadStoreValue(machine.Get(), machinePath, L"ProductName");
        ReadCode(location, ReadStoreValue(machine.Get(), machinePath, L"UPILocation"));
        if (profile == nullptr || *profile == L'\0')
            return 1;

        std::wstring name(profile), createdFrom;
        bool hasCreatedFrom = false;
        // Looks at each bar in turn, since a profile name may itself contain one. For "My
        // Profile|CreatedFrom:Base" the bar is at 10, the origin starts at 10 + 13 = 23 and the
        // name is cut to "My Profile". The origin has to be copied before the cut.
        for (std::size_t bar = name.find(L'|'); bar != std::wstring::npos; bar = name.find(L'|', bar + 1)) {
            if (MatchesAtNoCase(name, L"|CreatedFrom:", bar)) {
                createdFrom = name.substr(bar + 13);
                name.resize(bar);
                hasCreatedFrom = true;
                break;
            }
        }
        int index = 0;
        CAutoCADProfile* found = nullptr;
        if (!m_Profiles.Find(name.c_str(), index, found)) {
            // A name with a backslash is taken as a complete registry path, otherwise it is a
            // profile below this product's user key.
            const std::wstring path = name.find(L'\\') != std::wstring::npos
                                          ? name
                                          : kUser + m_ProductKey + L"\\Profiles\\" + name;
            // The 1 keeps the constructor from opening the menu file; workspaces are added by name
            // below.
            CAutoCADProfile fresh(path.c_str(), 1);
            // Set before Add, which sorts by it. The constructor leaves the name empty when no
            // menu file is recorded, and the entry must be found again under the name given here.
            fresh.m_Name = name;
            index = m_Profiles.Add(fresh);
        }
        // Taken by index after the insertion, so that the changes below reach the stored profile
        // and not the local fresh.
        CAutoCADProfile& target = m_Profiles[index];
        // The separate flag lets a suffix with nothing after the colon clear the origin, while a
        // profile without the suffix keeps the one it has.
        if (hasCreatedFrom)
            target.m_CreatedFrom = createdFrom;
        if (workspace == nullptr || *workspace == L'\0')
            return 1;
        int at = 0;
        CWorkSpace* ws = nullptr;
        // On a miss, Find has left in at the place where the workspace belongs, so InsertAt keeps
        // the list sorted.
        if (!target.m_WorkSpaces.Find(workspace, at, ws))
            target.m_WorkSpaces.InsertAt(at, CWorkSpace(workspace));
        return 1;
    });
}

// Reads the registry anew and leaves m_Name as it is; m_ProductKey must have been set.
std::wstring CAutoCADInfo::ReadProductName() const
{
    CRegKey machine(OpenStoreKey(kMachine + m_ProductKey));
    return ReadStoreValue(machine.Get(), kMachine + m_ProductKey, L"ProductName");
}

int CAutoCADInfo::HasProductLoader() const
{
    std::wstring path = kMachine + m_ProductKey + L"\\Applications\\Vek Tessary 2020";
    // Changes the path in place for the edition, so it has to run before the key is opened and the
    // value read.
    AdaptToEdition(path);
    CRegKey app(OpenStoreKey(path));
    return ReadStoreValue(app.Get(), path, L"Loader").empty() ? 0 : 1;
}

CAutoCADInfos::CAutoCADInfos(int fill)
{
    if (fill == 1)
        Fill(0, 0);
}

int CAutoCADInfos::Fill(int productOption, int withoutCuix) { return FillFrom(productOption, withoutCuix, true); }

int CAutoCADInfos::FillExecutables() { return FillFrom(0, 1, false); }

// Common body of both fills. Entries are added to what the list already holds, and the result is 1
// once at least one of them has kept its executable.
int CAutoCADInfos::FillFrom(int productOption, int withoutCuix, bool whole)
{
    return NoThrow(0, [&] {
        const std::wstring releaseKey = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\AutoCAD\\" + GetWorkingRelease();
        CRegKey release(OpenStoreKey(releaseKey));
        CStringArray productWorkspaces;
        if (productOption == 1) {
            const std::wstring own = GetOwnModuleFolder() + L"_VekTessary_.cuix";
            // The product's workspaces come from this file, so without it the call ends with 0
            // before any installation is added.
            if (GetOwnModuleFolder().empty() || !FileExists(own.c_str()))
                return 0;
            _CReadOnlyCuixFile file(own.c_str());
            GetWorkspaceNames(file, productWorkspaces);
        }
        int result = 0;
        ForEachSection(release, [&](const std::wstring& name) {
            // Each product key is opened once: its name, folder, codes and serial number.
            CRegKey product(OpenRegKey(release, name.c_str(), RegView::Bits64));
            if (!product)
                return;
            const std::wstring path = releaseKey + L"\\" + name;
            const std::wstring productName = ReadStoreValue(product.Get(), path, L"ProductName");
            // AutoCAD LT products and keys without a product name are passed over.
            if (productName.empty() || ContainsNoCase(productName, L"AutoCAD LT"))
                return;
            CAutoCADInfo fresh;
            // Position 19 cuts off the machine root, so "HKEY_LOCAL_MACHINE\SOFTWARE\..." becomes
            // "HKEY_CURRENT_USER\SOFTWARE\...".
            fresh.InitFromKeys(kUser + path.substr(19), product.Get(), &productName, withoutCuix, whole);
            const int pos = Add(fresh);
            CAutoCADInfo& info = (*this)[pos];
            if (info.m_AcadExe.empty()) {
                // info refers to the element removed here and must not be used afterwards.
                RemoveAt(pos);
                return;
            }
            result = 1;
            if (productOption == 1) {
                // Runs backwards so that a removal does not shift profiles still to be visited.
                // The product's profile is built anew below from the menu file's workspaces.
                for (int i = info.m_Profiles.GetSize() - 1; i >= 0; --i)
                    if (StartsWithNoCase(info.m_Profiles[i].m_Name, L"Vek "))
                        info.m_Profiles.RemoveAt(i);
                const wchar_t* edition = AdaptToEdition(L"Vek Tessary");
                // The first call creates the edition's profile and the later ones find it and add
                // their workspace. Init sets the same key name again, so the entry's place in the
                // sorted list stays right.
                for (const std::wstring& ws : productWorkspaces)
                    info.Init(name.c_str(), edition, ws.c_str());
            }
        });
        return result;
    });
}

int CAutoCADInfos::Find(const wchar_t* keyName, int& index, CAutoCADInfo*& info)
{
    info = nullptr;
    if (keyName == nullptr || *keyName == L'\0') {
        index = -1;
        return 0;
    }
    CAutoCADInfo key;
    // The comparison looks at the key name only, so an otherwise empty object serves as the search
    // key.
    key.m_KeyName = keyName;
    // The base class must be named, because this class's own Find hides it. The pointer handed out
    // leads into the array and holds only until the array changes.
    const int found = CSortedArray<CAutoCADInfo>::Find(key, index);
    if (found)
        info = &(*this)[index];
    return found;
}

}  // namespace vek

// AutoCAD's keys: the products of a release in the library's order, the current product's and
// profile's keys, GetAcadExe and GetAcadDir, and the spellings of AutoCAD's paths.
#include "acadkeys/AcadKeys.h"

#include "base/NoThrow.h"
#include "platform/Buffer.h"
#include "platform/Handle.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/SortedArray.h"
#include "platform/Text.h"


namespace vek {

namespace {

constexpr wchar_t kAutoCAD[] = L"Software\\Autodesk\\AutoCAD";
constexpr wchar_t kAutoCADLT[] = L"Software\\Autodesk\\AutoCAD LT";

// A piece of text to look for in a product name, and the code it contributes to the sort key.
struct Flavour {
    const wchar_t* name;
    const wchar_t* code;
};
// The first match wins, so the order matters: "AutoCAD Mechanical" must meet "Mechanical" (333)
// before the plain "AutoCAD" (444), which it contains too. The codes then rank products within one
// release.
constexpr Flavour kFlavours[] = {
    {L"Architecture", L"000"}, {L"MEP", L"111"},     {L"Civil", L"222"}, {L"Mechanical", L"333"},
    {L"Raster Design", L"555"}, {L"AutoCAD", L"444"}, {L"", L"999"},
};

// A value of a key below a root in the 64-bit view, as text; empty when missing.
std::wstring ReadText(HKEY root, const std::wstring& key, const wchar_t* name)
{
    CRegKey k(OpenRegKey(root, key.c_str(), RegView::Bits64));
    std::wstring out;
    if (k)
        QueryRegString(out, k.Get(), name);
    return out;
}

// The executable below a product's "Location": aclt.exe for AutoCAD LT, acad.exe otherwise.
std::wstring ExecutableIn(std::wstring location, bool lt)
{
    // Without this test a missing location would turn into a bare executable name.
    if (location.empty())
        return {};
    location = JoinPath(location, lt ? L"aclt.exe" : L"acad.exe");
    wchar_t normalised[kPathChars];
    // When the normalised path does not fit the buffer, the joined path is returned in its
    // original spelling.
    return NormalizePathSpelling(location.c_str(), normalised, static_cast<int>(kPathChars)) > 0 ? std::wstring(normalised)
                                                                                                 : location;
}

std::wstring LocationOf(const std::wstring& productKey)
{
    std::wstring location;
    CRegKey key(OpenRegKey(HKEY_LOCAL_MACHINE, productKey.c_str(), RegView::Bits64));
    // A location of 260 characters or more counts as missing, as it could not be handed out whole.
    if (!key || QueryRegString(location, key.Get(), L"Location") != ERROR_SUCCESS || location.size() >= kPathChars)
        location.clear();
    return location;
}

}  // namespace

// Callers can assign through the reference, and later lookups that name no release follow the new
// value. The string has no lock, so it must not be changed while another thread reads it.
std::wstring& GetWorkingRelease()
{
    static std::wstring release = L"R23.1";
    return release;
}

// Builds a text whose plain comparison ranks products by family, release, flavour and name.
// "R23.1" with "AutoCAD Mechanical" becomes "1000000023.100000000", then "333", then the name
// filled with spaces to 128 characters. A path without a separator, or a release without a digit,
// gives an empty key.
std::wstring MakeProductSortKey(const wchar_t* releaseKeyPath, const wchar_t* productName, int autocadLT)
{
    if (releaseKeyPath == nullptr)
        return {};
    const std::wstring_view path(releaseKeyPath);
    if (!HasPathSeparator(path))
        return {};
    const std::wstring releaseName = PathFileName(path);
    const std::wstring_view release = releaseName;
    std::size_t start = 0;
    while (start < release.size() && !(release[start] >= L'0' && release[start] <= L'9'))
        ++start;
    if (start == release.size())
        return {};
    std::size_t end = start;
    while (end < release.size() && ((release[end] >= L'0' && release[end] <= L'9') || release[end] == L'.'))
        ++end;
    const std::wstring_view run = release.substr(start, end - start);
    // The last point divides the number, and a release without one is treated as ".0", so "R23"
    // and "R23.0" give the same key.
    const std::size_t point = run.rfind(L'.');
    const std::wstring major(point == std::wstring_view::npos ? run : run.substr(0, point));
    const std::wstring fraction(point == std::wstring_view::npos ? std::wstring_view(L".0") : run.substr(point));
    // Padding to ten digits makes text order follow numeric order: 9 becomes "0000000009" and
    // sorts before "0000000023". Zeros after the fraction bring this part to 20 characters, the
    // length ListAcadProducts cuts off to compare releases.
    std::wstring key = (major.size() < 10 ? std::wstring(10 - major.size(), L'0') : std::wstring()) + major + fraction;
    if (key.size() < 20)
        key.append(20 - key.size(), L'0');
    // The family mark replaces the first padding zero, so every AutoCAD LT sorts behind every
    // AutoCAD, whatever the release.
    key[0] = autocadLT == 1 ? L'9' : L'1';
    std::wstring name = productName != nullptr ? productName : L"";
    if (productName != nullptr) {
        for (const Flavour& f : kFlavours) {
            if (ContainsNoCase(name, f.name)) {
                key += f.code;
                break;
            }
        }
    }
    if (name.size() < 128)
        name.append(128 - name.size(), L' ');
    return key + name;
}

int ListAcadProducts(std::vector<AcadProductEntry>& out, const wchar_t* release, bool details)
{
    out.clear();
    return NoThrowOr([&] { return out.empty() ? 0 : 1; }, [&] {
        const std::wstring wanted = release != nullptr && *release != L'\0' ? release : GetWorkingRelease();
        CStringArray sortKeys;
        std::vector<AcadProductEntry> entries;
        // Whether QueryRegString read the value.
        const auto text = [](const CRegKey& key, const wchar_t* name, std::wstring& out) {
            return QueryRegString(out, key.Get(), name) == ERROR_SUCCESS;
        };
        for (const wchar_t* family : {kAutoCAD, kAutoCADLT}) {
            const int lt = family == kAutoCADLT ? 1 : 0;
            const std::wstring releasePrefix = std::wstring(L"HKEY_LOCAL_MACHINE\\") + family + L"\\";
            CRegKey familyKey(OpenRegKey(HKEY_LOCAL_MACHINE, family, RegView::Bits64));
            ForEachSubkey(familyKey, [&](std::wstring_view rel) {
                const std::wstring relName(rel);
                const std::wstring releasePath = releasePrefix + relName;
                CRegKey releaseKey(OpenRegKey(familyKey, relName.c_str(), RegView::Bits64));
                ForEachSubkey(releaseKey, [&](std::wstring_view product) {
                    const std::wstring productName(product);
                    // Each product key is opened once, for every value the caller needs.
                    CRegKey key(OpenRegKey(releaseKey, productName.c_str(), RegView::Bits64));
                    AcadProductEntry e;
                    std::wstring locale;
                    if (!key || !text(key, L"LocaleID", locale) || !text(key, L"ProductName", e.name) || locale.empty() ||
                        e.name.empty())
                        return;
                    const std::wstring sortKey = MakeProductSortKey(releasePath.c_str(), e.name.c_str(), lt);
                    int pos = 0;
                    if (FindSortedString(sortKey, sortKeys, pos))
                        return;  // the same product as one already listed
                    e.key = std::wstring(family) + L"\\" + relName + L"\\" + productName;
                    if (details) {
                        if ((!text(key, L"Location", e.location) || e.location.size() >= kPathChars) &&
                            (!text(key, L"AcadLocation", e.location) || e.location.size() >= kPathChars))
                            e.location.clear();
                        text(key, L"UPIRELEASE", e.upiRelease);
                    }
                    sortKeys.InsertAt(pos, sortKey);
                    entries.insert(entries.begin() + pos, std::move(e));
                });
            });
        }

        const std::wstring current = ReadText(HKEY_CURRENT_USER, std::wstring(kAutoCAD) + L"\\" + wanted, L"CurVer");
        std::vector<bool> taken(entries.size(), false);
        if (!current.empty()) {
            const std::wstring prefix = MakeProductSortKey((L"\\" + wanted).c_str(), nullptr, 0).substr(0, 20);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (StartsWithNoCase(sortKeys[static_cast<int>(i)], prefix) &&
                    EqualsOrdinalNoCase(PathFileName(entries[i].key), current)) {
                    out.push_back(entries[i]);
                    taken[i] = true;
                    break;
                }
            }
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (!taken[i] && StartsWithNoCase(sortKeys[static_cast<int>(i)], prefix)) {
                    out.push_back(entries[i]);
                    taken[i] = true;
                }
            }
        }
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (!taken[i])
                out.push_back(std::move(entries[i]));
        return out.empty() ? 0 : 1;
    });
}

int ListAcadProductKeys(CStringArray& out, const wchar_t* release)
{
    out.RemoveAll();
    std::vector<AcadProductEntry> entries;
    const int result = ListAcadProducts(entries, release, false);
    NoThrow([&] {
        for (AcadProductEntry& e : entries)
            out.Add(std::move(e.key));
    });
    return out.IsEmpty() ? 0 : result;
}

int GetCurrentProductKeys(std::wstring& productKey, std::wstring& profileKey, std::wstring& profileName)
{
    return NoThrowOr([&] { productKey.clear(); profileKey.clear(); profileName.clear(); return 0; }, [&] {
        productKey.clear();
        profileKey.clear();
        profileName.clear();
        CStringArray list;
        if (!ListAcadProductKeys(list, nullptr))
            return 0;
        const std::wstring first = list[0];
        // The release is the name before the last one in the key's path.
        const std::wstring parent = PathFolder(first);
        const std::wstring release = HasPathSeparator(parent) ? PathFileName(parent) : std::wstring();
        if (release.empty() || !EqualsOrdinalNoCase(release, GetWorkingRelease()))
            return 1;
        productKey = first;
        const std::wstring profiles = first + L"\\Profiles";
        profileName = ReadText(HKEY_CURRENT_USER, profiles, nullptr);
        if (profileName.empty())
            profileName = ReadText(HKEY_LOCAL_MACHINE, profiles, L"default");
        profileKey = profileName.empty() ? std::wstring() : profiles + L"\\" + profileName;
        return 1;
    });
}

const wchar_t* GetAcadKey(std::wstring& out)
{
    NoThrowOr([&] { out.clear(); }, [&] {
        std::wstring profile, name;
        if (!GetCurrentProductKeys(out, profile, name))
            out.clear();
    });
    return out.c_str();
}

const wchar_t* GetAcadProfileKey(std::wstring& out)
{
    NoThrowOr([&] { out.clear(); }, [&] {
        std::wstring product, name;
        if (!GetCurrentProductKeys(product, out, name))
            out.clear();
    });
    return out.c_str();
}

const wchar_t* GetAcadExe(std::wstring& out) { return GetAcadExe(out, nullptr); }

const wchar_t* GetAcadExe(std::wstring& out, const wchar_t* productKey)
{
    NoThrowOr([&] { out.clear(); }, [&] {
        out.clear();
        const std::wstring key = productKey != nullptr ? productKey : L"";
        std::vector<std::size_t> slashes;
        for (std::size_t i = 0; i < key.size() && slashes.size() < 3; ++i)
            if (key[i] == L'\\')
                slashes.push_back(i);
        const std::wstring family =
            slashes.size() == 3 ? key.substr(slashes[1] + 1, slashes[2] - slashes[1] - 1) : std::wstring();
        if (!family.empty()) {
            const bool lt = EqualsOrdinalNoCase(family, L"AutoCAD LT");
            CRegKey k(OpenRegKey(HKEY_LOCAL_MACHINE, key.c_str(), RegView::Bits64));
            if (k)
                out = ExecutableIn(LocationOf(key), lt);
            return;
        }
        // The user's current choice: product family, release, product.
        std::wstring path = L"Software\\Autodesk";
        bool lt = false;
        for (int step = 0; step < 3 && !path.empty(); ++step) {
            CRegKey k(OpenRegKey(HKEY_CURRENT_USER, path.c_str(), RegView::Bits64));
            std::wstring value;
            if (!k || QueryRegString(value, k.Get(), step == 0 ? L"CurProd" : L"CurVer") != ERROR_SUCCESS || value.empty()) {
                path.clear();
                break;
            }
            if (step == 0)
                lt = EqualsOrdinalNoCase(value, L"AutoCAD LT");
            path += L"\\" + value;
        }
        if (!path.empty())
            out = ExecutableIn(LocationOf(path), lt);
    });
    return out.c_str();
}

const wchar_t* GetAcadDir(std::wstring& out) { return GetAcadDir(out, nullptr); }

const wchar_t* GetAcadDir(std::wstring& out, const wchar_t* productKey)
{
    NoThrowOr([&] { out.clear(); }, [&] {
        GetAcadExe(out, productKey);
        out = PathFolder(out);
    });
    return out.c_str();
}

int IsAutoCADLT()
{
    return NoThrow(0, [&] {
        std::wstring profile;
        GetAcadProfileKey(profile);
        const std::size_t first = profile.find(L'\\');
        const std::size_t second = first == std::wstring::npos ? first : profile.find(L'\\', first + 1);
        if (second == std::wstring::npos)
            return 0;
        return StartsWithNoCase(std::wstring_view(profile).substr(second + 1), L"AutoCAD LT") ? 1 : 0;
    });
}

int NormalizePathSpelling(const wchar_t* path, wchar_t* buffer, int size)
{
    return NoThrow(0, [&] {
        PathSpellings spellings;
        return spellings.Normalize(path, buffer, size);
    });
}

int PathSpellings::Normalize(const wchar_t* path, wchar_t* buffer, int size)
{
    return NoThrow(0, [&] {
        if (path == nullptr)
            return 0;
        std::wstring p(path);
        std::size_t pos = 0;
        if (p.size() >= 2 && p[0] == L'\\' && p[1] == L'\\')
            pos = 2;
        else if (p.size() >= 2 && p[1] == L':')
            pos = 2;
        for (std::size_t slash = p.find(L'\\', pos); slash != std::wstring::npos; slash = p.find(L'\\', slash + 1)) {
            std::size_t end = p.find(L'\\', slash + 1);
            if (end == std::wstring::npos)
                end = p.size();
            if (end == slash + 1)
                continue;
            std::wstring upTo = p.substr(0, end);
            if (upTo.find_first_of(L"*?") != std::wstring::npos)
                continue;  // a pattern names no single entry
            auto known = m_Found.find(upTo);
            if (known == m_Found.end()) {
                WIN32_FIND_DATAW data;
                CFindHandle find(::FindFirstFileW(upTo.c_str(), &data));
                std::optional<std::wstring> spelling;
                if (find)
                    spelling = std::wstring(data.cFileName);
                known = m_Found.emplace(std::move(upTo), std::move(spelling)).first;
            }
            if (known->second)
                p.replace(slash + 1, end - slash - 1, *known->second);
        }
        const int needed = static_cast<int>(p.size()) + 1;
        if (buffer == nullptr)
            return needed;
        if (size < needed)
            return 0;
        CopyToBuffer(buffer, static_cast<std::size_t>(size), p);
        return needed - 1;
    });
}

}  // namespace vek

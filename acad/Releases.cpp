// The release table, the 24 release slots and the detection of installed releases by family.
#include "acad/Releases.h"

#include "acadkeys/AcadKeys.h"
#include "base/NoThrow.h"
#include "platform/Buffer.h"
#include "platform/Handle.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/Text.h"

#include <vector>

namespace vek {

namespace {

// 2022 is "R24.1", the key AutoCAD 2022 installs under: the older table's "R25.0" found none.
constexpr const wchar_t* kReleaseTable[] = {
    L"R18.2", L"R19.0", L"R19.1", L"R20.0", L"R20.1", L"R21.0", L"R22.0", L"R23.0", L"R23.1", L"R24.0", L"R24.1",
};
constexpr int kFirstTableYear = 2012;
constexpr int kLastTableYear = 2022;
constexpr int kFilterFlag = 44;  // AutoCAD 2020: the value 2 there asks for filter mode

enum Column { kLT = 0, kAutoCAD = 1, kArchitecture = 2 };

// The year texts SlotAt looks for, with and without a leading blank.
struct YearTexts {
    std::wstring plain[14], blank[14];
    YearTexts()
    {
        for (int y = 2004; y <= 2017; ++y) {
            plain[y - 2004] = std::to_wstring(y);
            blank[y - 2004] = L" " + plain[y - 2004];
        }
    }
};

// The slot the tests of a column give the name at position i; 0 when none holds there.
int SlotAt(const std::wstring& name, std::size_t i, Column column, int year)
{
    static const YearTexts years;
    // Every text starts with a digit or a blank, which only equals itself with case ignored.
    const auto test = [&](std::wstring_view text) {
        return i < name.size() && name[i] == text[0] && MatchesAtNoCase(name, text, i);
    };
    if (column == kArchitecture) {
        if (test(L"2.0i"))
            return 2;
        if (test(L"2.0"))
            return 1;
    } else {
        if (test(L"2000i"))
            return 2;
        if (test(L"2000"))
            return 1;
        if (test(L"2002"))
            return 3;
    }
    for (int y = 2004; y <= 2017; ++y) {
        const bool blank = column == kArchitecture || (column == kAutoCAD && y >= 2012);
        if (test(blank ? years.blank[y - 2004] : years.plain[y - 2004]))
            return y - 2000;  // 2004 is slot 4 ... 2017 is slot 17
    }
    if (year >= 2018 && year <= 2024)
        return year - 2000;
    if (column == kArchitecture) {
        if (test(L" 2"))
            return 1;
        if (test(L" 3.3"))
            return 3;
        if (test(L" 3"))
            return 2;
    }
    return 0;
}

bool IsTooNew(const std::wstring& location)
{
    for (std::size_t at = location.find(L'2'); at != std::wstring::npos; at = location.find(L'2', at + 4)) {
        if (ParseLeadingInt(std::wstring_view(location).substr(at, 4)) > 2020)
            return true;
    }
    return false;
}

void Drop(CStringArray& a, int i)
{
    if (a.IsValidIndex(i))
        a.RemoveAt(i);
}

}  // namespace

const wchar_t* ReleaseOfYear(int year)
{
    if (year < kFirstTableYear || year > kLastTableYear)
        year = 2020;
    return kReleaseTable[year - kFirstTableYear];
}

int SelectReleaseByYear(int year)
{
    GetWorkingRelease() = ReleaseOfYear(year);
    return 1;
}

WorkingReleaseScope::WorkingReleaseScope(int year) : m_Saved(GetWorkingRelease()) { SelectReleaseByYear(year); }

WorkingReleaseScope::~WorkingReleaseScope() { GetWorkingRelease().swap(m_Saved); }

int GetProductReleaseYear(const wchar_t* productKey)
{
    if (productKey == nullptr || *productKey == L'\0')
        return 2020;
    CRegKey key(OpenRegKey(HKEY_LOCAL_MACHINE, productKey, RegView::Bits64));
    std::wstring text;
    if (!key || QueryRegString(text, key.Get(), L"UPIRELEASE") != ERROR_SUCCESS || text.empty())
        return 2020;
    return ParseLeadingInt(text);
}

int IsPlainAutoCADName(const wchar_t* name, int& hint)
{
    hint = 0;
    if (name == nullptr || *name == L'\0')
        return 0;
    const std::wstring_view n(name);
    for (const wchar_t* other : {L" LT ", L" Architecture ", L" Architectural Desktop "}) {
        if (ContainsNoCase(n, other)) {
            hint = 1;
            return 0;
        }
    }
    for (int year = 2010; year <= 2020; ++year) {
        const std::wstring base = L"AutoCAD " + std::to_wstring(year);
        if (MatchesAtNoCase(n, base + L" - ", 0) || EqualsOrdinalNoCase(n, base))
            return 1;
    }
    return 0;
}

int GetProductFlavourIndex(const wchar_t* name)
{
    if (name == nullptr || *name == L'\0')
        return 99;
    const std::wstring_view n(name);
    for (std::size_t i = 0; i < n.size(); ++i) {
        if (MatchesAtNoCase(n, L" LT", i))
            return 0;
        if (MatchesAtNoCase(n, L" Architecture", i))
            return 2;
        if (MatchesAtNoCase(n, L" Civil", i))
            return 4;
        if (MatchesAtNoCase(n, L" Elec", i))
            return 3;
    }
    return 1;
}

namespace {

// The installed products with their release years (see ListInstalledProducts): each product key
// visited once, each folder's spelling looked up once.
int ListProducts(CStringArray& names, CStringArray& keys, CStringArray& locations, std::vector<int>& years,
                 int& current)
{
    current = -1;
    std::vector<AcadProductEntry> entries;
    if (!ListAcadProducts(entries, nullptr, true))
        return 0;
    PathSpellings spellings;
    for (AcadProductEntry& e : entries) {
        std::wstring location = std::move(e.location);
        if (!location.empty()) {
            location = WithoutTrailingSeparator(location);
            wchar_t normalised[kPathChars];
            if (spellings.Normalize(location.c_str(), normalised, static_cast<int>(kPathChars)) > 0)
                location = normalised;
            // The user's product comes first in the list: a product with a folder makes it current.
            current = 0;
        }
        if (IsTooNew(location) || e.name.size() >= kPathChars) {
            if (current == keys.GetSize())
                current = -1;
            continue;
        }
        keys.Add(std::move(e.key));
        locations.Add(std::move(location));
        names.Add(std::move(e.name));
        years.push_back(e.upiRelease.empty() ? 2020 : ParseLeadingInt(e.upiRelease));
    }
    return 1;
}

}  // namespace

int ListInstalledProducts(CStringArray& names, CStringArray& keys, CStringArray& locations, int& current)
{
    std::vector<int> years;
    keys.RemoveAll();
    return ListProducts(names, keys, locations, years, current);
}

namespace {

// What release detection works on: the installed products in ListProducts's order, and the current one.
struct ProductList {
    CStringArray names, keys, locations;
    std::vector<int> years;
    int current = -1;

    void RemoveAt(int i)
    {
        names.RemoveAt(i);
        keys.RemoveAt(i);
        Drop(locations, i);
        years.erase(years.begin() + i);
    }
};

// Filter mode: only plain AutoCAD names and the names IsPlainAutoCADName gives a hint for stay;
// the current product is found again by its name.
void KeepPlainProducts(ProductList& p)
{
    CStringArray& names = p.names;
    int& current = p.current;
    const std::wstring remembered = names.IsValidIndex(current) ? names[current] : std::wstring();
    const bool hadCurrent = names.IsValidIndex(current);
    for (int i = names.GetSize() - 1; i >= 0; --i) {
        int hint = 0;
        if (!IsPlainAutoCADName(names[i].c_str(), hint) && hint == 0)
            p.RemoveAt(i);
    }
    if (hadCurrent) {
        current = -1;
        for (int i = 0; i < names.GetSize(); ++i)
            if (names[i] == remembered)
                current = i;
    }
}

// One main-line product stays: the current one, else the last plain one.
void KeepOneMainLine(ProductList& p)
{
    CStringArray& names = p.names;
    int& current = p.current;
    std::vector<int> mainLine;
    int plain = -1;
    bool currentIsMainLine = false;
    for (int i = 0; i < names.GetSize(); ++i) {
        if (ContainsNoCase(names[i], L" LT ") || ContainsNoCase(names[i], L" Architecture "))
            continue;
        mainLine.push_back(i);
        if (i == current)
            currentIsMainLine = true;
        int hint = 0;
        if (IsPlainAutoCADName(names[i].c_str(), hint))
            plain = i;
    }
    if (mainLine.size() >= 2 && (currentIsMainLine || plain >= 0)) {
        const int keep = currentIsMainLine ? current : plain;
        for (auto it = mainLine.rbegin(); it != mainLine.rend(); ++it) {
            if (*it == keep)
                continue;
            p.RemoveAt(*it);
            if (*it < current)
                --current;
        }
    }
}

constexpr std::wstring_view kAutoCADWord = L"AutoCAD ";
constexpr std::size_t kYearDigits = 4;
// AutoCAD 2000 is the first release named by its year.
constexpr int kFirstYearName = 2000;
// The shorter of the two texts that mark an architecture product: where it no longer fits in the
// rest of the name, neither does the other, and nothing can change the column.
constexpr std::wstring_view kArchitecturalWord = L"Architectural";

// The column of the flags a product name belongs to. "AutoCAD " followed by a year names a
// main-line release whatever follows it.
Column ColumnOf(const std::wstring& name)
{
    if (ContainsNoCase(name, L" LT "))
        return kLT;
    for (std::size_t at = 0; at + kArchitecturalWord.size() <= name.size(); ++at) {
        if (MatchesAtNoCase(name, kAutoCADWord, at) &&
            ParseLeadingInt(std::wstring_view(name).substr(at + kAutoCADWord.size(), kYearDigits)) >= kFirstYearName)
            break;
        if (MatchesAtNoCase(name, kArchitecturalWord, at) || MatchesAtNoCase(name, L" Architecture ", at))
            return kArchitecture;
    }
    return kAutoCAD;
}

// The flag of the first position of the name that gives a slot in its column; null when none does.
int* FlagOf(int* const flags[kReleaseFlags], const std::wstring& name, Column column, int year)
{
    for (std::size_t at = 0; at < name.size(); ++at) {
        const int slot = SlotAt(name, at, column, year);
        if (slot > 0)
            return flags[column * kReleaseSlots + slot - 1];
    }
    return nullptr;
}

// The product key, its current profile's key and its executable into the buffers that are given.
void DeliverDetails(const std::wstring& productKey, Column column, wchar_t* key, wchar_t* profile, wchar_t* exe)
{
    if (key != nullptr)
        CopyToBuffer(key, kPathChars, productKey);
    if (profile != nullptr) {
        CRegKey profiles(OpenRegKey(HKEY_CURRENT_USER, (productKey + L"\\Profiles").c_str(), RegView::Bits64));
        std::wstring profileName;
        if (profiles && QueryRegString(profileName, profiles.Get(), nullptr) == ERROR_SUCCESS && profileName.size() < kPathChars)
            CopyToBuffer(profile, kPathChars, productKey + L"\\Profiles\\" + profileName);
    }
    if (exe != nullptr) {
        std::wstring dir;
        GetAcadDir(dir, productKey.c_str());
        dir = WithoutTrailingSeparator(dir);
        // This spelling is what callers of the release detection have always been handed, and some
        // compare it as it is; file names ignore case, so it still names the program's file.
        CopyToBuffer(exe, kPathChars, dir + (column == kLT ? L"\\ACLT.exe" : L"\\aCaD.eXe"));
    }
}

}  // namespace

int DetectReleases(int* const flags[kReleaseFlags], int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe,
                   const int* interest)
{
    return NoThrowOr([&] { found = nullptr; return 0; }, [&] {
        ProductList products;
        const int result = ListProducts(products.names, products.keys, products.locations, products.years,
                                        products.current);
        const bool filter = *flags[kFilterFlag - 1] == 2;
        for (int i = 0; i < kReleaseFlags; ++i)
            *flags[i] = 0;
        found = nullptr;
        for (wchar_t* buffer : {key, profile, exe})
            if (buffer != nullptr)
                buffer[0] = L'\0';

        if (filter)
            KeepPlainProducts(products);
        KeepOneMainLine(products);

        const CStringArray& names = products.names;
        for (int i = 0; i < names.GetSize(); ++i) {
            const std::wstring& name = names[i];
            const Column column = ColumnOf(name);
            int* flag = FlagOf(flags, name, column, products.years[static_cast<std::size_t>(i)]);
            if (flag == nullptr)
                continue;
            *flag = 1;
            const bool details = interest != nullptr ? flag == interest : i == products.current;
            if (!details)
                continue;
            found = flag;
            DeliverDetails(products.keys[i], column, key, profile, exe);
        }
        return result;
    });
}

int DetectReleasesUpTo(int slots, int* const* flags, int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe,
                       const int* interest)
{
    int own[kReleaseFlags] = {};
    int* all[kReleaseFlags];
    for (int family = 0; family < 3; ++family)
        for (int slot = 0; slot < kReleaseSlots; ++slot)
            all[family * kReleaseSlots + slot] =
                slot < slots ? flags[family * slots + slot] : &own[family * kReleaseSlots + slot];
    const int result = DetectReleases(all, found, key, profile, exe, interest);
    if (found >= own && found < own + kReleaseFlags)
        found = nullptr;
    return result;
}

}  // namespace vek

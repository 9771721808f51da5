// Release detection as first written: kept to compare with (see LegacyAcad.h). The pieces a fault
// would hide in are written here anew from the release rules, not taken from acad/Releases.cpp:
// the family tests by slot, the too-new location and the dropping of entries. The name tests, the
// release year and the sort keys are the library's own (IsPlainAutoCADName, GetProductReleaseYear,
// MakeProductSortKey), which their own tests check.
#include "tests/acad/LegacyAcad.h"

#include "acadkeys/AcadKeys.h"
#include "platform/Buffer.h"
#include "platform/Handle.h"
#include "platform/Registry.h"
#include "platform/SortedArray.h"
#include "platform/Text.h"

#include <vector>

namespace vek::test::legacy {

namespace {

// Relative to a root on purpose: the product keys built from these paths are opened below
// HKEY_LOCAL_MACHINE for the product and below HKEY_CURRENT_USER for its profiles.
constexpr wchar_t kFamily[] = L"Software\\Autodesk\\AutoCAD";
constexpr wchar_t kFamilyLT[] = L"Software\\Autodesk\\AutoCAD LT";
// One-based number of the flag that doubles as an input: 24 x 1 + 20, the AutoCAD column's slot
// for 2020. DetectReleases reads it before clearing the flags.
constexpr int kFilterFlag = 44;
std::wstring LastComponent(const std::wstring& path)
{
    const std::size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A value of a key below a root in the 64-bit view, as text; empty when missing.
std::wstring ReadText(HKEY root, const std::wstring& key, const wchar_t* name)
{
    CRegKey k(OpenRegKey(root, key.c_str(), RegView::Bits64));
    std::wstring out;
    if (k)
        QueryRegString(out, k.Get(), name);
    return out;
}

// The values are multiplied by kReleaseSlots to index the flags, so they fix the layout: LT at 0
// to 23, AutoCAD at 24 to 47, Architecture at 48 to 71.
enum Column { kLT = 0, kAutoCAD = 1, kArchitecture = 2 };

// The release of each slot, slot 1 first, as the release table lists them.
constexpr const wchar_t* kSlotReleases[kReleaseSlots] = {
    L"2000", L"2000i", L"2002", L"2004", L"2005", L"2006", L"2007", L"2008", L"2009", L"2010", L"2011", L"2012",
    L"2013", L"2014", L"2015", L"2016", L"2017", L"2018", L"2019", L"2020", L"2021", L"2022", L"2023", L"2024",
};

// Slots count from 1 so that 0 can mean no slot, as for 2003, which the table does not list. The
// comparison is exact, so 2000 and 2000i stay apart.
int SlotOfRelease(const std::wstring& release)
{
    for (int i = 0; i < kReleaseSlots; ++i)
        if (release == kSlotReleases[i])
            return i + 1;
    return 0;
}

// One row of a column's family tests: the text that holds at a position of the name, and the slot
// it gives; a row without text is the release year's own test (2018 to 2024).
struct FamilyTest {
    std::wstring text;
    int slot;
};

// The family tests of a column, top to bottom.
std::vector<FamilyTest> FamilyTests(Column column)
{
    std::vector<FamilyTest> rows;
    if (column == kArchitecture) {
        // 2.0 also holds wherever 2.0i stands, so the longer text is tested first; 2000i and 2000
        // below are ordered for the same reason.
        rows.push_back({L"2.0i", SlotOfRelease(L"2000i")});
        rows.push_back({L"2.0", SlotOfRelease(L"2000")});
    } else {
        for (const wchar_t* release : {L"2000i", L"2000", L"2002"})
            rows.push_back({release, SlotOfRelease(release)});
    }
    // The year texts: a leading blank throughout the Architecture column and from 2012 in the
    // AutoCAD column, none in the LT column.
    for (const wchar_t* release : {L"2004", L"2005", L"2006", L"2007", L"2008", L"2009", L"2010", L"2011"})
        rows.push_back({(column == kArchitecture ? L" " : L"") + std::wstring(release), SlotOfRelease(release)});
    for (const wchar_t* release : {L"2012", L"2013", L"2014", L"2015", L"2016", L"2017"})
        rows.push_back({(column == kLT ? L"" : L" ") + std::wstring(release), SlotOfRelease(release)});
    // Holds at any position once the year is in range, so a text row can win over it only by
    // matching at the very start of the name, and the rows below it count only for other years.
    rows.push_back({L"", 0});
    if (column == kArchitecture) {
        // Must stay below the year texts: a blank and a 2 also begin " 2004", which would then
        // give slot 1 instead of 4.
        rows.push_back({L" 2", SlotOfRelease(L"2000")});
        // Tested before " 3", which would otherwise claim it and give slot 2 instead of 3.
        rows.push_back({L" 3.3", SlotOfRelease(L"2002")});
        rows.push_back({L" 3", SlotOfRelease(L"2000i")});
    }
    return rows;
}

// The slot of the first position of name where one of the column's tests holds; 0 for none.
int SlotOfName(const std::wstring& name, Column column, int year)
{
    const std::vector<FamilyTest> rows = FamilyTests(column);
    const int yearSlot = SlotOfRelease(std::to_wstring(year));
    const bool yearHolds = year >= 2018 && year <= 2024 && yearSlot != 0;
    for (std::size_t at = 0; at < name.size(); ++at) {
        for (const FamilyTest& row : rows) {
            if (row.text.empty()) {
                if (yearHolds)
                    return yearSlot;
                continue;
            }
            if (row.text.size() <= name.size() - at && EqualsOrdinalNoCase(name.substr(at, row.text.size()), row.text))
                return row.slot;
        }
    }
    return 0;
}

// Whether a location names a release after 2020: the four characters from a "2" on read as a
// number, the next "2" looked for four characters further on.
bool NamesANewerRelease(const std::wstring& location)
{
    std::size_t at = 0;
    while (at < location.size()) {
        if (location[at] != L'2') {
            ++at;
            continue;
        }
        int number = 0;
        // Stops at the first character that is not a digit, so "2D" reads as 2. With four digits
        // at most, the number cannot overflow.
        for (std::size_t k = at; k < at + 4 && k < location.size() && location[k] >= L'0' && location[k] <= L'9'; ++k)
            number = number * 10 + (location[k] - L'0');
        if (number > 2020)
            return true;
        // May step past the end, which the loop condition catches. A folder with 2020 in it gets
        // here, since only larger numbers count.
        at += 4;
    }
    return false;
}

}  // namespace

// Fills out with product keys without their root: first the user's current product of the wanted
// release, then that release's other products, then the rest in sort key order. Returns 1 when out
// holds anything, else 0.
int ListAcadProductKeys(CStringArray& out, const wchar_t* release)
{
    out.RemoveAll();
    try {
        const std::wstring wanted = release != nullptr && *release != L'\0' ? release : GetWorkingRelease();
        CStringArray sortKeys, keys;
        for (const wchar_t* family : {kFamily, kFamilyLT}) {
            // Compares addresses, not text; this works because the loop copies the pointers of
            // these same two arrays.
            const int lt = family == kFamilyLT ? 1 : 0;
            const std::wstring familyPath = std::wstring(L"HKEY_LOCAL_MACHINE\\") + family;
            CStringArray releases;
            ListRegSubkeys(familyPath.c_str(), releases, 0, RegView::Bits64);
            for (const std::wstring& rel : releases) {
                const std::wstring releasePath = familyPath + L"\\" + rel;
                CStringArray products;
                ListRegSubkeys(releasePath.c_str(), products, 0, RegView::Bits64);
                for (const std::wstring& product : products) {
                    const std::wstring productKey = std::wstring(family) + L"\\" + rel + L"\\" + product;
                    CRegKey key(OpenRegKey(HKEY_LOCAL_MACHINE, productKey.c_str(), RegView::Bits64));
                    std::wstring locale, name;
                    // An entry must have both a LocaleID and a ProductName that are not empty to
                    // count as a product; the locale's value is not used further.
                    if (!key || QueryRegString(locale, key.Get(), L"LocaleID") != ERROR_SUCCESS ||
                        QueryRegString(name, key.Get(), L"ProductName") != ERROR_SUCCESS || locale.empty() || name.empty())
                        continue;
                    const std::wstring sortKey = MakeProductSortKey(releasePath.c_str(), name.c_str(), lt);
                    int pos = 0;
                    // The search also yields the insert position, which serves both arrays:
                    // sortKeys[i] must keep describing keys[i]. Of two products with one sort key,
                    // the first found stays, so the AutoCAD family goes before LT.
                    if (FindSortedString(sortKey, sortKeys, pos))
                        continue;  // the same product as one already listed
                    sortKeys.InsertAt(pos, sortKey);
                    keys.InsertAt(pos, productKey);
                }
            }
        }

        // Without a CurVer value nothing is moved forward and the whole list stays in sort key
        // order.
        const std::wstring current = ReadText(HKEY_CURRENT_USER, std::wstring(kFamily) + L"\\" + wanted, L"CurVer");
        if (!current.empty()) {
            // Built from the release alone, with no product name, and cut to the leading part by
            // which the sort keys of that release are recognised.
            const std::wstring prefix = MakeProductSortKey((L"\\" + wanted).c_str(), nullptr, 0).substr(0, 20);
            for (int i = 0; i < sortKeys.GetSize(); ++i) {
                if (StartsWithNoCase(sortKeys[i], prefix) && EqualsOrdinalNoCase(LastComponent(keys[i]), current)) {
                    out.Add(keys[i]);
                    sortKeys.RemoveAt(i);
                    keys.RemoveAt(i);
                    break;
                }
            }
            // The index advances only when nothing was removed, as the next entry slides into the
            // freed place.
            for (int i = 0; i < sortKeys.GetSize();) {
                if (StartsWithNoCase(sortKeys[i], prefix)) {
                    out.Add(keys[i]);
                    sortKeys.RemoveAt(i);
                    keys.RemoveAt(i);
                } else {
                    ++i;
                }
            }
        }
        for (const std::wstring& k : keys)
            out.Add(k);
        return out.IsEmpty() ? 0 : 1;
    } catch (...) {
        // Keys already added to out are kept and count as success; a failure during the registry
        // walk comes before the first of them and gives 0.
        return out.IsEmpty() ? 0 : 1;
    }
}

// Replaces each component after a backslash with the name the file system reports, so case is
// corrected and a short name becomes the long one; the result can be longer than the input. A null
// buffer asks for the size with the terminator; otherwise the length without it is returned. A
// null path, a buffer too small or an exception gives 0.
int NormalizePathSpelling(const wchar_t* path, wchar_t* buffer, int size)
{
    try {
        if (path == nullptr)
            return 0;
        std::wstring p(path);
        std::size_t pos = 0;
        // Skips the two leading backslashes of a network path, so the server name is not looked
        // up, or the drive letter and colon.
        if (p.size() >= 2 && p[0] == L'\\' && p[1] == L'\\')
            pos = 2;
        else if (p.size() >= 2 && p[1] == L':')
            pos = 2;
        for (std::size_t slash = p.find(L'\\', pos); slash != std::wstring::npos; slash = p.find(L'\\', slash + 1)) {
            std::size_t end = p.find(L'\\', slash + 1);
            if (end == std::wstring::npos)
                end = p.size();
            // A doubled or trailing backslash encloses an empty component, which has no name to
            // look up.
            if (end == slash + 1)
                continue;
            // The components before this one are already corrected here. The replacement below
            // begins after slash, so slash stays valid for the next search even when the length
            // changes.
            const std::wstring upTo = p.substr(0, end);
            if (upTo.find_first_of(L"*?") != std::wstring::npos)
                continue;  // a pattern names no single entry
            WIN32_FIND_DATAW data;
            CFindHandle find(::FindFirstFileW(upTo.c_str(), &data));
            // An entry that is not found keeps the spelling it was given.
            if (find)
                p.replace(slash + 1, end - slash - 1, data.cFileName);
        }
        const int needed = static_cast<int>(p.size()) + 1;
        if (buffer == nullptr)
            return needed;
        if (size < needed)
            return 0;
        CopyToBuffer(buffer, static_cast<std::size_t>(size), p);
        return needed - 1;
    } catch (...) {
        return 0;
    }
}

// Fills three parallel lists, one entry per product kept. Only keys is cleared here, so names and
// locations must arrive empty or the indexes no longer agree. current ends as 0 or -1. The result
// is 1 once any product key was listed, even if each is then dropped.
int ListInstalledProducts(CStringArray& names, CStringArray& keys, CStringArray& locations, int& current)
{
    current = -1;
    if (!legacy::ListAcadProductKeys(keys, nullptr))
        return 0;
    for (int i = 0; i < keys.GetSize();) {
        CRegKey key(OpenRegKey(HKEY_LOCAL_MACHINE, keys[i].c_str(), RegView::Bits64));
        if (!key) {
            keys.RemoveAt(i);
            continue;
        }
        std::wstring location;
        // AcadLocation is the fallback when Location is missing or too long. The length must be
        // below kPathChars to leave room for the terminator.
        if ((QueryRegString(location, key.Get(), L"Location") != ERROR_SUCCESS || location.size() >= kPathChars) &&
            (QueryRegString(location, key.Get(), L"AcadLocation") != ERROR_SUCCESS || location.size() >= kPathChars))
            location.clear();
        if (!location.empty()) {
            if (location.back() == L'\\')
                location.pop_back();
            wchar_t normalised[kPathChars];
            // A result of 0, for instance when the disk's spelling no longer fits, leaves the
            // registry's spelling in place.
            if (NormalizePathSpelling(location.c_str(), normalised, static_cast<int>(kPathChars)) > 0)
                location = normalised;
            // The user's product comes first in the list: a product with a folder makes it current.
            current = 0;
        }
        locations.Add(location);
        std::wstring name;
        const bool named = QueryRegString(name, key.Get(), L"ProductName") == ERROR_SUCCESS && name.size() < kPathChars;
        // The location is judged after normalising, so the folder's name on disk decides: one with
        // 2021 in it drops the product, one with 2020 does not.
        if (NamesANewerRelease(location) || !named) {
            locations.RemoveAt(locations.GetSize() - 1);  // its own, appended just above
            keys.RemoveAt(i);
            if (current == i)
                current = -1;
            continue;
        }
        names.Add(name);
        ++i;
    }
    return 1;
}

// Sets a flag for each product recognised and gives key, profile and exe for one of them: the
// product whose flag is interest, or the current one when interest is null. interest is compared
// by address, so it must be one of the pointers in flags. The three buffers may be null; otherwise
// they need kPathChars characters.
int DetectReleases(int* const flags[kReleaseFlags], int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe,
                   const int* interest)
{
    try {
        CStringArray names, keys, locations;
        int current = -1;
        const int result = legacy::ListInstalledProducts(names, keys, locations, current);
        // Read before the loop below sets it to 0; a value of 2 asks for the filter.
        const bool filter = *flags[kFilterFlag - 1] == 2;
        for (int i = 0; i < kReleaseFlags; ++i)
            *flags[i] = 0;
        found = nullptr;
        for (wchar_t* buffer : {key, profile, exe})
            if (buffer != nullptr)
                buffer[0] = L'\0';

        // The three lists are kept in step: an entry goes from each.
        const auto drop = [&](int i) {
            names.RemoveAt(i);
            keys.RemoveAt(i);
            locations.RemoveAt(i);
        };
        if (filter) {
            // Dropping entries shifts the indexes, so the current product is remembered by name
            // and looked up again afterwards.
            const std::wstring remembered = names.IsValidIndex(current) ? names[current] : std::wstring();
            const bool hadCurrent = names.IsValidIndex(current);
            // Runs backwards so that a removal does not move entries still to be visited.
            for (int i = names.GetSize() - 1; i >= 0; --i) {
                int hint = 0;
                if (!IsPlainAutoCADName(names[i].c_str(), hint) && hint == 0)
                    drop(i);
            }
            if (hadCurrent) {
                current = -1;
                for (int i = 0; i < names.GetSize(); ++i)
                    if (names[i] == remembered)
                        current = i;
            }
        }

        // One main-line product stays: the current one, else the last plain one.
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
        // With neither a current nor a plain main-line product there is nothing to choose by, and
        // all of them stay.
        if (mainLine.size() >= 2 && (currentIsMainLine || plain >= 0)) {
            const int keep = currentIsMainLine ? current : plain;
            // From the last to the first, so the collected indexes stay valid. With current 2 and
            // main-line entries 0, 2 and 3, entry 3 goes, 2 is kept, then 0 goes and current
            // becomes 1.
            for (auto it = mainLine.rbegin(); it != mainLine.rend(); ++it) {
                if (*it == keep)
                    continue;
                drop(*it);
                if (*it < current)
                    --current;
            }
        }

        for (int i = 0; i < names.GetSize(); ++i) {
            const std::wstring& name = names[i];
            const int year = GetProductReleaseYear(keys[i].c_str());
            Column column = kAutoCAD;
            if (ContainsNoCase(name, L" LT ")) {
                column = kLT;
            } else {
                // The leftmost marker decides: "AutoCAD " followed by a year ends the search in
                // the AutoCAD column, even if an Architecture word comes later. Thirteen is the
                // length of "Architectural", and the bound also keeps the substring start at + 8
                // inside the name.
                for (std::size_t at = 0; at + 13 <= name.size(); ++at) {
                    if (MatchesAtNoCase(name, L"AutoCAD ", at) && ParseLeadingInt(std::wstring_view(name).substr(at + 8, 4)) >= 2000)
                        break;
                    if (MatchesAtNoCase(name, L"Architectural", at) || MatchesAtNoCase(name, L" Architecture ", at)) {
                        column = kArchitecture;
                        break;
                    }
                }
            }
            const int slot = SlotOfName(name, column, year);
            if (slot == 0)
                continue;
            // "AutoCAD Architecture 2010" with year 2010 gets column 2 and slot 10, so index 2 x
            // 24 + 10 - 1 = 57.
            int* flag = flags[column * kReleaseSlots + slot - 1];  // flag = 24 x family + slot
            *flag = 1;
            // Several products can share the flag of interest; each overwrites the details of the
            // one before, so the last in the list is reported.
            const bool details = interest != nullptr ? flag == interest : i == current;
            if (!details)
                continue;
            found = flag;
            if (key != nullptr)
                CopyToBuffer(key, kPathChars, keys[i]);
            if (profile != nullptr) {
                CRegKey profiles(OpenRegKey(HKEY_CURRENT_USER, (keys[i] + L"\\Profiles").c_str(), RegView::Bits64));
                std::wstring profileName;
                // The default value of the Profiles key names the profile. If it is missing or too
                // long, profile is not written for this product.
                if (profiles && QueryRegString(profileName, profiles.Get(), nullptr) == ERROR_SUCCESS && profileName.size() < kPathChars)
                    CopyToBuffer(profile, kPathChars, keys[i] + L"\\Profiles\\" + profileName);
            }
            if (exe != nullptr) {
                std::wstring dir;
                GetAcadDir(dir, keys[i].c_str());
                if (!dir.empty() && dir.back() == L'\\')
                    dir.pop_back();
                CopyToBuffer(exe, kPathChars, dir + (column == kLT ? L"\\ACLT.exe" : L"\\aCaD.eXe"));
            }
        }
        return result;
    } catch (...) {
        // The flags and buffers keep what was written up to the exception; the result 0 and the
        // null found tell the caller not to rely on them.
        found = nullptr;
        return 0;
    }
}

}  // namespace vek::test::legacy

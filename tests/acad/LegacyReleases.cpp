// Release detection as first written: kept to compare with (see LegacyAcad.h).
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

constexpr wchar_t kFamily[] = L"Software\\Autodesk\\AutoCAD";
constexpr wchar_t kFamilyLT[] = L"Software\\Autodesk\\AutoCAD LT";
// Counted from one: DetectReleases reads it as index 43.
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

// The values are used in arithmetic: a flag's index is column * kReleaseSlots + slot - 1, so
// changing the order would move the flags.
enum Column { kLT = 0, kAutoCAD = 1, kArchitecture = 2 };

// The slot the tests of a column give the name at position i; 0 when none holds there.
int SlotAt(const std::wstring& name, std::size_t i, Column column, int year)
{
    const auto test = [&](const wchar_t* text) { return MatchesAtNoCase(name, text, i); };
    if (column == kArchitecture) {
        // The longer text is tried first, since 2.0i also matches 2.0. The same holds for 2000i
        // and 2000 below.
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
        // Architecture names, and AutoCAD names from 2012 on, must have a blank before the year.
        // In "AutoCAD 2012" the match is therefore at position 7, on the blank, and gives slot 12.
        // LT names never need it.
        const bool blank = column == kArchitecture || (column == kAutoCAD && y >= 2012);
        const std::wstring text = (blank ? L" " : L"") + std::to_wstring(y);
        if (test(text.c_str()))
            return y - 2000;  // 2004 is slot 4 ... 2017 is slot 17
    }
    // This year comes from the product key and not from the name, so it holds at whatever position
    // is asked: 2020 gives slot 20 already at position 0, unless a test above matched there.
    if (year >= 2018 && year <= 2024)
        return year - 2000;
    if (column == kArchitecture) {
        if (test(L" 2"))
            return 1;
        // Tried before " 3", which would match " 3.3" too.
        if (test(L" 3.3"))
            return 3;
        if (test(L" 3"))
            return 2;
    }
    return 0;
}

// Reads up to four characters at each 2 it meets and goes on four places later. A folder ending in
// 2021 is too new, one ending in 2020 is not, and an empty location never is.
bool IsTooNew(const std::wstring& location)
{
    for (std::size_t at = location.find(L'2'); at != std::wstring::npos; at = location.find(L'2', at + 4)) {
        if (ParseLeadingInt(std::wstring_view(location).substr(at, 4)) > 2020)
            return true;
    }
    return false;
}

// An index outside the array leaves it as it is.
void Drop(CStringArray& a, int i)
{
    if (a.IsValidIndex(i))
        a.RemoveAt(i);
}


}  // namespace

// Lists product keys without a root, one for each sort key. With a CurVer value for the wanted
// release the order is: the user's current product, the other products of that release, then the
// rest. Without it the sort order stands.
int ListAcadProductKeys(CStringArray& out, const wchar_t* release)
{
    out.RemoveAll();
    try {
        const std::wstring wanted = release != nullptr && *release != L'\0' ? release : GetWorkingRelease();
        // Parallel arrays: each insertion and removal is done in both at the same position, so
        // keys follows the order of sortKeys.
        CStringArray sortKeys, keys;
        for (const wchar_t* family : {kFamily, kFamilyLT}) {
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
                    // A subkey counts as a product only if both LocaleID and ProductName can be
                    // read and are not empty.
                    if (!key || QueryRegString(locale, key.Get(), L"LocaleID") != ERROR_SUCCESS ||
                        QueryRegString(name, key.Get(), L"ProductName") != ERROR_SUCCESS || locale.empty() || name.empty())
                        continue;
                    const std::wstring sortKey = MakeProductSortKey(releasePath.c_str(), name.c_str(), lt);
                    int pos = 0;
                    // On a miss pos is the place where the key belongs, which the insertions below
                    // rely on to keep the array sorted.
                    if (FindSortedString(sortKey, sortKeys, pos))
                        continue;  // the same product as one already listed
                    sortKeys.InsertAt(pos, sortKey);
                    keys.InsertAt(pos, productKey);
                }
            }
        }

        // Holds the name of the product subkey last used for this release, and so is compared with
        // the last component of each key.
        const std::wstring current = ReadText(HKEY_CURRENT_USER, std::wstring(kFamily) + L"\\" + wanted, L"CurVer");
        if (!current.empty()) {
            // Made from the release alone, without a product name, and cut to 20 characters, so it
            // fits every product of that release.
            const std::wstring prefix = MakeProductSortKey((L"\\" + wanted).c_str(), nullptr, 0).substr(0, 20);
            for (int i = 0; i < sortKeys.GetSize(); ++i) {
                if (StartsWithNoCase(sortKeys[i], prefix) && EqualsOrdinalNoCase(LastComponent(keys[i]), current)) {
                    out.Add(keys[i]);
                    sortKeys.RemoveAt(i);
                    keys.RemoveAt(i);
                    break;
                }
            }
            // After a removal the next entry moves into position i, so i advances only when
            // nothing was taken out.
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
        // Keys collected before the exception still count as a result.
        return out.IsEmpty() ? 0 : 1;
    }
}

// Replaces each path component with the name the file system stores for it, which corrects the
// case and turns short names into long ones. With a null buffer it gives the size needed including
// the terminator, otherwise the length copied: for C:\Acad these are 8 and 7. A null path, a
// buffer that is too small or an exception gives 0.
int NormalizePathSpelling(const wchar_t* path, wchar_t* buffer, int size)
{
    try {
        if (path == nullptr)
            return 0;
        std::wstring p(path);
        // Starts the search after the two backslashes of a network path or after the drive, which
        // is left as written.
        std::size_t pos = 0;
        if (p.size() >= 2 && p[0] == L'\\' && p[1] == L'\\')
            pos = 2;
        else if (p.size() >= 2 && p[1] == L':')
            pos = 2;
        for (std::size_t slash = p.find(L'\\', pos); slash != std::wstring::npos; slash = p.find(L'\\', slash + 1)) {
            std::size_t end = p.find(L'\\', slash + 1);
            if (end == std::wstring::npos)
                end = p.size();
            // Two backslashes in a row, or one at the end, enclose no name to look up.
            if (end == slash + 1)
                continue;
            const std::wstring upTo = p.substr(0, end);
            if (upTo.find_first_of(L"*?") != std::wstring::npos)
                continue;  // a pattern names no single entry
            WIN32_FIND_DATAW data;
            CFindHandle find(::FindFirstFileW(upTo.c_str(), &data));
            // A component that is not found keeps its spelling. The replacement may change the
            // length, but it begins after slash, so the search can go on from there.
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

// Fills three lists in which the same position means the same product; a product that is turned
// down must therefore leave all those it has already entered.
int ListInstalledProducts(CStringArray& names, CStringArray& keys, CStringArray& locations, int& current)
{
    current = -1;
    if (!legacy::ListAcadProductKeys(keys, nullptr))
        return 0;
    for (int i = 0; i < keys.GetSize();) {
        CRegKey key(OpenRegKey(HKEY_LOCAL_MACHINE, keys[i].c_str(), RegView::Bits64));
        // Nothing has been added to names or locations for this product yet, so only its key goes.
        if (!key) {
            keys.RemoveAt(i);
            continue;
        }
        std::wstring location;
        // Location is preferred and AcadLocation is the fallback. A text too long for a path
        // buffer counts as unreadable, so it too leads on to the fallback, or to an empty
        // location.
        if ((QueryRegString(location, key.Get(), L"Location") != ERROR_SUCCESS || location.size() >= kPathChars) &&
            (QueryRegString(location, key.Get(), L"AcadLocation") != ERROR_SUCCESS || location.size() >= kPathChars))
            location.clear();
        if (!location.empty()) {
            if (location.back() == L'\\')
                location.pop_back();
            wchar_t normalised[kPathChars];
            // If this fails, the location stays as the registry spells it.
            if (NormalizePathSpelling(location.c_str(), normalised, static_cast<int>(kPathChars)) > 0)
                location = normalised;
            // The user's product comes first in the list: a product with a folder makes it current.
            current = 0;
        }
        locations.Add(location);
        std::wstring name;
        const bool named = QueryRegString(name, key.Get(), L"ProductName") == ERROR_SUCCESS && name.size() < kPathChars;
        if (IsTooNew(location) || !named) {
            // The location was appended just above, so it is the last one.
            Drop(locations, locations.GetSize() - 1);
            keys.RemoveAt(i);
            // Entry 0 is being removed, so nothing is current until a later product with a folder
            // sets it again.
            if (current == i)
                current = -1;
            continue;
        }
        names.Add(name);
        ++i;
    }
    return 1;
}

// Marks one flag per recognised product and can return the key, profile and executable of one of
// them. The text buffers may be null; those given need room for kPathChars characters.
int DetectReleases(int* const flags[kReleaseFlags], int*& found, wchar_t* key, wchar_t* profile, wchar_t* exe,
                   const int* interest)
{
    try {
        CStringArray names, keys, locations;
        int current = -1;
        const int result = legacy::ListInstalledProducts(names, keys, locations, current);
        // Must be read before the loop below clears the flags: this one is input and output at
        // once, and the value 2 on entry asks for the filter.
        const bool filter = *flags[kFilterFlag - 1] == 2;
        for (int i = 0; i < kReleaseFlags; ++i)
            *flags[i] = 0;
        found = nullptr;
        for (wchar_t* buffer : {key, profile, exe})
            if (buffer != nullptr)
                buffer[0] = L'\0';

        const auto drop = [&](int i) {
            names.RemoveAt(i);
            keys.RemoveAt(i);
            Drop(locations, i);
        };
        if (filter) {
            // Removals shift positions, so the current product is remembered by name and looked up
            // again afterwards. If it was filtered out, current becomes -1.
            const std::wstring remembered = names.IsValidIndex(current) ? names[current] : std::wstring();
            const bool hadCurrent = names.IsValidIndex(current);
            // From the end, so a removal does not move entries still to be visited. A name stays
            // if it is plain or gives a hint.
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
        // If the current product is not main-line and no plain one exists, all of them stay.
        if (mainLine.size() >= 2 && (currentIsMainLine || plain >= 0)) {
            const int keep = currentIsMainLine ? current : plain;
            // Highest position first, so the lower positions still waiting in mainLine remain
            // valid.
            for (auto it = mainLine.rbegin(); it != mainLine.rend(); ++it) {
                if (*it == keep)
                    continue;
                drop(*it);
                // Each removal below the current product moves it down by one. With main-line
                // products 0, 2 and 3 and current 3, removing 2 and then 0 leaves it at 1.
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
                // 13 is the length of "Architectural"; the bound also keeps the four characters
                // after "AutoCAD " within the name.
                for (std::size_t at = 0; at + 13 <= name.size(); ++at) {
                    // A year directly after AutoCAD settles the column before a later word can
                    // change it: "AutoCAD 2020 - English" stops here, while "AutoCAD Architecture
                    // 2020" goes on and reaches the Architecture test.
                    if (MatchesAtNoCase(name, L"AutoCAD ", at) && ParseLeadingInt(std::wstring_view(name).substr(at + 8, 4)) >= 2000)
                        break;
                    if (MatchesAtNoCase(name, L"Architectural", at) || MatchesAtNoCase(name, L" Architecture ", at)) {
                        column = kArchitecture;
                        break;
                    }
                }
            }
            int* flag = nullptr;
            // The first position that gives a slot decides, even if a later one would match as
            // well.
            for (std::size_t at = 0; at < name.size() && flag == nullptr; ++at) {
                const int slot = SlotAt(name, at, column, year);
                if (slot > 0)
                    flag = flags[column * kReleaseSlots + slot - 1];
            }
            // A name without a slot sets no flag and supplies no details.
            if (flag == nullptr)
                continue;
            *flag = 1;
            // With interest given, the details come from the product that sets that very flag,
            // compared by address; otherwise from the current product.
            const bool details = interest != nullptr ? flag == interest : i == current;
            if (!details)
                continue;
            found = flag;
            if (key != nullptr)
                CopyToBuffer(key, kPathChars, keys[i]);
            if (profile != nullptr) {
                CRegKey profiles(OpenRegKey(HKEY_CURRENT_USER, (keys[i] + L"\\Profiles").c_str(), RegView::Bits64));
                std::wstring profileName;
                // A null value name reads the key's default value, which holds the profile name.
                // The caller receives the whole path below the user root, not just the name.
                if (profiles && QueryRegString(profileName, profiles.Get(), nullptr) == ERROR_SUCCESS && profileName.size() < kPathChars)
                    CopyToBuffer(profile, kPathChars, keys[i] + L"\\Profiles\\" + profileName);
            }
            if (exe != nullptr) {
                std::wstring dir;
                GetAcadDir(dir, keys[i].c_str());
                if (!dir.empty() && dir.back() == L'\\')
                    dir.pop_back();
                // The path is put together without looking for the file. Windows ignores case in
                // file names, so the spelling does not matter for opening it.
                CopyToBuffer(exe, kPathChars, dir + (column == kLT ? L"\\ACLT.exe" : L"\\aCaD.eXe"));
            }
        }
        return result;
    } catch (...) {
        // May have been set before the exception, so it is cleared to agree with the result 0.
        found = nullptr;
        return 0;
    }
}

}  // namespace vek::test::legacy

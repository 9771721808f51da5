// vekinfo's AutoCAD commands: product keys, the working release, release detection, product
// names, the support path and file search, AutoCAD's per-user folder, and the current version.
#include "tools/Commands.h"

#include "acadkeys/AcadKeys.h"
#include "acad/AcadVersion.h"
#include "acad/Releases.h"
#include "acad/Support.h"
#include "platform/Registry.h"
#include "product/Legacy.h"
#include "tools/ReleaseCalls.h"

#include <array>
#include <string>
#include <string_view>

namespace vek::tools {
namespace {

// "--year <year>" in front of a command's own arguments selects the working release first.
bool TakeYear(const Args& a, std::size_t& first)
{
    // With no "--year" in front, first stays 0 and the command's own arguments start at a[0]. The
    // option is looked for at a[0] only; further back it counts as an ordinary argument.
    first = 0;
    if (a.size() >= 1 && std::wstring_view(a[0]) == L"--year") {
        int year = 0;
        // The size test comes first, so a lone "--year" ends in a plain usage failure, while a
        // year that is no number is named in a.problem by TakeNumber.
        if (a.size() < 2 || !TakeNumber(a, 1, L"<year>", year))
            return false;
        // The choice is made in the library, not handed back, so it has to come before the query
        // whose answer it is to change.
        vek::SelectReleaseByYear(year);
        first = 2;
    }
    return true;
}

// The shared body of the five query commands below; Which picks the library call at compile time.
// The year option is taken off first, then rest counts what is left, and each case checks rest
// before it calls the library. "acad-exe --year 2020 K" has three arguments: first becomes 2, rest
// is 1, and a[first] is K. Return code 2 stands for a wrong call; a query that was made returns 0
// whatever it found.
template <int Which>
int AcadQuery(COutput& out, const Args& a)
{
    std::size_t first = 0;
    if (!TakeYear(a, first))
        return 2;
    const std::size_t rest = a.size() - first;
    std::wstring value;
    switch (Which) {
    case 0: if (rest != 0) return 2; vek::GetAcadKey(value); break;
    case 1: if (rest != 0) return 2; vek::GetAcadProfileKey(value); break;
    // a[first] exists only when rest is 1. Without a product key first equals a.size(), so nullptr
    // is passed instead and the library uses the current product.
    case 2: if (rest > 1) return 2; vek::GetAcadExe(value, rest ? a[first] : nullptr); break;
    case 3: if (rest > 1) return 2; vek::GetAcadDir(value, rest ? a[first] : nullptr); break;
    // Which 4 lands here. It answers with a number under "result" and returns at once, so the
    // "value" line after the switch is not printed for it.
    default:
        if (rest != 0)
            return 2;
        out.Line(L"result", vek::IsAutoCADLT());
        return 0;
    }
    out.Line(L"value", value);
    return 0;
}

// Turns the pointer a detection call leaves in found into the flag's number, counted from 1 as on
// the command line. A pointer to flags[2] gives 3; one outside the array, such as the nullptr
// found starts with, gives 0. Both arguments must refer to the same array the call was given.
int FoundNumber(const int* found, const int* flags, int count)
{
    return found >= flags && found < flags + count ? static_cast<int>(found - flags) + 1 : 0;
}

}  // namespace

int AcadProducts(COutput& out, const Args& a)
{
    if (a.size() > 1)
        return 2;
    CStringArray keys;
    // The call fills keys while its result is being printed, so the list has to be printed after
    // this line. The nullptr asks for every release.
    out.Line(L"result", vek::ListAcadProductKeys(keys, a.size() == 1 ? a[0] : nullptr));
    out.List(L"key", keys);
    return 0;
}

int WorkingRelease(COutput& out, const Args& a)
{
    int year = 0;
    if (a.size() > 1 || (a.size() == 1 && !TakeNumber(a, 0, L"<year>", year)))
        return 2;
    // Selecting comes before the read below, so that the printed release is the one the library
    // now works with and not an echo of the year given.
    if (a.size() == 1)
        vek::SelectReleaseByYear(year);
    out.Line(L"value", vek::GetWorkingRelease());
    return 0;
}

// The table in CommandTable.cpp holds one handler per command, so each query gets a function of
// its own. The number must match the case in AcadQuery; 4 is the default branch.
int AcadKey(COutput& out, const Args& a) { return AcadQuery<0>(out, a); }
int AcadProfileKey(COutput& out, const Args& a) { return AcadQuery<1>(out, a); }
int AcadExe(COutput& out, const Args& a) { return AcadQuery<2>(out, a); }
int AcadDir(COutput& out, const Args& a) { return AcadQuery<3>(out, a); }
int IsLt(COutput& out, const Args& a) { return AcadQuery<4>(out, a); }

// Takes the flag count, then at most one bare number for the flag of interest, then presets.
// "releases 72 44 3=1" makes 72 flags, sets flags[2] to 1 and passes a pointer to flags[43]. The
// whole command line is checked before the detection runs, so a wrong argument ends with 2 and no
// output.
int Releases(COutput& out, const Args& a)
{
    int count = 0;
    // The count first: the flags array has that size, and every index below is held to it.
    if (a.size() < 1 || !TakeNumber(a, 0, L"<flag count>", count))
        return 2;
    // The counts accepted here are also written out in the message below and in the help text of
    // "releases" in the command table; the three have to change together.
    if (!IsReleaseFlagCount(count)) {
        a.problem = L"vekinfo releases: <flag count> must be 72, 69, 66, 63, 60, 57, 54, 51, 48 or 36";
        return 2;
    }
    std::vector<int> flags(static_cast<std::size_t>(count), 0);
    int interest = 0;
    for (std::size_t i = 1; i < a.size(); ++i) {
        const std::wstring arg = a[i];
        const std::size_t eq = arg.find(L'=');
        int number = 0, value = 0;
        // An argument without "=" is the flag of interest, and that is allowed only directly after
        // the count. Its 0 is accepted and means the same as leaving it out: no flag of interest.
        if (eq == std::wstring::npos) {
            if (i != 1 || !TakeNumber(a, i, L"<flag of interest>", interest, 0, count))
                return 2;
            continue;
        }
        // The number is held to 1..count because it becomes an index less one below. For 72 flags,
        // "72=1" reaches flags[71], the last, and "73=1" is refused.
        if (!TakeNumberText(a, arg.substr(0, eq).c_str(), L"<flag> of <flag>=<value>", number, 1, count) ||
            !TakeNumberText(a, arg.substr(eq + 1).c_str(), L"<value> of <flag>=<value>", value))
            return 2;
        // A flag named twice keeps the later value.
        flags[static_cast<std::size_t>(number - 1)] = value;
    }
    wchar_t key[260], profile[260], exe[260];
    int* found = nullptr;
    // The interest pointer, and found when it names a flag, point into the vector's storage, so
    // flags must not be resized between this call and FoundNumber.
    const int result = CallReleases(count, flags.data(), found, key, profile, exe,
                                    interest > 0 ? &flags[static_cast<std::size_t>(interest - 1)] : nullptr);
    // A negative result leaves before any of the three text buffers is printed.
    if (result < 0)
        return 2;
    out.Line(L"result", result);
    out.Line(L"found", FoundNumber(found, flags.data(), count));
    out.Line(L"key", key);
    out.Line(L"profile", profile);
    out.Line(L"exe", exe);
    // Lists the flags that are exactly 1 after the call. A preset of another value, such as 5=2,
    // shows up only if the detection turned it into 1.
    out.List(L"flag");
    for (int n = 0; n < count; ++n)
        if (flags[static_cast<std::size_t>(n)] == 1)
            out.SetMember(L"flag", n + 1);
    return 0;
}

// The counterpart of Releases for 2 to 7 flags. It takes no presets, and it prints each flag's
// value instead of the numbers of those that are 1.
int AcrReleases(COutput& out, const Args& a)
{
    // The count is read first because it is the upper limit for the flag of interest:
    // "acr-releases 4 5" is refused. A given flag of interest must be at least 1, so an interest
    // of 0 below means that none was named.
    int count = 0, interest = 0;
    if (a.size() < 1 || a.size() > 2 || !TakeNumber(a, 0, L"<flag count 2..7>", count, 2, 7) ||
        (a.size() == 2 && !TakeNumber(a, 1, L"<flag of interest 1..7>", interest, 1, count)))
        return 2;
    // Sized for the largest count accepted above; the call is told how many of the seven to use.
    int flags[7] = {};
    wchar_t key[260], profile[260], exe[260];
    // Makes the buffers empty strings, so that printing them below is defined even where the call
    // writes nothing.
    key[0] = profile[0] = exe[0] = L'\0';
    int* found = nullptr;
    const int result =
        CallProductCodes(count, flags, found, key, profile, exe, interest > 0 ? &flags[interest - 1] : nullptr);
    out.Line(L"result", result);
    out.Line(L"found", FoundNumber(found, flags, count));
    out.Line(L"key", key);
    out.Line(L"profile", profile);
    out.Line(L"exe", exe);
    for (int n = 0; n < count; ++n)
        out.Item(L"flag", n + 1, static_cast<long long>(flags[n]));
    return 0;
}

int Flavour(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    out.Line(L"value", vek::GetProductFlavourIndex(a[0]));
    return 0;
}

int PlainName(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    int hint = 0;
    // IsPlainAutoCADName sets hint during this line, so hint is printed after it; the 0 remains if
    // the call does not touch it.
    out.Line(L"result", vek::IsPlainAutoCADName(a[0], hint));
    out.Line(L"hint", hint);
    return 0;
}

int SupportPath(COutput& out, const Args& a)
{
    // Without an argument all stays 0, which asks for the current profile alone.
    int all = 0;
    if (a.size() > 1 || (a.size() == 1 && !TakeNumber(a, 0, L"<all profiles>", all)))
        return 2;
    CStringArray paths;
    out.Line(L"result", vek::GetAcadSupportPath(paths, all));
    out.List(L"path", paths);
    return 0;
}

int FindFile(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    std::wstring path;
    // The path is printed below whatever the result, so a reader of the output has to look at
    // result first.
    out.Line(L"result", vek::AcadFindFile(a[0], path));
    out.Line(L"path", path);
    return 0;
}

int AcadAppDataDir(COutput& out, const Args& a)
{
    int form = 0;
    if (a.size() != 1 || !TakeNumber(a, 0, L"<form>", form))
        return 2;
    std::wstring value;
    // What is printed is the call's return value; value is the string handed in for the call to
    // work on.
    out.Line(L"value", vek::GetAutoCADAppDataDir(value, form));
    return 0;
}

int SetVersion(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    CComForCommand com;
    // Reads under the current user's key and in the 64-bit registry view, whatever view the
    // process itself has. The string is new for each read, so no value is carried over from the
    // one before.
    const auto read = [](const std::wstring& key, const wchar_t* name) {
        std::wstring v;
        vek::ReadRegString(v, (L"HKEY_CURRENT_USER\\" + key).c_str(), name, RegView::Bits64);
        return v;
    };
    // The four values as the call finds them and as it leaves them, so that a mistaken call can be undone.
    const auto values = [&](const std::wstring& releaseName) {
        const std::wstring release = L"Software\\Autodesk\\AutoCAD\\" + releaseName;
        return std::array<std::wstring, 4>{read(L"Software\\Autodesk", L"CurProd"),
                                           read(L"Software\\Autodesk\\AutoCAD", L"CurVer"), read(release, L"CurVer"),
                                           read(release, L"LastLaunchedProduct")};
    };
    // These names are paired by index with the array that values returns, so both must keep the
    // same order.
    static constexpr const wchar_t* kNames[] = {L"CurProd", L"CurVer", L"ReleaseCurVer", L"LastLaunchedProduct"};
    // Has to run before SetAcadVersion, which writes the user's keys; afterwards the old values
    // could no longer be read. With R23.1 the last two come from Software\Autodesk\AutoCAD\R23.1.
    const auto before = values(a[0]);
    out.Line(L"result", vek::SetAcadVersion(a[0]));
    // Read under the release the library works with after the call, while the earlier values were
    // read under the release asked for. Where the two differ, the last two values of each set come
    // from different release keys.
    const auto after = values(vek::GetWorkingRelease());
    for (std::size_t i = 0; i < 4; ++i)
        out.Line(kNames[i], after[i]);
    for (std::size_t i = 0; i < 4; ++i)
        out.Line(std::wstring(L"was.") + kNames[i], before[i]);
    return 0;
}

}  // namespace vek::tools

// AutoCAD queries on a machine with 60 products over 10 releases in both families, against a
// bare enumeration of the same keys reading the same values. Each ratio is the median of the
// ratios of several rounds, ours and the reference measured back to back.
#include "acad/ReleaseExports.h"
#include "acad/Releases.h"
#include "acadkeys/AcadKeys.h"
#include "bench/BenchTable.h"
#include "platform/Handle.h"
#include "tests/support/ScratchRegistry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace vek;
using Clock = std::chrono::steady_clock;

namespace {

constexpr wchar_t kScratch[] = L"Software\\VekBenchAcad";

// The value is written as a string whose size is in bytes and includes the terminating null. The
// 64-bit view is named here and in BareWalk, so both reach the same keys whatever the bitness of
// the program.
void Put(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    CRegKey k;
    ::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, k.Put(), nullptr);
    ::RegSetValueExW(k.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * 2));
}

// Ten releases, two families and three products each make the 60 products. The counter n runs on
// through the loops and numbers them from 1000, so n = 49 is release index 8 (R23.1), family
// AutoCAD, f = 1: product ACAD-1049:409, named "AutoCAD Architecture 2020 - English 1".
void BuildMachine()
{
    const wchar_t* releases[] = {L"R18.2", L"R19.0", L"R19.1", L"R20.0", L"R20.1",
                                 L"R21.0", L"R22.0", L"R23.0", L"R23.1", L"R24.0"};
    const wchar_t* flavours[] = {L"", L" Architecture", L" Mechanical"};
    int n = 0;
    for (int r = 0; r < 10; ++r) {
        const int year = 2012 + r;
        for (const wchar_t* family : {L"AutoCAD", L"AutoCAD LT"}) {
            for (int f = 0; f < 3 && n < 60; ++f, ++n) {
                const bool lt = std::wstring(family) == L"AutoCAD LT";
                const std::wstring product = (lt ? L"ACADLT-" : L"ACAD-") + std::to_wstring(1000 + n) + L":409";
                const std::wstring key = std::wstring(L"Software\\Autodesk\\") + family + L"\\" + releases[r] + L"\\" + product;
                const std::wstring name = std::wstring(lt ? L"AutoCAD LT" : L"AutoCAD") + (lt ? L"" : flavours[f]) + L" " +
                                          std::to_wstring(year) + L" - English " + std::to_wstring(f);
                Put(HKEY_LOCAL_MACHINE, key, L"ProductName", name);
                Put(HKEY_LOCAL_MACHINE, key, L"LocaleID", L"409");
                Put(HKEY_LOCAL_MACHINE, key, L"Location", L"C:\\Program Files\\Autodesk\\" + product.substr(0, 9));
                Put(HKEY_LOCAL_MACHINE, key, L"UPIRELEASE", std::to_wstring(year));
            }
        }
    }
    // These values form a chain from family to release to product, and it must end at a product
    // created above. ACAD-1049:409 does exist under R23.1; a change to the loops or the release
    // list can break that link.
    Put(HKEY_CURRENT_USER, L"Software\\Autodesk", L"CurProd", L"AutoCAD");
    Put(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD", L"CurVer", L"R23.1");
    Put(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R23.1", L"CurVer", L"ACAD-1049:409");
}

// What any reader of the product list does at least: every product key, its two values.
std::size_t BareWalk(bool releaseValues)
{
    // Despite its name this adds up byte counts, as RegQueryValueExW reports them.
    std::size_t chars = 0;
    for (const wchar_t* family : {L"Software\\Autodesk\\AutoCAD", L"Software\\Autodesk\\AutoCAD LT"}) {
        CRegKey f;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, family, 0, KEY_READ | KEY_WOW64_64KEY, f.Put()) != ERROR_SUCCESS)
            continue;
        wchar_t rel[256], prod[256], value[520];
        for (DWORD i = 0;; ++i) {
            // RegEnumKeyExW replaces n with the length of the name it found, so the buffer size
            // has to be set again before each call.
            DWORD n = 256;
            // Running out of subkeys is the ordinary end of this loop; another error ends it as
            // well.
            if (::RegEnumKeyExW(f.Get(), i, rel, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            CRegKey r;
            ::RegOpenKeyExW(f.Get(), rel, 0, KEY_READ | KEY_WOW64_64KEY, r.Put());
            for (DWORD j = 0;; ++j) {
                DWORD m = 256;
                if (::RegEnumKeyExW(r.Get(), j, prod, &m, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                    break;
                CRegKey p;
                ::RegOpenKeyExW(r.Get(), prod, 0, KEY_READ | KEY_WOW64_64KEY, p.Put());
                std::vector<const wchar_t*> names{L"LocaleID", L"ProductName"};
                // With releaseValues a product costs five reads instead of two, ProductName being
                // read twice.
                if (releaseValues)
                    names.insert(names.end(), {L"Location", L"ProductName", L"UPIRELEASE"});
                for (const wchar_t* name : names) {
                    // The query overwrites size with the length of the value, so a short value
                    // would otherwise shrink the room offered to the next one.
                    DWORD size = sizeof value;
                    if (::RegQueryValueExW(p.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) == 0)
                        chars += size;
                }
            }
        }
    }
    return chars;
}

// Wall time of one call in fractional milliseconds, on a steady clock so that a change of the
// system time cannot distort it.
template <typename F>
double Ms(F&& f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Rounds of ours and the reference back to back: the median times and the median ratio.
struct Measured {
    // The vectors run in parallel: the same index is the same round. The median of the ratios can
    // differ from the ratio of the medians: ours 2, 3, 10 against 1, 3, 4 gives ratios 2, 1, 2.5
    // with median 2, while both medians are 3.
    std::vector<double> ours, reference, ratio;
    void Row(const char* key, const char* work, const char* referenceName, double goal) const
    {
        bench::ReportRow(key, work, bench::Figure(bench::Median(ours), "ms"),
                         bench::Figure(bench::Median(reference), "ms") + " (" + referenceName + ")",
                         bench::Median(ratio), goal);
    }
};

// The default number of rounds is odd, so each median is a measured value and not a mean of two.
// Ours runs first in a round, and a slow first round from cold caches does not move the median
// far.
template <typename O, typename R>
Measured Rounds(O&& ours, R&& reference, int rounds = 9)
{
    Measured m;
    for (int i = 0; i < rounds; ++i) {
        m.ours.push_back(Ms(ours));
        m.reference.push_back(Ms(reference));
        m.ratio.push_back(m.ours.back() / m.reference.back());
    }
    return m;
}

}  // namespace

int main()
{
    // Constructed before BuildMachine, whose Put calls write below HKEY_LOCAL_MACHINE and
    // HKEY_CURRENT_USER, and declared first so that it outlives the measurements.
    test::CScratchRegistry scratch(kScratch);
    BuildMachine();

    // Collects a result from each measured call and is printed below, so the work has a visible
    // use.
    std::size_t sink = 0;
    const auto bare = [&] { sink += BareWalk(false); };
    const auto bareReleases = [&] { sink += BareWalk(true); };
    const Measured list = Rounds(
        [&] {
            CStringArray keys;
            sink += static_cast<std::size_t>(ListAcadProductKeys(keys, nullptr));
        },
        bare);
    const Measured key = Rounds(
        [&] {
            std::wstring s;
            sink += std::wstring(GetAcadKey(s)).size();
        },
        bare);
    const Measured releases = Rounds(
        [&] {
            // Declared inside the lambda so that each round starts with zeroed flags.
            // DetectReleases takes an array of pointers, hence one int and one pointer to it for
            // each of the 72.
            int f[72] = {};
            int* flags[72];
            for (int i = 0; i < 72; ++i)
                flags[i] = &f[i];
            int* found = nullptr;
            wchar_t k[260], p[260], e[260];
            sink += static_cast<std::size_t>(DetectReleases(flags, found, k, p, e, nullptr));
        },
        bareReleases);

    std::printf("(checksum %zu)\n", sink);
    // The rows are printed after the last measurement, so console output does not fall into a
    // timing.
    list.Row("acad-products", "ListAcadProductKeys, 60 products in 10 releases", "bare enumeration", 1.5);
    key.Row("acad-key", "GetAcadKey, 60 products in 10 releases", "bare enumeration", 1.5);
    releases.Row("releases", "GetACReleases, 72 flags, 60 products", "bare enumeration of the same values", 1.5);
    // A missed goal shows as "no" in its row and does not change the exit code.
    return 0;
}

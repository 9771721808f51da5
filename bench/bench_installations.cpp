// The installation model: GetAcadDirs(2020) and Fill over 10 installations of 5 profiles each,
// with and without their CUIx files, against the bare registry reads they need. Each ratio is
// the median of the ratios of several rounds, ours and the reference measured back to back; the
// first CUIx round meets a cold CUIx cache, the later ones a warm one.
#include "acad/AcadDirs.h"
#include "acad/Installations.h"
#include "acad/Releases.h"
#include "bench/BenchTable.h"
#include "platform/Handle.h"
#include "tests/support/ScratchRegistry.h"
#include "tests/support/ZipWriter.h"

#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

using namespace vek;
using Clock = std::chrono::steady_clock;

namespace {

constexpr wchar_t kScratch[] = L"Software\\VekBenchInstall";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Creates the key with its missing parents, or opens it if it exists, and overwrites the value. It
// writes to the 64-bit view, the same one BareReads opens. The size is in bytes and includes the
// terminator: "ab" is stored as (2 + 1) * 2 = 6.
void Put(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    CRegKey k;
    ::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, k.Put(), nullptr);
    ::RegSetValueExW(k.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * 2));
}

// The reference: opens each product of the release, reads four values from it, then reads MenuFile
// from each of its profiles under HKEY_CURRENT_USER. It returns the number of successful reads.
// The entries main writes account for 10 x 4 + 10 x 5 = 90.
std::size_t BareReads()
{
    std::size_t n = 0;
    wchar_t buf[520];
    CRegKey release;
    ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Autodesk\\AutoCAD\\R23.1", 0, KEY_READ | KEY_WOW64_64KEY, release.Put());
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // The call replaces this with the length of the name it found, so it must be set to the
        // full buffer size again before each step. The same holds for `plen` and for both `size`
        // variables, which count bytes instead of characters.
        DWORD len = 256;
        if (::RegEnumKeyExW(release.Get(), i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        CRegKey product;
        ::RegOpenKeyExW(release.Get(), name, 0, KEY_READ | KEY_WOW64_64KEY, product.Put());
        for (const wchar_t* v : {L"ProductName", L"AcadLocation", L"UPILocation", L"SerialNumber"}) {
            DWORD size = sizeof buf;
            // The comparison is evaluated before the addition, so a successful read adds 1 and a
            // failed one adds 0.
            n += ::RegQueryValueExW(product.Get(), v, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size) == 0;
        }
        CRegKey profiles;
        ::RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(L"SOFTWARE\\Autodesk\\AutoCAD\\R23.1\\") + name + L"\\Profiles").c_str(),
                        0, KEY_READ | KEY_WOW64_64KEY, profiles.Put());
        for (DWORD j = 0;; ++j) {
            wchar_t profile[256];
            DWORD plen = 256;
            if (::RegEnumKeyExW(profiles.Get(), j, profile, &plen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            CRegKey general;
            ::RegOpenKeyExW(profiles.Get(), (std::wstring(profile) + L"\\General Configuration").c_str(), 0,
                            KEY_READ | KEY_WOW64_64KEY, general.Put());
            DWORD size = sizeof buf;
            n += ::RegQueryValueExW(general.Get(), L"MenuFile", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size) == 0;
        }
    }
    return n;
}

}  // namespace

// Sets up ten installations in the registry and on disk, selects the release, and then times three
// jobs, each against BareReads. The order of the last two matters: the run without CUIx files goes
// first, so that the run with them still starts on a cold cache.
int main()
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    wchar_t self[MAX_PATH];
    std::wstring build(self, ::GetModuleFileNameW(nullptr, self, MAX_PATH));
    build = build.substr(0, build.rfind(L'\\'));
    build = build.substr(0, build.rfind(L'\\'));
    CModule menpack(::LoadLibraryW((build + L"\\companions\\menpack\\menpack.dll").c_str()));
    wchar_t temp[MAX_PATH];
    // GetTempPathW fills the buffer and returns the length before the string is built. Its result
    // ends in a backslash, which is why folder names are appended directly below.
    const std::wstring tempDir(temp, ::GetTempPathW(MAX_PATH, temp));

    // Constructed before the first Put and destroyed at the end of main, so it outlives the writes
    // and the readings below.
    test::CScratchRegistry scratch(kScratch);

    // One package serves all profiles. Its first workspace has a ribbon node and its second has
    // none, and its header names a partial menu file.
    const std::string cuix = test::MakeZip(
        {{"WorkspaceRoot.cui", "<WorkspaceRoot><Workspace><Name>Vek Zeichnen</Name><WSRibbonRoot/></Workspace>"
                               "<Workspace><Name>Zeichnen</Name></Workspace></WorkspaceRoot>"},
         {"Header.cui", "<CustSection><Header><CommonConfiguration><CommonItems><PartialMenuFile>_VekTessary.cuix"
                        "</PartialMenuFile></CommonItems></CommonConfiguration></Header></CustSection>"}});
    for (int i = 0; i < 10; ++i) {
        // The products run from ACAD-3010:409 to ACAD-3019:409, since 10 + i is appended to
        // "ACAD-30".
        const std::wstring key = L"SOFTWARE\\Autodesk\\AutoCAD\\R23.1\\ACAD-30" + std::to_wstring(10 + i) + L":409";
        const std::wstring folder = tempDir + L"vekbench_acad" + std::to_wstring(i);
        ::CreateDirectoryW(folder.c_str(), nullptr);
        // An empty file is enough to put an Acad.exe into the folder that AcadLocation names.
        std::ofstream((folder + L"\\Acad.exe").c_str()) << "";
        Put(HKEY_LOCAL_MACHINE, key, L"ProductName", L"AutoCAD 2020 " + std::to_wstring(i));
        Put(HKEY_LOCAL_MACHINE, key, L"AcadLocation", folder);
        Put(HKEY_LOCAL_MACHINE, key, L"UPILocation", folder + L"\\enu\\x.msi");
        Put(HKEY_LOCAL_MACHINE, key, L"SerialNumber", L"123-45678901");
        for (int p = 0; p < 5; ++p) {
            // The registry value leaves out the extension while the file on disk has it: MenuFile
            // ends in menu0 and the file is menu0.cuix. Ten installations of five profiles give 50
            // such packages.
            const std::wstring menu = folder + L"\\menu" + std::to_wstring(p);
            std::ofstream((menu + L".cuix").c_str(), std::ios::binary) << cuix;
            Put(HKEY_CURRENT_USER, key + L"\\Profiles\\Profile" + std::to_wstring(p) + L"\\General Configuration",
                L"MenuFile", menu);
        }
    }

    std::size_t sink = 0;
    SelectReleaseByYear(2020);
    const auto timed = [](auto&& f) {
        const auto start = Clock::now();
        f();
        return Ms(Clock::now() - start);
    };
    struct Measured {
        std::vector<double> ours, reference, ratio;
    };
    // Runs the job and the reference alternately, nine times, and keeps one ratio per round. A
    // slow phase of the machine then tends to hit both halves of a round and largely cancels out:
    // 3 ms against 2 ms and 6 ms against 4 ms both give 1.5.
    const auto rounds = [&](auto&& ours) {
        Measured m;
        for (int i = 0; i < 9; ++i) {
            m.ours.push_back(timed(ours));
            m.reference.push_back(timed([&] { sink += BareReads(); }));
            m.ratio.push_back(m.ours.back() / m.reference.back());
        }
        return m;
    };
    const auto row = [](const char* key, const char* work, const Measured& m, double goal) {
        bench::ReportRow(key, work, bench::Figure(bench::Median(m.ours), "ms"),
                         bench::Figure(bench::Median(m.reference), "ms") + " (bare registry reads)",
                         bench::Median(m.ratio), goal);
    };
    wchar_t b[5][260];
    const Measured dirs = rounds([&] { sink += static_cast<std::size_t>(GetAcadDirs(2020, b[0], b[1], b[2], b[3], b[4])); });
    // Builds the job for one setting. The flag is captured by value because the parameter is gone
    // once this lambda returns, whereas `sink` must be a reference so that the sums reach main.
    const auto fill = [&](int without) {
        return [&sink, without] {
            // A new object in each call makes the measurement cover a complete fill, its
            // construction and its destruction.
            CAutoCADInfos infos;
            sink += static_cast<std::size_t>(infos.Fill(0, without)) + static_cast<std::size_t>(infos.GetSize());
        };
    };
    const Measured without = rounds(fill(1));
    const Measured with = rounds(fill(0));

    std::printf("(checksum %zu)\n", sink);
    // The vectors keep the order of the rounds, so the front element is the first, cold round.
    std::printf("Fill with CUIx, first round (cold CUIx cache): %.1f ms\n", with.ours.front());
    // The last argument is the goal for the ratio, in multiples of the bare reads: 1, 2 and 3
    // times their duration.
    row("acad-dirs", "GetAcadDirs(2020), 10 installations", dirs, 1);
    row("fill", "CAutoCADInfos::Fill without CUIx, 10 installations x 5 profiles", without, 2);
    row("fill-cuix", "CAutoCADInfos::Fill with CUIx files, 10 installations x 5 profiles", with, 3);
    return 0;
}

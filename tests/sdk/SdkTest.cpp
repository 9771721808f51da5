// The installed SDK as other programs use it: consumers built out of tree, each run in its own
// process from the folder that holds it and the DLLs, and the DLL's export table.
#include "vek/VekSupport.h"

#include "platform/Handle.h"
#include "tests/support/PeExports.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipWriter.h"

#include "base/Win.h"

#include <winver.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace vek {
namespace {

std::set<std::string> DefNames(const std::wstring& path);

using Lines = std::map<std::wstring, std::wstring>;

// Splits at the first '=' only, so a value may hold more of them: "a=b=c" gives a -> "b=c". A line
// without '=' is dropped, and a name printed twice keeps its last value.
Lines Parse(const std::wstring& out)
{
    Lines lines;
    for (const std::wstring& line : test::Lines(out)) {
        const std::size_t eq = line.find(L'=');
        if (eq != std::wstring::npos)
            lines[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return lines;
}

test::ProcessResult RunClient(const std::wstring& folder, const std::wstring& exe)
{
    return test::RunProcess(test::BuildFile(L"sdk-run\\" + folder + L"\\" + exe), {});
}

bool KeyExists(const wchar_t* path)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// What the C client must print in any prefix, with either compiler.
const std::pair<const wchar_t*, const wchar_t*> kCExpected[] = {
    {L"cfg.open", L"0"},          {L"cfg.loaded", L"1"},        {L"cfg.get.value", L"Client"},
    {L"cfg.getint.value", L"7"},  {L"cfg.set", L"0"},           {L"cfg.setint", L"0"},
    {L"cfg.sections[0]", L"\\"},  {L"cfg.sections[1]", L"Sub"}, {L"cfg.save", L"0"},
    {L"cfg.close", L"0"},         {L"cfg.closed", L"6"},        {L"cfg.reread.value", L"gr\x00fcn"},
    {L"cfg.entries[0].key", L"Colour"}, {L"cfg.entries[1].value", L"True"},
    {L"cfg.small", L"234"},       {L"cfg.small.size", L"5"},    {L"cfg.small.cleared", L"1"},
    {L"file.getint.value", L"7"}, {L"file.close", L"0"},        {L"edition", L"0"},
    {L"folder.bad", L"87"},       {L"expand", L"0"},            {L"expand.matches", L"1"},
    {L"portable.ends", L"1"},     {L"release.value", L"R23.1"}, {L"working.value", L"R24.0"},
    {L"acad.key.answered", L"1"}, {L"acad.islt.flag", L"1"},    {L"acad.dirs.answered", L"1"},
    {L"findfile", L"2"},          {L"cuix.workspaces[0]", L"Vek Zeichnen"},
    {L"cuix.workspaces[1]", L"Zeichnen"}, {L"cuix.tabs[0]", L"T1"}, {L"cuix.tabs[1]", L"T2"},
    {L"cuix.partials[1]", L"vek.cuix"},   {L"installations", L"0"}, {L"list.closed", L"6"},
};

TEST(SdkClients, TheCClientAnswersTheSameBuiltWithGccAndWithClang)
{
    const test::ProcessResult gcc = RunClient(L"c-gcc", L"c_client.exe");
    const test::ProcessResult clang = RunClient(L"c-clang", L"c_client.exe");
    // Both exit codes come before the comparison: two clients that fail to start alike would print
    // the same nothing and compare equal. The client's own error text goes into the message.
    ASSERT_EQ(gcc.exitCode, 0u) << test::WideToUtf8(gcc.err);
    ASSERT_EQ(clang.exitCode, 0u) << test::WideToUtf8(clang.err);
    // Compares the whole output, so a line that kCExpected does not name must agree between the
    // two builds as well. The table is then checked against the gcc output alone.
    EXPECT_EQ(test::WideToUtf8(gcc.out), test::WideToUtf8(clang.out));
    const Lines lines = Parse(gcc.out);
    for (const auto& [name, value] : kCExpected) {
        SCOPED_TRACE(test::WideToUtf8(name));
        const auto it = lines.find(name);
        // Has to end the test, since the next line dereferences the iterator. A wrong value is
        // only recorded, and the loop goes on to the next name.
        ASSERT_NE(it, lines.end());
        EXPECT_EQ(test::WideToUtf8(it->second), test::WideToUtf8(value));
    }
    // The client removes what it prepared.
    EXPECT_FALSE(KeyExists(L"Software\\VekSdkClient"));
}

TEST(SdkClients, AClientForTheMsvcAbiLinksAgainstVekSupportLib)
{
    const test::ProcessResult run = RunClient(L"msvc", L"msvc_client.exe");
    ASSERT_EQ(run.exitCode, 0u) << test::WideToUtf8(run.err);
    const Lines lines = Parse(run.out);
    for (const auto& [name, value] : {std::pair<const wchar_t*, const wchar_t*>{L"version.matches", L"1"},
                                      {L"release", L"0"}, {L"release.value", L"R23.1"}, {L"errortext", L"0"},
                                      {L"errortext.value", L"access denied"}, {L"cfg.open", L"0"},
                                      {L"cfg.loaded", L"1"}, {L"cfg.get", L"2"}, {L"cfg.discard", L"0"},
                                      {L"cfg.closed", L"6"}, {L"detail", L"0"}, {L"detail.function", L"VekCfgSave"},
                                      {L"stack.moved", L"0"}}) {
        SCOPED_TRACE(test::WideToUtf8(name));
        const auto it = lines.find(name);
        ASSERT_NE(it, lines.end());
        EXPECT_EQ(test::WideToUtf8(it->second), test::WideToUtf8(value));
    }
}

#if defined(__i386__)
// The decorated .def of the x86 SDK: an import library made from it with GNU dlltool links a
// __stdcall caller (the plain-name .def cannot: "_VekGetVersion@0" stays undefined).
TEST(SdkClients, AnImportLibraryFromTheDecoratedDefLinksAStdcallCaller)
{
    const test::ProcessResult run = RunClient(L"def", L"def_client.exe");
    ASSERT_EQ(run.exitCode, 0u) << test::WideToUtf8(run.err);
    const Lines lines = Parse(run.out);
    for (const auto& [name, value] : {std::pair<const wchar_t*, const wchar_t*>{L"version.string", L"0"},
                                      {L"version.matches", L"1"}, {L"errortext", L"0"}, {L"clear", L"0"}}) {
        SCOPED_TRACE(test::WideToUtf8(name));
        const auto it = lines.find(name);
        ASSERT_NE(it, lines.end());
        EXPECT_EQ(test::WideToUtf8(it->second), test::WideToUtf8(value));
    }
    // The .def names exactly the plain .def's functions, each with its argument bytes.
    const std::set<std::string> plain = DefNames(test::SdkFile(L"lib\\x86\\VekSupport.def"));
    std::set<std::string> undecorated;
    for (const std::string& name : DefNames(test::SdkFile(L"lib\\x86\\VekSupport-decorated.def"))) {
        const std::size_t at = name.find('@');
        ASSERT_NE(at, std::string::npos) << name;
        undecorated.insert(name.substr(0, at));
    }
    EXPECT_EQ(undecorated, plain);
}
#endif

// A DLL copied without menpack.dll: the failure detail names the missing companion, where the
// result alone looks like an unreadable package.
TEST(SdkClients, AMissingCompanionIsToldApartFromAnUnreadablePackage)
{
    test::TempDir dir;
    const std::wstring bin = test::SdkFile(std::wstring(L"bin\\") + test::ArchName() + L"\\");
    const std::wstring dll = dir.File(L"VekSupport.dll");
    ASSERT_TRUE(::CopyFileW((bin + L"VekSupport.dll").c_str(), dll.c_str(), FALSE));
    const std::wstring cuix = dir.File(L"m.cuix");
    // A package with one workspace, W. The same file is read successfully further down, so the
    // failure of the first run cannot come from the package.
    test::WriteBytes(cuix, test::MakeZip({{"WorkspaceRoot.cui", "<WorkspaceRoot><Workspace><Name>W</Name></Workspace></WorkspaceRoot>"}}));
    const std::wstring helper = test::BuildFile(L"tests\\sdk\\cuix_alone.exe");

    // Every run is a new process, so a module loaded or a load that failed in one run has no
    // effect on the next.
    test::ProcessResult run = test::RunProcess(helper, {dll, cuix});
    // The helper exits with 0 when the read fails too; its other codes mean that an argument was
    // missing or that the DLL or one of its functions was not reached. The outcome of the read is
    // in the rc line.
    ASSERT_EQ(run.exitCode, 0u) << test::WideToUtf8(run.err);
    Lines lines = Parse(run.out);
    EXPECT_EQ(lines[L"rc"], L"2");
    EXPECT_EQ(lines[L"step"], L"load companion");
    EXPECT_EQ(lines[L"object"], dir.File(L"menpack.dll"));
    // 126 is Windows' ERROR_MOD_NOT_FOUND, the loader's code for a module that is not there.
    EXPECT_EQ(lines[L"system"], L"126");

    // With the companion beside it the same file reads; a file that is no package is named as such.
    ASSERT_TRUE(::CopyFileW((bin + L"menpack.dll").c_str(), dir.File(L"menpack.dll").c_str(), FALSE));
    run = test::RunProcess(helper, {dll, cuix});
    EXPECT_EQ(Parse(run.out)[L"rc"], L"0") << test::WideToUtf8(run.out);
    const std::wstring text = dir.File(L"text.cuix");
    test::WriteBytes(text, "no package");
    // The companion is present now, so rc is 2 as in the first run but step and object differ:
    // reading this file instead of loading menpack.dll. That pair tells the two cases apart.
    run = test::RunProcess(helper, {dll, text});
    lines = Parse(run.out);
    EXPECT_EQ(lines[L"rc"], L"2");
    EXPECT_EQ(lines[L"step"], L"read package");
    EXPECT_EQ(lines[L"object"], text);
}

TEST(SdkClients, TheCppClientUsesTheExportedClasses)
{
    const test::ProcessResult run = RunClient(L"cpp", L"cpp_client.exe");
    ASSERT_EQ(run.exitCode, 0u) << test::WideToUtf8(run.err);
    const Lines lines = Parse(run.out);
    for (const auto& [name, value] : {std::pair<const wchar_t*, const wchar_t*>{L"store.set", L"1"},
                                      {L"store.save", L"1"}, {L"store.class", L"CCfgReader"},
                                      {L"reread.result", L"1"}, {L"reread.value", L"Value"},
                                      {L"reread.client.value", L"cpp"}, {L"folder.local.ends", L"1"},
                                      {L"path.result", L"1"}, {L"path.expanded.ends", L"1"},
                                      {L"acad.find", L"0"}, {L"xml.text", L"text"}}) {
        SCOPED_TRACE(test::WideToUtf8(name));
        const auto it = lines.find(name);
        ASSERT_NE(it, lines.end());
        EXPECT_EQ(test::WideToUtf8(it->second), test::WideToUtf8(value));
    }
    EXPECT_FALSE(KeyExists(L"Software\\VekSdkCppClient"));
}

// Collects the entries below a .def file's EXPORTS line without their indentation: "
// VekCfgOpen" gives "VekCfgOpen". The rest of the line is kept as it is, so an ordinal or alias
// behind a name would become part of it. A file that cannot be opened gives an empty set.
std::set<std::string> DefNames(const std::wstring& path)
{
    std::ifstream in(test::WideToUtf8(path));
    std::set<std::string> names;
    std::string line;
    bool exports = false;
    while (std::getline(in, line)) {
        // Comes before the tests below: with '\r' left on, a blank line would not count as empty,
        // "EXPORTS\r" would not match, and the names would differ from the DLL's.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line == "EXPORTS") {
            exports = true;
            continue;
        }
        const std::size_t first = line.find_first_not_of(' ');
        if (exports && first != std::string::npos)
            names.insert(line.substr(first));
    }
    return names;
}

// Three comparisons fit together: the program's exports, bar the dialog's, are in the DLL; the
// .def equals the DLL's C names; and each DLL export is known to one of the two. The first catches
// a lost name, the last an extra one.
TEST(SdkExports, TheDllExportsExactlyTheProgramsLibraryAndItsCInterface)
{
    const std::vector<std::string> dll = test::ReadExportNames(test::SdkFile(std::wstring(L"bin\\") + test::ArchName() + L"\\VekSupport.dll"));
    const std::vector<std::string> exe = test::ReadExportNames(test::BuildFile(L"VekTessarySerienummer.exe"));
    ASSERT_FALSE(dll.empty());
    ASSERT_FALSE(exe.empty());
    const std::set<std::string> dllNames(dll.begin(), dll.end());
    // Every library export of the program under the same name; only the dialog's own classes stay behind.
    for (const std::string& name : exe) {
        const std::string readable = test::Demangle(name);
        // The match is on the demangled text and anywhere in it, so an export that has such a
        // class only as a parameter is left out too.
        if (readable.find("Serienummer") != std::string::npos || readable.find("Dialog") != std::string::npos ||
            readable.find("AboutDlg") != std::string::npos || readable.find("CWinApp") != std::string::npos)
            continue;
        EXPECT_TRUE(dllNames.count(name)) << name << " (" << readable << ")";
    }
    // The .def (for an MSVC import library) names exactly the C interface.
    const std::set<std::string> def = DefNames(test::SdkFile(std::wstring(L"lib\\") + test::ArchName() + L"\\VekSupport.def"));
    // A floor, not the exact count: the test stops here when the .def was not found or its names
    // were not recognised.
    ASSERT_GT(def.size(), 20u);
    std::set<std::string> cNames;
    // rfind at position 0 looks at the start alone, so "VekCfgOpen" is taken and "_ZN3vek..." is
    // not. An '@' marks a decorated name, which does not belong to the C interface.
    for (const std::string& name : dll)
        if (name.rfind("Vek", 0) == 0 && name.find('@') == std::string::npos && name.find("_Z") != 0)
            cNames.insert(name);
    EXPECT_EQ(def, cNames);
    // And nothing else: a name the program does not export and the C interface does not name (the
    // type information of a runtime class, say) would be a new export nobody asked for.
    const std::set<std::string> exeNames(exe.begin(), exe.end());
    for (const std::string& name : dll)
        EXPECT_TRUE(exeNames.count(name) || def.count(name)) << name << " (" << test::Demangle(name) << ")";
}

// The fixed part of a module's VERSIONINFO: file and product version as major, minor, patch, 0;
// and the product version string.
struct FixedVersion {
    bool found = false;
    DWORD fileMS = 0, fileLS = 0, productMS = 0, productLS = 0, type = 0;
    std::wstring productText;
};

FixedVersion ReadFixedVersion(const std::wstring& path)
{
    FixedVersion v;
    DWORD ignored = 0;
    const DWORD bytes = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (bytes == 0)
        return v;
    std::vector<char> data(bytes);
    if (!::GetFileVersionInfoW(path.c_str(), 0, bytes, data.data()))
        return v;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &size) || size < sizeof *fixed)
        return v;
    v = {true, fixed->dwFileVersionMS, fixed->dwFileVersionLS, fixed->dwProductVersionMS, fixed->dwProductVersionLS,
         fixed->dwFileType, {}};
    wchar_t* text = nullptr;
    if (::VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\ProductVersion", reinterpret_cast<void**>(&text),
                         &size) && text != nullptr)
        v.productText.assign(text, wcsnlen(text, size));
    return v;
}

TEST(SdkVersion, TheHeaderTheDllAndTheVersionResourcesNameOneVersion)
{
    const std::wstring dll = test::SdkFile(std::wstring(L"bin\\") + test::ArchName() + L"\\VekSupport.dll");
    CModule module(::LoadLibraryW(dll.c_str()));
    ASSERT_TRUE(module);
    const auto version = reinterpret_cast<decltype(&VekGetVersion)>(reinterpret_cast<void*>(::GetProcAddress(module.Get(), "VekGetVersion")));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), VEK_VERSION_NUMBER);
    const auto versionString = reinterpret_cast<decltype(&VekGetVersionString)>(
        reinterpret_cast<void*>(::GetProcAddress(module.Get(), "VekGetVersionString")));
    ASSERT_NE(versionString, nullptr);
    wchar_t text[64];
    unsigned size = 64;
    ASSERT_EQ(versionString(text, &size), VEK_OK);
    // The product version string is the DLL's version string, the revision included.
    EXPECT_EQ(std::wstring(text).rfind(L"" VEK_VERSION_STRING L" (", 0), 0u) << test::WideToUtf8(text);
    EXPECT_EQ(VEK_VERSION_NUMBER, VEK_VERSION_MAJOR * 1000000 + VEK_VERSION_MINOR * 1000 + VEK_VERSION_PATCH);
    EXPECT_EQ(std::string(VEK_VERSION_STRING), std::to_string(VEK_VERSION_MAJOR) + "." +
                                                    std::to_string(VEK_VERSION_MINOR) + "." +
                                                    std::to_string(VEK_VERSION_PATCH));

    const DWORD ms = static_cast<DWORD>(VEK_VERSION_MAJOR) << 16 | VEK_VERSION_MINOR;
    const DWORD ls = static_cast<DWORD>(VEK_VERSION_PATCH) << 16;
    const struct {
        std::wstring path;
        DWORD type;
    } modules[] = {{dll, VFT_DLL}, {test::SdkFile(std::wstring(L"bin\\") + test::ArchName() + L"\\vekinfo.exe"), VFT_APP}};
    for (const auto& m : modules) {
        SCOPED_TRACE(test::WideToUtf8(m.path));
        const FixedVersion v = ReadFixedVersion(m.path);
        ASSERT_TRUE(v.found) << "no VERSIONINFO";
        EXPECT_EQ(v.fileMS, ms);
        EXPECT_EQ(v.fileLS, ls);
        EXPECT_EQ(v.productMS, ms);
        EXPECT_EQ(v.productLS, ls);
        EXPECT_EQ(v.type, m.type);
        EXPECT_EQ(test::WideToUtf8(v.productText), test::WideToUtf8(text));
    }
}

}  // namespace
}  // namespace vek

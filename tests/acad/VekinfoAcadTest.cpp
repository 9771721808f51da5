// vekinfo's AutoCAD commands on the machine's own registry: AutoCAD's keys in the 64-bit view, and
// a product that exists only in the 32-bit view, which must not be seen.
#include "platform/Handle.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vek {
namespace {

// Creates the key with any missing parents and writes one text value; a null name writes the key's
// default value. The byte count includes the terminator. The ASSERT leaves this helper and not the
// calling test, which goes on without the value.
void Put(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value, REGSAM view)
{
    CRegKey k;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, k.Put(), nullptr));
    ::RegSetValueExW(k.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * 2));
}

// Gives every test AutoCAD 2020 as the current product with the profile Vek and, on a 64-bit
// Windows, a 2019 product in the 32-bit view that the answers must not contain. Values go straight
// into the registry and vekinfo runs as a process of its own, so its printed lines are what the
// tests compare. TearDown removes the whole Autodesk tree from the user part and from both machine
// views, so these tests need a registry that holds nothing else there.
class VekinfoAcad : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::wstring p = L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409";
        Put(HKEY_LOCAL_MACHINE, p, L"ProductName", L"AutoCAD 2020 - English", KEY_WOW64_64KEY);
        Put(HKEY_LOCAL_MACHINE, p, L"LocaleID", L"409", KEY_WOW64_64KEY);
        Put(HKEY_LOCAL_MACHINE, p, L"Location", L"C:\\Program Files\\Autodesk\\AutoCAD 2020\\", KEY_WOW64_64KEY);
        Put(HKEY_LOCAL_MACHINE, p, L"UPIRELEASE", L"2020", KEY_WOW64_64KEY);
        // Only a 64-bit Windows has a 32-bit view of its own.
        if (test::Is64BitWindows()) {
            const std::wstring q = L"Software\\Autodesk\\AutoCAD\\R23.0\\ACAD-2004:407";
            Put(HKEY_LOCAL_MACHINE, q, L"ProductName", L"AutoCAD Architecture 2019 - Deutsch", KEY_WOW64_32KEY);
            Put(HKEY_LOCAL_MACHINE, q, L"LocaleID", L"407", KEY_WOW64_32KEY);
        }
        // The current product is found step by step: CurProd names the family, CurVer below it the
        // release, and CurVer below that the product key. The default value of Profiles then names
        // the current profile. A break in this chain leaves the tool without a current product or
        // profile.
        Put(HKEY_CURRENT_USER, L"Software\\Autodesk", L"CurProd", L"AutoCAD", 0);
        Put(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD", L"CurVer", L"R23.1", 0);
        Put(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R23.1", L"CurVer", L"ACAD-3001:409", 0);
        Put(HKEY_CURRENT_USER, p + L"\\Profiles", nullptr, L"Vek", 0);
    }
    void TearDown() override
    {
        // RegDeleteTreeW has no parameter for the registry view, so the parent key is opened in
        // the wanted view and the tree is deleted relative to it.
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            CRegKey k;
            if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS | view, k.Put()) == ERROR_SUCCESS)
                ::RegDeleteTreeW(k.Get(), L"Autodesk");
        }
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Autodesk");
    }
    // Runs vekinfo and gives its output as lines. A bad exit code is recorded with the error text
    // but does not stop the test, so the comparison that follows still shows what was printed.
    static std::vector<std::wstring> Run(const std::vector<std::wstring>& args)
    {
        const auto r = test::RunProcess(test::BuildFile(L"tools\\vekinfo.exe"), args);
        EXPECT_EQ(0u, r.exitCode) << r.err;
        return test::Lines(r.out);
    }
};

TEST_F(VekinfoAcad, KeysFoldersAndReleases)
{
    // The expected answers follow from SetUp alone. No AutoCAD folder or acad.exe is created for
    // this test, so the paths below are built from the Location value.
    const std::wstring key = L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409";
    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"key[0]=" + key}), Run({L"acad-products"}));
    EXPECT_EQ((std::vector<std::wstring>{L"value=R23.1"}), Run({L"working-release"}));
    // A year given as an argument is turned into its release, here 2022 into R24.1, although no
    // such product is installed.
    EXPECT_EQ((std::vector<std::wstring>{L"value=R24.1"}), Run({L"working-release", L"2022"}));
    EXPECT_EQ((std::vector<std::wstring>{L"value=" + key}), Run({L"acad-key"}));
    EXPECT_EQ((std::vector<std::wstring>{L"value=" + key + L"\\Profiles\\Vek"}), Run({L"acad-profile-key"}));
    // The one 2019 product is in the 32-bit view, so the key stays empty. A key ending in
    // ACAD-2004:407 would mean the wrong view was read.
    EXPECT_EQ((std::vector<std::wstring>{L"value="}), Run({L"acad-key", L"--year", L"2019"}));
    // Location is stored with a closing backslash. The program path must not get a second one, and
    // the plain folder loses it.
    EXPECT_EQ((std::vector<std::wstring>{L"value=C:\\Program Files\\Autodesk\\AutoCAD 2020\\acad.exe"}), Run({L"acad-exe"}));
    EXPECT_EQ((std::vector<std::wstring>{L"value=C:\\Program Files\\Autodesk\\AutoCAD 2020"}), Run({L"acad-dir", key}));
    EXPECT_EQ((std::vector<std::wstring>{L"result=0"}), Run({L"is-lt"}));
    // The numbers after releases are the size of the flag array and the flag to print. In the
    // 72-flag form AutoCAD 2020 has index 44, which is why found and the printed flag agree.
    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"found=44", L"key=" + key, L"profile=" + key + L"\\Profiles\\Vek",
                                         L"exe=C:\\Program Files\\Autodesk\\AutoCAD 2020\\aCaD.eXe", L"flag[44]=1"}),
              Run({L"releases", L"72", L"44"}));
    // The 60-flag form numbers AutoCAD 2020 as 20 + 20.
    EXPECT_EQ(L"found=40", Run({L"releases", L"60", L"40"}).at(1));
    // The 48-flag form has no 2020 slot: the details still come, but no found flag.
    const auto narrow = Run({L"releases", L"48"});
    // result, found, key, profile and exe make five lines; no flag was asked for, so none is
    // printed. The ASSERT keeps the indexing below within the list.
    ASSERT_EQ(5u, narrow.size());
    EXPECT_EQ(L"found=0", narrow[1]);
    EXPECT_EQ(L"key=" + key, narrow[2]);
    EXPECT_EQ((std::vector<std::wstring>{L"value=2"}), Run({L"flavour", L"AutoCAD Architecture 2020"}));
    EXPECT_EQ((std::vector<std::wstring>{L"result=0", L"hint=1"}), Run({L"plain-name", L"AutoCAD LT 2020 - English"}));
    const auto acr = Run({L"acr-releases", L"7"});
    ASSERT_EQ(12u, acr.size());
    EXPECT_EQ(L"result=0", acr[0]);
    EXPECT_EQ(L"flag[7]=0", acr[11]);
}

// A 64-bit AutoCAD writes its machine keys in the 64-bit view only; its folders reach the path
// variables and their aliases from there, and a stray copy in the 32-bit view is not read.
TEST_F(VekinfoAcad, AutoCADsFoldersReachThePathVariables)
{
    const std::wstring p = L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409";
    Put(HKEY_LOCAL_MACHINE, p, L"AllUsersRootFolder", L"C:\\ProgramData\\Autodesk\\R23.1\\", KEY_WOW64_64KEY);
    Put(HKEY_CURRENT_USER, p, L"LocalRootFolder", L"C:\\Local\\R23.1\\", KEY_WOW64_64KEY);
    const std::wstring acad = L"C:\\Program Files\\Autodesk\\AutoCAD 2020";
    // The machine's keys in the 64-bit view only, as a 64-bit AutoCAD leaves them.
    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"value=" + acad + L"\\x"}), Run({L"expand", L"%AutoCAD_Location%\\x"}));
    if (test::Is64BitWindows()) {
        Put(HKEY_LOCAL_MACHINE, p, L"Location", L"C:\\Decoy32", KEY_WOW64_32KEY);
        Put(HKEY_LOCAL_MACHINE, p, L"AllUsersRootFolder", L"C:\\Decoy32", KEY_WOW64_32KEY);
    }
    struct Case {
        std::vector<std::wstring> args;
        std::vector<std::wstring> lines;
    };
    const Case cases[] = {
        {{L"expand", L"%AutoCAD_Location%\\x"}, {L"result=1", L"value=" + acad + L"\\x"}},
        {{L"expand", L"%autocad_allusersrootfolder%\\y"}, {L"result=1", L"value=C:\\ProgramData\\Autodesk\\R23.1\\y"}},
        {{L"expand", L"%AutoCAD_LocalRootFolder%\\z"}, {L"result=1", L"value=C:\\Local\\R23.1\\z"}},
        {{L"resolve", L"%AC2020%\\a", L"1"}, {L"result=1", L"portable=%AC2020%\\a", L"expanded=" + acad + L"\\a"}},
        {{L"resolve", L"%ACA2020%\\b", L"1"}, {L"result=1", L"portable=%AC2020%\\b", L"expanded=" + acad + L"\\b"}},
        {{L"resolve", L"%ADT2020%\\c", L"1"}, {L"result=1", L"portable=%AC2020%\\c", L"expanded=" + acad + L"\\c"}},
        // Of the variables of one folder the portable form takes the first in name order; the
        // aliases are only in the table of choice 1.
        {{L"resolve", L"%AC2020%\\a", L"0"}, {L"result=1", L"portable=\\a", L"expanded=\\a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(c.lines, Run(c.args));
    }
}

// The machine's shell folders: its 32-bit view first, then the names only its 64-bit view holds (a
// win64 prefix made by wine64 alone, like some 64-bit Windows, has them in that view only). The
// path variables, the legacy table and the shell folder list agree.
TEST_F(VekinfoAcad, MachineShellFoldersFromBothViews)
{
    const std::wstring shell = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    struct Value {
        const wchar_t* name;
        const wchar_t* data;
        REGSAM view;
    };
    std::vector<Value> values = {{L"Vek Only64", L"C:\\VekOnly64\\Data", KEY_WOW64_64KEY},
                                 {L"Vek Only32", L"C:\\VekOnly32\\Data", KEY_WOW64_32KEY}};
    // Only a 64-bit Windows has two views; there the 32-bit view's folder wins.
    if (test::Is64BitWindows()) {
        values.push_back({L"Vek Both", L"C:\\From32\\Data", KEY_WOW64_32KEY});
        values.push_back({L"Vek Both", L"C:\\From64\\Data", KEY_WOW64_64KEY});
    }
    for (const Value& v : values)
        Put(HKEY_LOCAL_MACHINE, shell, v.name, v.data, v.view);
    struct Case {
        const wchar_t* name;
        const wchar_t* folder;
    };
    std::vector<Case> cases = {{L"Vek Only64", L"C:\\VekOnly64\\Data"}, {L"Vek Only32", L"C:\\VekOnly32\\Data"}};
    if (test::Is64BitWindows())
        cases.push_back({L"Vek Both", L"C:\\From32\\Data"});
    std::vector<std::vector<std::wstring>> got;
    for (const Case& c : cases) {
        const std::wstring variable = std::wstring(L"%") + c.name + L"%\\z";
        got.push_back(Run({L"expand", variable}));
        got.push_back(Run({L"legacy-expand", variable}));
        got.push_back(Run({L"shell-folder", c.name}));
    }
    for (const Value& v : values) {
        CRegKey k;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, shell.c_str(), 0, KEY_SET_VALUE | v.view, k.Put()) == ERROR_SUCCESS)
            ::RegDeleteValueW(k.Get(), v.name);
    }
    ASSERT_EQ(3 * cases.size(), got.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(cases[i].name)));
        const std::wstring folder = cases[i].folder;
        EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"value=" + folder + L"\\z"}), got[3 * i]);
        EXPECT_EQ((std::vector<std::wstring>{L"value=" + folder + L"\\z"}), got[3 * i + 1]);
        EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"value=" + folder}), got[3 * i + 2]);
    }
}

}  // namespace
}  // namespace vek

#include "tests/support/TempDir.h"

namespace vek {
namespace {

// An AutoCAD 2020 installed in dir: its folder with Acad.exe and its machine key (the fixture's
// product key); gives the folder.
std::wstring InstallAutoCAD(const test::TempDir& dir)
{
    const std::wstring folder = dir.File(L"AutoCAD 2020");
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // An empty file is enough: the tests look for the program but do not start it.
    test::WriteBytes(folder + L"\\Acad.exe", "");
    const std::wstring p = L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409";
    Put(HKEY_LOCAL_MACHINE, p, L"AcadLocation", folder, KEY_WOW64_64KEY);
    // Replaces the Location that SetUp wrote to the same key, so the product now points into the
    // temporary folder, where its program file exists.
    Put(HKEY_LOCAL_MACHINE, p, L"Location", folder, KEY_WOW64_64KEY);
    Put(HKEY_LOCAL_MACHINE, p, L"UPILocation", folder + L"\\enu\\setup.msi", KEY_WOW64_64KEY);
    return folder;
}

TEST_F(VekinfoAcad, InstallationsDirectoriesAndTheCurrentVersion)
{
    test::TempDir dir;
    const std::wstring folder = InstallAutoCAD(dir);
    const std::wstring p = L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409";
    Put(HKEY_CURRENT_USER, p, L"RoamableRootFolder", L"C:\\Roaming\\R23.1\\enu\\", KEY_WOW64_64KEY);
    Put(HKEY_CURRENT_USER, p + L"\\Profiles\\Vek\\General Configuration", L"MenuFile", dir.File(L"acad"), 0);

    const auto inst = Run({L"installations", L"2020", L"0", L"1"});
    ASSERT_GE(inst.size(), 9u);
    EXPECT_EQ(L"result=1", inst[0]);
    EXPECT_EQ(L"info[0].m_KeyName=ACAD-3001:409", inst[1]);
    EXPECT_EQ(L"info[0].m_AcadExe=" + folder + L"\\Acad.exe", inst[4]);
    EXPECT_EQ(L"info[0].m_ProductCode=ENU", inst[6]);
    EXPECT_EQ(L"info[0].profile[0].m_Name=Vek", inst[8]);

    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"lt=(untouched)", L"acad=" + folder, L"architecture=(untouched)",
                                         L"electrical=(untouched)", L"civil=(untouched)"}),
              Run({L"acad-dirs", L"2020"}));
    EXPECT_EQ(L"acad=C:\\Roaming\\R23.1\\enu", Run({L"roamable-dirs", L"2011"}).at(2));
    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"lt=", L"acad=" + folder, L"architecture="}),
              Run({L"acad-dirs-2020", L"--non-pure"}));
    EXPECT_EQ(L"result=0", Run({L"acad-dirs-2019"}).at(0));
    EXPECT_EQ(L"acad=C:\\Roaming\\R23.1\\enu", Run({L"roamable-dirs-2020"}).at(2));
    // The values it replaced come after the new ones, so that a mistaken call can be undone.
    Put(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD", L"CurVer", L"R22.0", 0);
    const auto set = Run({L"set-acad-version", L"R23.1"});
    EXPECT_EQ(L"result=1", set.at(0));
    EXPECT_EQ(L"CurVer=R23.1", set.at(2));
    EXPECT_EQ(L"was.CurProd=AutoCAD", set.at(5));
    EXPECT_EQ(L"was.CurVer=R22.0", set.at(6));
    EXPECT_EQ(L"was.ReleaseCurVer=ACAD-3001:409", set.at(7));
}

}  // namespace
}  // namespace vek

#include "tests/support/FileHolder.h"
#include "tests/support/JsonReader.h"
#include "tests/support/ZipWriter.h"

namespace vek {
namespace {

// Every subkey, value name, type and byte of a key, in one text; empty when the key is missing.
std::wstring Snapshot(HKEY root, const std::wstring& path, REGSAM view)
{
    CRegKey key;
    // A missing key gives an empty text, but a key that exists and is empty still gives its path
    // in brackets. Creating an empty key therefore changes the snapshot as well.
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, key.Put()) != ERROR_SUCCESS)
        return L"";
    std::wstring text = L"[" + path + L"]\n";
    for (DWORD i = 0;; ++i) {
        // A value name can have 16383 characters, so this buffer holds the longest one with its
        // terminator.
        wchar_t name[16384];
        DWORD len = 16384, type = 0, size = 0;
        // The first call passes no data buffer and asks for the type and the size in bytes. Any
        // failure, including the regular end of the values, ends the loop.
        if (::RegEnumValueW(key.Get(), i, name, &len, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        // Two spare bytes keep the vector from being empty when a value holds no data.
        std::vector<BYTE> data(size + 2);
        // The first call replaced len with the length of the name. It must be the buffer's size
        // again, or the second call would find the buffer too small.
        len = 16384;
        ::RegEnumValueW(key.Get(), i, name, &len, nullptr, &type, data.data(), &size);
        text += std::wstring(name, len) + L":" + std::to_wstring(type) + L":";
        for (DWORD b = 0; b < size; ++b)
            text += std::to_wstring(data[b]) + L",";
        text += L"\n";
    }
    for (DWORD i = 0;; ++i) {
        // A key name has at most 255 characters, so 256 are enough with the terminator.
        wchar_t name[256];
        DWORD len = 256;
        if (::RegEnumKeyExW(key.Get(), i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // The same view is passed down, so the whole subtree is read from one view.
        text += Snapshot(root, path + L"\\" + std::wstring(name, len), view);
    }
    return text;
}

// Joins the state of the Autodesk and Vekto trees, the machine part once for each registry view.
// Two equal texts mean that no key, value, type or byte differs there; a change elsewhere in the
// registry is not noticed.
std::wstring MachineState()
{
    return Snapshot(HKEY_CURRENT_USER, L"Software\\Autodesk", 0) + Snapshot(HKEY_CURRENT_USER, L"Software\\Vekto", 0) +
           Snapshot(HKEY_LOCAL_MACHINE, L"Software\\Autodesk", KEY_WOW64_64KEY) +
           Snapshot(HKEY_LOCAL_MACHINE, L"Software\\Autodesk", KEY_WOW64_32KEY) +
           Snapshot(HKEY_LOCAL_MACHINE, L"Software\\Vekto", KEY_WOW64_64KEY) +
           Snapshot(HKEY_LOCAL_MACHINE, L"Software\\Vekto", KEY_WOW64_32KEY);
}

// report --all with lines and report with --json: both exit 0 and carry the same facts; gives the JSON.
test::JsonNode RunReport(const std::wstring& exe = test::BuildFile(L"tools\\vekinfo.exe"))
{
    const auto plain = test::RunProcess(exe, {L"report", L"--all"});
    EXPECT_EQ(0u, plain.exitCode) << plain.err;
    const auto json = test::RunProcess(exe, {L"--json", L"report"});
    EXPECT_EQ(0u, json.exitCode) << json.err;
    std::string error;
    const auto v = test::JsonReader::Parse(json.out, &error);
    EXPECT_TRUE(v.has_value()) << error;
    if (!v)
        return {};
    std::vector<std::wstring> lines;
    test::FlattenJson(*v, L"", lines);
    EXPECT_EQ(test::Lines(plain.out), lines);
    const wchar_t* sections[] = {L"edition", L"folders", L"config", L"path-variables", L"acad", L"installations",
                                 L"support-path"};
    EXPECT_EQ(std::size(sections), v->members.size());
    for (const wchar_t* s : sections) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(s)));
        const test::JsonNode* section = v->Find(s);
        EXPECT_NE(nullptr, section);
        if (section == nullptr)
            continue;
        EXPECT_EQ(test::JsonNode::Kind::Object, section->kind);
        // Nothing failed; what is not there is named as missing.
        EXPECT_EQ(nullptr, section->Find(L"error")) << testing::PrintToString((*section)[L"error"].text);
    }
    return *v;
}

TEST_F(VekinfoAcad, ReportShowsThePreparedMachineAndWritesNothing)
{
    test::TempDir dir;
    const std::wstring folder = dir.File(L"AutoCAD 2020");
    ::CreateDirectoryW(folder.c_str(), nullptr);
    test::WriteBytes(folder + L"\\Acad.exe", "");
    const std::wstring p = L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409";
    Put(HKEY_LOCAL_MACHINE, p, L"AcadLocation", folder, KEY_WOW64_64KEY);
    Put(HKEY_LOCAL_MACHINE, p, L"Location", folder, KEY_WOW64_64KEY);
    Put(HKEY_CURRENT_USER, p + L"\\Profiles\\Vek\\General", L"ACAD", folder + L";C:\\Two", 0);
    Put(HKEY_CURRENT_USER, p + L"\\Profiles\\Vek\\General Configuration", L"MenuFile", dir.File(L"ACAD"), 0);
    // The profile's menu, with the product's partial menu in it; the CUIx module beside vekinfo.
    const std::wstring exe = dir.File(L"vekinfo.exe");
    ASSERT_TRUE(::CopyFileW(test::BuildFile(L"tools\\vekinfo.exe").c_str(), exe.c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(test::BuildFile(L"companions\\menpack\\menpack.dll").c_str(), dir.File(L"menpack.dll").c_str(),
                            FALSE));
    const std::string workspaces = "<WorkspaceRoot><Workspace><Name>Vek Arbeit</Name><WSRibbonRoot>"
                                   "<R MenuGroup=\"_VekTessary\" TabId=\"A\"/></WSRibbonRoot></Workspace></WorkspaceRoot>";
    const std::string header = "<CustSection><Header><CommonConfiguration><CommonItems>"
                               "<PartialMenuFile>_VekTessary.cuix</PartialMenuFile>"
                               "</CommonItems></CommonConfiguration></Header></CustSection>";
    test::WriteBytes(dir.File(L"ACAD.cuix"), test::MakeZip({{"WorkspaceRoot.cui", workspaces}, {"Header.cui", header, false}}));
    // The user's configuration folder setting, which the library puts into its environment.
    const std::wstring product = L"Software\\Vekto\\Vek Tessary 2020";
    CRegKey existing;
    const bool hadProduct = ::RegOpenKeyExW(HKEY_CURRENT_USER, product.c_str(), 0, KEY_READ, existing.Put()) == ERROR_SUCCESS;
    existing.Reset();
    const std::wstring config = dir.File(L"Cfg");
    Put(HKEY_CURRENT_USER, product, L"Config", config, 0);
    ::SetEnvironmentVariableW(L"VekTessary_2020_CFG_L", nullptr);

    const std::wstring before = MachineState();
    const auto files = test::FilesIn(dir.Path());
    const auto v = RunReport(exe);
    EXPECT_EQ(before, MachineState());
    EXPECT_EQ(files, test::FilesIn(dir.Path()));

    if (hadProduct) {
        CRegKey k;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, product.c_str(), 0, KEY_SET_VALUE, k.Put()) == ERROR_SUCCESS)
            ::RegDeleteValueW(k.Get(), L"Config");
    } else {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, product.c_str());
    }
    ASSERT_EQ(test::JsonNode::Kind::Object, v.kind);

    const auto& acad = v[L"acad"];
    ASSERT_EQ(1u, acad[L"product"].items.size());
    EXPECT_EQ(p, acad[L"product"].items[0].text);
    EXPECT_EQ(L"R23.1", acad[L"working-release"].text);
    EXPECT_EQ(p, acad[L"key"].text);
    EXPECT_EQ(folder, acad[L"folder"].text);
    EXPECT_FALSE(acad[L"exe"].text.empty());
    EXPECT_TRUE(acad[L"missing"].items.empty()) << testing::PrintToString(acad[L"missing"].items.at(0).text);

    const auto& info = v[L"installations"][L"info"];
    ASSERT_EQ(1u, info.items.size());
    EXPECT_EQ(L"ACAD-3001:409", info.items[0][L"m_KeyName"].text);
    ASSERT_FALSE(info.items[0][L"profile"].items.empty());
    EXPECT_EQ(L"Vek", info.items[0][L"profile"].items[0][L"m_Name"].text);
    const auto& profile = info.items[0][L"profile"].items[0];
    EXPECT_EQ(test::JsonNode::Kind::Number, profile[L"m_State"].kind);
    EXPECT_EQ(L"1", profile[L"m_State"].text);  // the product's menu is in the profile's
    ASSERT_EQ(1u, profile[L"workspace"].items.size());
    EXPECT_EQ(L"Vek Arbeit", profile[L"workspace"].items[0][L"m_Name"].text);

    const auto& support = v[L"support-path"][L"path"].items;
    ASSERT_EQ(2u, support.size());
    EXPECT_EQ(folder + L"\\", support[0].text);
    EXPECT_EQ(L"C:\\Two\\", support[1].text);

    const auto& main = v[L"config"][L"dir"].items.at(0);
    EXPECT_EQ(config + L"\\", main[L"folder"].text);
    EXPECT_EQ(L"VekTessary_2020_CFG_L", main[L"variable"].text);
    EXPECT_EQ(config + L"\\", main[L"value"].text);
    EXPECT_EQ(L"1", main[L"set"].text);

    EXPECT_FALSE(v[L"edition"][L"module-folder"].text.empty());
    EXPECT_FALSE(v[L"path-variables"][L"name"].items.empty());
}

// A machine without AutoCAD or the product: every section still comes and names what is missing.
TEST(VekinfoReport, EmptyMachineSaysWhatIsMissing)
{
    CRegKey autodesk;
    ASSERT_NE(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Autodesk", 0, KEY_READ, autodesk.Put()))
        << "the prefix is not empty: another test left AutoCAD's keys";
    const std::wstring before = MachineState();
    const auto v = RunReport();
    EXPECT_EQ(before, MachineState());
    ASSERT_EQ(test::JsonNode::Kind::Object, v.kind);
    for (const wchar_t* s : {L"acad", L"installations", L"support-path"}) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(s)));
        ASSERT_NE(nullptr, v[s].Find(L"missing"));
        ASSERT_FALSE(v[s][L"missing"].items.empty());
        EXPECT_NE(std::wstring::npos, v[s][L"missing"].items[0].text.find(L": missing")) << v[s][L"missing"].items[0].text;
    }
    EXPECT_EQ(L"products: missing: no product key in the 64-bit view", v[L"acad"][L"missing"].items.at(0).text);
    EXPECT_TRUE(v[L"acad"][L"product"].items.empty());
    EXPECT_TRUE(v[L"installations"][L"info"].items.empty());
    EXPECT_TRUE(v[L"support-path"][L"path"].items.empty());
}

// The lines of a report or of path-variables without the variables that Windows sets for each
// process by its architecture (a 32-bit process has the x86 program folders as ProgramFiles and
// CommonProgramFiles; %PROG% is the library's alias of ProgramFiles) and Wine's own loader folder:
// the library takes them from its environment, as the platform's own expansion does, so they differ
// between the builds by design.
std::vector<std::wstring> WithoutPerArchitectureVariables(const std::vector<std::wstring>& lines)
{
    static const wchar_t* const names[] = {L"%ProgramFiles%", L"%CommonProgramFiles%", L"%PROG%", L"%WINEDLLDIR0%"};
    std::vector<std::wstring> drop;  // line prefixes
    for (const std::wstring& line : lines) {
        const std::size_t eq = line.find(L'=');
        if (eq == std::wstring::npos)
            continue;
        const std::wstring key = line.substr(0, eq), value = line.substr(eq + 1);
        // The report's line about such a variable's folder.
        if (key.rfind(L"missing[", 0) == 0 &&
            std::any_of(std::begin(names), std::end(names), [&](const wchar_t* n) { return value.rfind(std::wstring(n) + L" ", 0) == 0; }))
            drop.push_back(line);
        if (std::find(std::begin(names), std::end(names), value) == std::end(names))
            continue;
        if (key.size() > 5 && key.compare(key.size() - 5, 5, L".name") == 0) {
            drop.push_back(key.substr(0, key.size() - 4));  // "variable[16]." : the JSON record
        } else if (key.rfind(L"name[", 0) == 0) {
            drop.push_back(key + L"=");  // "name[16]=" and its "path[16]="
            drop.push_back(L"path" + key.substr(4) + L"=");
        }
    }
    std::vector<std::wstring> kept;
    for (const std::wstring& line : lines) {
        bool dropped = false;
        for (const std::wstring& d : drop)
            dropped = dropped || line.rfind(d, 0) == 0;
        if (!dropped)
            kept.push_back(line);
    }
    return kept;
}

// The x86 and the x64 build on one prepared machine give the same answers: vekinfo's report and
// commands, and every C interface call. The product's keys are in the 32-bit view, where its 32-bit
// installer writes them; a decoy in the 64-bit view must not be seen by either build. Run by the x64
// suite where this host also runs the x86 build (scripts/test.sh names its tree in VEK_X86_TREE).
TEST_F(VekinfoAcad, BothArchitecturesGiveTheSameAnswers)
{
    if (sizeof(void*) != 8)
        GTEST_SKIP() << "the x64 suite compares the two builds";
    wchar_t tree[MAX_PATH] = L"";
    const DWORD n = ::GetEnvironmentVariableW(L"VEK_X86_TREE", tree, MAX_PATH);
    // At MAX_PATH or more the variable did not fit and tree does not hold it, so this counts as
    // not set.
    if (n == 0 || n >= MAX_PATH)
        GTEST_SKIP() << "no x86 build that runs on this host (VEK_X86_TREE is not set)";
    // A Linux path: Wine's drive Z: is the root.
    std::wstring x86 = std::wstring(L"Z:") + tree;
    // For example /work/x86 becomes Z:\work\x86. The variable has to hold an absolute path for
    // this to work.
    for (wchar_t& c : x86)
        if (c == L'/')
            c = L'\\';

    test::TempDir dir;
    const std::wstring folder = InstallAutoCAD(dir);
    const std::wstring p = L"Software\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:409";
    Put(HKEY_CURRENT_USER, p, L"RoamableRootFolder", L"C:\\Roaming\\R23.1\\enu\\", 0);
    Put(HKEY_CURRENT_USER, p + L"\\Profiles\\Vek\\General", L"ACAD", folder + L";C:\\Two", 0);
    Put(HKEY_CURRENT_USER, p + L"\\Profiles\\Vek\\General Configuration", L"MenuFile", dir.File(L"ACAD"), 0);
    const std::string workspaces = "<WorkspaceRoot><Workspace><Name>Vek Arbeit</Name><WSRibbonRoot>"
                                   "<R MenuGroup=\"_VekTessary\" TabId=\"A\"/></WSRibbonRoot></Workspace>"
                                   "<Workspace><Name>Zweite</Name></Workspace></WorkspaceRoot>";
    const std::string header = "<CustSection><Header><CommonConfiguration><CommonItems>"
                               "<PartialMenuFile>_VekTessary.cuix</PartialMenuFile>"
                               "</CommonItems></CommonConfiguration></Header></CustSection>";
    test::WriteBytes(dir.File(L"ACAD.cuix"), test::MakeZip({{"WorkspaceRoot.cui", workspaces}, {"Header.cui", header, false}}));
    // The last entry has a name and a value outside ASCII, written as UTF-8 bytes. The folder with
    // this file is the argument of capi_walk.
    test::WriteBytes(dir.File(L"store.ini"), "[Numbers]\r\nCount=12\r\nFlag=True\r\n[Text]\r\nGru\xc3\x9f=\xc3\xa4\r\n");
    const std::wstring tessary = dir.File(L"Tessary");
    ::CreateDirectoryW(tessary.c_str(), nullptr);
    // The product's machine key in each view: only the 32-bit one is the product's.
    const std::wstring product = L"Software\\Vekto\\Vek Tessary 2020";
    // The cleanup at the end deletes this key in both views, so the test must not start where the
    // product is really installed.
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        CRegKey existing;
        ASSERT_NE(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, product.c_str(), 0, KEY_READ | view, existing.Put()))
            << "the prefix already holds the product's machine key";
    }
    // The two views get different texts for the same value names, so an answer shows by itself
    // which view a build has read.
    Put(HKEY_LOCAL_MACHINE, product, L"InstallDir", tessary, KEY_WOW64_32KEY);
    Put(HKEY_LOCAL_MACHINE, product, L"ACA OEM Serial Number", L"VT-32", KEY_WOW64_32KEY);
    Put(HKEY_LOCAL_MACHINE, product, L"InstallDir", L"C:\\Decoy64", KEY_WOW64_64KEY);
    Put(HKEY_LOCAL_MACHINE, product, L"ACA OEM Serial Number", L"VT-64", KEY_WOW64_64KEY);

    // Each build in turn from one folder, so that paths of the module's own folder agree.
    const std::wstring bin = dir.File(L"bin");
    // The report has to stay first: the checks at the end take everything before its end mark as
    // the report.
    const std::vector<std::vector<std::wstring>> commands = {
        {L"--json", L"report"},
        {L"edition"},
        {L"path-variables", L"1"},
        {L"central-app-dir", L"2020"},
        {L"installations", L"2020", L"1", L"0"},
        {L"releases", L"72", L"44"},
        {L"acr-releases", L"7"},
        {L"acad-dirs", L"2020"},
        {L"roamable-dirs", L"2011"},
        {L"support-path", L"1"},
        {L"find-file", L"acad.exe"},
        {L"cuix-workspaces", dir.File(L"ACAD.cuix")},
        {L"cfg-dump", L"HKEY_LOCAL_MACHINE\\" + product, L"513"},
        {L"cfg-dump", L"HKEY_LOCAL_MACHINE\\" + product, L"257"},
    };
    // Fills bin from one build tree, runs all the commands and the interface walk there, and
    // appends what they print to out. An ASSERT in here leaves the lambda and not the test, so the
    // registry cleanup after both runs still takes place.
    auto runBuild = [&](const std::wstring& root, std::wstring& out) {
        // Nothing of the previous build may stay: a process cannot load a DLL of the other
        // architecture, and a leftover file could hide one that is missing.
        test::RemoveTree(bin);
        ASSERT_TRUE(::CreateDirectoryW(bin.c_str(), nullptr));
        const std::pair<const wchar_t*, const wchar_t*> files[] = {
            {L"tools\\vekinfo.exe", L"vekinfo.exe"},
            {L"tests\\sdk\\capi_walk.exe", L"capi_walk.exe"},
            {L"VekSupport.dll", L"VekSupport.dll"},
            {L"companions\\menpack\\menpack.dll", L"menpack.dll"},
            {L"companions\\hostplugin\\HostPluginSetup.dll", L"HostPluginSetup.dll"},
        };
        for (const auto& [from, to] : files)
            ASSERT_TRUE(::CopyFileW((root + L"\\" + from).c_str(), (bin + L"\\" + to).c_str(), FALSE))
                << testing::PrintToString(root + L"\\" + from);
        for (const auto& args : commands) {
            const auto r = test::RunProcess(bin + L"\\vekinfo.exe", args);
            out += L"$ vekinfo";
            for (const auto& a : args)
                out += L" " + a;
            // Exit code and error text are part of the comparison, so a command that fails must
            // fail in the same way in both builds.
            out += L"\nexit=" + std::to_wstring(r.exitCode) + L"\n" + r.err;
            std::vector<std::wstring> lines = test::Lines(r.out);
            if (args[0] == L"--json") {
                // One line of JSON; compared field by field.
                const auto v = test::JsonReader::Parse(r.out);
                EXPECT_TRUE(v.has_value()) << testing::PrintToString(r.out);
                lines.clear();
                if (v)
                    test::FlattenJson(*v, L"", lines);
            }
            // Applied to every command. Lines that are not in the shape of a variable record pass
            // through unchanged.
            for (const std::wstring& line : WithoutPerArchitectureVariables(lines))
                out += line + L"\n";
            if (args[0] == L"--json")
                out += L"$ end of report\n";
        }
        ::DeleteFileW(dir.File(L"written.ini").c_str());
        // written.ini was deleted just before, so the second build does not find the file of the
        // first and both walks start from the same folder.
        const auto walk = test::RunProcess(bin + L"\\capi_walk.exe", {dir.Path()});
        out += L"$ capi_walk\nexit=" + std::to_wstring(walk.exitCode) + L"\n" + walk.out + walk.err;
    };
    std::wstring fromX86, fromX64;
    runBuild(x86, fromX86);
    const std::wstring own = test::ProgramFolder();
    // Cuts the program folder at its last \tests to get the root of this build, so
    // D:\out\tests\acad would give D:\out. The x86 tree must have the same layout below its root.
    runBuild(own.substr(0, own.rfind(L"\\tests")), fromX64);

    // RegDeleteKeyExW takes the view as a parameter and refuses a key that still has subkeys. The
    // Vekto key is therefore removed only if nothing else is left below it.
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, product.c_str(), view, 0);
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Vekto", KEY_WOW64_32KEY, 0);
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Vekto", KEY_WOW64_64KEY, 0);

    // The answers hold what was prepared, so that agreeing on nothing cannot pass; the report reads
    // the product's keys in the 32-bit view (only the 257 dump shows the 64-bit decoy).
    const std::wstring report = fromX64.substr(0, fromX64.find(L"$ end of report"));
    EXPECT_NE(std::wstring::npos, report.find(tessary)) << "the product's folder is not in the report";
    EXPECT_EQ(std::wstring::npos, report.find(L"Decoy64")) << "the report read the 64-bit decoy";
    // Proves that the decoy was really there to be read. Without this check, its absence from the
    // report would mean nothing.
    EXPECT_NE(std::wstring::npos, fromX64.find(L"Decoy64")) << "the 64-bit view's dump lacks the decoy";
    EXPECT_NE(std::wstring::npos, fromX64.find(L"Vek Arbeit"));
    EXPECT_NE(std::wstring::npos, fromX64.find(L"ACAD-3001:409"));
    const auto a = test::Lines(fromX86);
    const auto b = test::Lines(fromX64);
    // A difference in length is reported but does not end the test, so the loop stops at the
    // shorter list. After a missing or extra line the later ones are shifted, which makes the
    // first line reported the one to look at.
    EXPECT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        EXPECT_EQ(a[i], b[i]) << "line " << i;
}

}  // namespace
}  // namespace vek

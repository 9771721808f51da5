// vekinfo report as a support engineer reads it on a misconfigured machine: each cause of a
// missing answer named in one line, with where the report looked; the same reasons in JSON.
#include "platform/Handle.h"
#include "tests/support/JsonReader.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vek {
namespace {

// A registry and a folder with known gaps are set up, a copied vekinfo runs its report against
// them, and the answer is checked first as text, then as JSON. The fixture checks that the keys it
// is about to use are absent and takes them away afterwards. The test body writes its keys through
// Put before the program starts, since the report describes what it finds at that moment. Section
// and Values cut the printed lines into the lists the checks compare. One table of causes serves
// both output forms, so a reason has to read the same in each.
constexpr wchar_t kProduct[] = L"Software\\Vekto\\Vek Tessary 2020";
constexpr wchar_t kRelease[] = L"Software\\Autodesk\\AutoCAD\\R23.1";

// Any result but ERROR_SUCCESS counts as absent, a refused access included. The view flag picks
// the 32-bit or the 64-bit side of a key that Windows keeps twice; 0 leaves the choice to the
// process.
bool KeyExists(HKEY root, const wchar_t* key, REGSAM view)
{
    CRegKey k;
    return ::RegOpenKeyExW(root, key, 0, KEY_READ | view, k.Put()) == ERROR_SUCCESS;
}

void Put(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value, REGSAM view)
{
    CRegKey k;
    // A failed ASSERT_EQ returns from this helper alone: the test is marked as failed, but the
    // calling body goes on with its next line.
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, k.Put(), nullptr));
    // The size is in bytes and includes the closing null: L"409" gives (3 + 1) * 2 = 8.
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(k.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                              static_cast<DWORD>((value.size() + 1) * 2)));
}

// RegDeleteTreeW has no parameter for the view, so the parent is opened in that view first and the
// child deleted through its handle. A parent that is not there means nothing to do.
void DeleteTree(HKEY root, const wchar_t* parent, const wchar_t* child, REGSAM view)
{
    CRegKey k;
    if (::RegOpenKeyExW(root, parent, 0, KEY_ALL_ACCESS | view, k.Put()) == ERROR_SUCCESS)
        ::RegDeleteTreeW(k.Get(), child);
}

// The lines of one section of a report.
std::vector<std::wstring> Section(const std::vector<std::wstring>& lines, const std::wstring& name)
{
    std::vector<std::wstring> out;
    bool in = false;
    for (const std::wstring& l : lines) {
        // Each line that starts with a bracket switches the copying on or off and is not copied
        // itself. For the name b, the lines [a], x, [b], y give just y; a section that is not in
        // the report gives an empty list.
        if (!l.empty() && l[0] == L'[')
            in = l == L"[" + name + L"]";
        else if (in)
            out.push_back(l);
    }
    return out;
}

// The values of the lines name[0], name[1], ...
std::vector<std::wstring> Values(const std::vector<std::wstring>& lines, const std::wstring& name)
{
    std::vector<std::wstring> out;
    // The value starts after the first "]=", so a later one inside the value is kept. For
    // missing[0]=abc the mark is at position 9 and the value starts at 11. The number in the
    // brackets is not checked.
    for (const std::wstring& l : lines)
        if (l.rfind(name + L"[", 0) == 0 && l.find(L"]=") != std::wstring::npos)
            out.push_back(l.substr(l.find(L"]=") + 2));
    return out;
}

class VekinfoReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
            ASSERT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProduct, view)) << "the prefix holds the product's machine key";
        ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Autodesk", 0)) << "another test left AutoCAD's keys";
        // Taken before the test writes its Config value, because afterwards the key exists in
        // either case. TearDown uses it to choose between removing that one value and removing the
        // whole key.
        m_HadUserKey = KeyExists(HKEY_CURRENT_USER, kProduct, 0);
        ::SetEnvironmentVariableW(L"VekTessary_2020_CFG_L", nullptr);
    }
    void TearDown() override
    {
        // The test writes the product's machine key in the 64-bit view alone, so that is the one
        // view cleaned here.
        DeleteTree(HKEY_LOCAL_MACHINE, L"Software\\Vekto", L"Vek Tessary 2020", KEY_WOW64_64KEY);
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
            DeleteTree(HKEY_LOCAL_MACHINE, L"Software", L"Autodesk", view);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Autodesk");
        if (m_HadUserKey) {
            CRegKey k;
            if (::RegOpenKeyExW(HKEY_CURRENT_USER, kProduct, 0, KEY_SET_VALUE, k.Put()) == ERROR_SUCCESS)
                ::RegDeleteValueW(k.Get(), L"Config");
        } else {
            ::RegDeleteTreeW(HKEY_CURRENT_USER, kProduct);
        }
    }
    bool m_HadUserKey = false;
};

// The support engineer's machine: the product's key written in the 64-bit view, an AutoCAD product
// without LocaleID beside a good one, a profile whose support folder and menu file are not there, a
// relative Config value, and a copy of vekinfo without the CUIx module or the product's CUIx file.
TEST_F(VekinfoReport, NamesEachCauseInOneLine)
{
    test::TempDir dir;
    const std::wstring exe = dir.File(L"vekinfo.exe");
    ASSERT_TRUE(::CopyFileW(test::BuildFile(L"tools\\vekinfo.exe").c_str(), exe.c_str(), FALSE));
    const std::wstring acad = dir.File(L"AutoCAD 2020");
    ASSERT_TRUE(::CreateDirectoryW(acad.c_str(), nullptr));
    test::WriteBytes(acad + L"\\acad.exe", "");

    Put(HKEY_LOCAL_MACHINE, kProduct, L"InstallDir", dir.Path(), KEY_WOW64_64KEY);
    // The bad product gets a ProductName and nothing else. That one gap is reported twice: as no
    // LocaleID in the acad section and as no AcadLocation under installations.
    const std::wstring good = std::wstring(kRelease) + L"\\ACAD-3001:409", bad = std::wstring(kRelease) + L"\\ACAD-3002:407";
    Put(HKEY_LOCAL_MACHINE, good, L"ProductName", L"AutoCAD 2020 - English", KEY_WOW64_64KEY);
    Put(HKEY_LOCAL_MACHINE, good, L"LocaleID", L"409", KEY_WOW64_64KEY);
    Put(HKEY_LOCAL_MACHINE, good, L"Location", acad, KEY_WOW64_64KEY);
    Put(HKEY_LOCAL_MACHINE, good, L"AcadLocation", acad, KEY_WOW64_64KEY);
    Put(HKEY_LOCAL_MACHINE, bad, L"ProductName", L"AutoCAD 2020 - Deutsch", KEY_WOW64_64KEY);
    // Each value names the next subkey on the way down: CurProd leads to AutoCAD, its CurVer to
    // R23.1, and that key's CurVer to ACAD-3001:409. Below it, the default value of Profiles names
    // the profile Vek.
    Put(HKEY_CURRENT_USER, L"Software\\Autodesk", L"CurProd", L"AutoCAD", 0);
    Put(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD", L"CurVer", L"R23.1", 0);
    Put(HKEY_CURRENT_USER, kRelease, L"CurVer", L"ACAD-3001:409", 0);
    Put(HKEY_CURRENT_USER, good + L"\\Profiles", L"", L"Vek", 0);
    const std::wstring support = dir.File(L"Missing\\Support");
    // Two folders parted by a semicolon: index 0 exists, index 1 does not. The expected reason
    // therefore says path[1], and no reason may mention path[0].
    Put(HKEY_CURRENT_USER, good + L"\\Profiles\\Vek\\General", L"ACAD", acad + L";" + support, 0);
    Put(HKEY_CURRENT_USER, good + L"\\Profiles\\Vek\\General Configuration", L"MenuFile", dir.File(L"ACAD"), 0);
    Put(HKEY_CURRENT_USER, kProduct, L"Config", L"hello\\", 0);

    const auto r = test::RunProcess(exe, {L"report"});
    ASSERT_EQ(0u, r.exitCode) << r.err;
    EXPECT_EQ(L"", r.err);
    const auto lines = test::Lines(r.out);
    struct Cause {
        const wchar_t* section;
        std::wstring line;  // one missing[i] value
    };
    const std::wstring wrongView = test::Is64BitWindows()
                                       ? L"central: wrong view: found in the 64-bit view, read in the 32-bit view "
                                         L"(HKEY_LOCAL_MACHINE\\Software\\Vekto\\Vek Tessary 2020)"
                                       : L"";  // a 32-bit Windows has one view: the folder is found
    // The lines are compared whole, so a changed word in the report has to be changed here too.
    // The menu file is stored without an extension and reported with .cuix added; the support
    // folder is reported with a closing backslash.
    const Cause causes[] = {
        {L"folders", wrongView},
        {L"acad", bad + L": skipped: no LocaleID"},
        {L"support-path", L"path[1] " + support + L"\\: missing"},
        {L"config", L"main Config value \"hello\\\" (HKEY_CURRENT_USER\\Software\\Vekto\\Vek Tessary 2020): relative"},
        {L"installations", L"info[0] profile Vek menu " + dir.File(L"ACAD") + L".cuix: skipped: missing"},
        {L"installations", dir.File(L"_VekTessary_.cuix") + L": missing: installations 2020 1 ... gives 0: no product workspaces"},
        {L"installations", bad + L": skipped: no AcadLocation"},
        {L"installations", dir.File(L"menpack.dll") + L": missing: no CUIx file can be read"},
    };
    for (const Cause& c : causes) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.line));
        if (c.line.empty())
            continue;
        const auto missing = Values(Section(lines, c.section), L"missing");
        // Exactly one match is wanted: a cause left out gives 0 and a cause told twice gives 2.
        // Other reasons in the same section do no harm.
        EXPECT_EQ(1, std::count(missing.begin(), missing.end(), c.line)) << testing::PrintToString(missing);
    }
    // Where each section looked: the key and its view, the files beside the module.
    const auto looked = Values(Section(lines, L"folders"), L"looked");
    ASSERT_FALSE(looked.empty());
    EXPECT_EQ(L"central: HKEY_LOCAL_MACHINE\\Software\\Vekto\\Vek Tessary 2020 (32-bit view): InstallDir, default value",
              looked[0]);
    const auto files = Values(Section(lines, L"installations"), L"looked");
    EXPECT_NE(files.end(), std::find(files.begin(), files.end(), dir.File(L"menpack.dll")));
    // The good product is listed and the support path's folder that is there is not named.
    EXPECT_EQ(std::vector<std::wstring>{good}, Values(Section(lines, L"acad"), L"product"));
    for (const std::wstring& m : Values(Section(lines, L"support-path"), L"missing"))
        EXPECT_EQ(std::wstring::npos, m.find(L"path[0]")) << m;
    // Path variables are one line of counts unless asked for.
    const auto variables = Section(lines, L"path-variables");
    EXPECT_TRUE(Values(variables, L"name").empty());
    ASSERT_FALSE(variables.empty());
    EXPECT_EQ(0u, variables[0].find(L"counts=")) << variables[0];
    EXPECT_NE(std::wstring::npos, variables[0].find(L"report --all lists them")) << variables[0];
    const auto everything = test::Lines(test::RunProcess(exe, {L"report", L"--all"}).out);
    EXPECT_FALSE(Values(Section(everything, L"path-variables"), L"name").empty());
    // Names and paths are parallel lists joined by their index, so their counts must agree.
    EXPECT_EQ(Values(Section(everything, L"path-variables"), L"name").size(),
              Values(Section(everything, L"path-variables"), L"path").size());
    // A shortened option is refused and not taken for --all.
    EXPECT_EQ(2u, test::RunProcess(exe, {L"report", L"--al"}).exitCode);

    // JSON carries the same reasons and always the whole table.
    const auto json = test::RunProcess(exe, {L"--json", L"report"});
    ASSERT_EQ(0u, json.exitCode);
    std::string error;
    const auto v = test::JsonReader::Parse(json.out, &error);
    ASSERT_TRUE(v.has_value()) << error;
    for (const Cause& c : causes) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.line));
        if (c.line.empty())
            continue;
        // The parsed texts are compared with the same strings as the printed lines, so the
        // escaping JSON needs for backslashes and quotes has to be undone by the reader.
        std::vector<std::wstring> missing;
        for (const auto& item : (*v)[c.section][L"missing"].items)
            missing.push_back(item.text);
        EXPECT_EQ(1, std::count(missing.begin(), missing.end(), c.line));
    }
    EXPECT_FALSE((*v)[L"path-variables"][L"name"].items.empty());
    // Only the kind is checked: a section without a missing answer still carries the array, which
    // may be empty.
    EXPECT_EQ(test::JsonNode::Kind::Array, (*v)[L"edition"][L"missing"].kind);
}

}  // namespace
}  // namespace vek

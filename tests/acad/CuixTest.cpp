#include "acad/Cuix.h"

#include "platform/Handle.h"
#include "tests/support/FileHolder.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <thread>

namespace vek {
namespace {

using test::MakeZip;
using test::ZipPart;

const std::string kWorkspaces =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<WorkspaceRoot>"
    "<WorkspaceConfig><Name>Config Name</Name></WorkspaceConfig>"
    "<Workspace><Name>Vek Zeichnen</Name><WSRibbonRoot>"
    "<WSRibbonTabSourceReference MenuGroup=\"_VekTessary\" TabId=\"T1\"/>"
    "<WSRibbonTabSourceReference MenuGroup=\"ACAD\" TabId=\"Home\"/>"
    "<WSRibbonTabSourceReference MenuGroup=\"_vektessary\" TabId=\"T2\" Show=\"false\"/>"
    "</WSRibbonRoot></Workspace>"
    "<Workspace><Name>Zeichnen und Beschriftung</Name><WSRibbonRoot>"
    "<WSRibbonTabSourceReference MenuGroup=\"_VekTessary\"/>"
    "</WSRibbonRoot></Workspace>"
    "<Workspace><WSRibbonRoot/></Workspace>"
    "<Workspace><Name>vek zeichnen</Name></Workspace>"
    "</WorkspaceRoot>";

// Korean and Chinese names, no declaration.
const std::string kAsian =
    "<WorkspaceRoot><Workspace><Name>\xED\x95\x9C\xEA\xB5\xAD</Name></Workspace>"
    "<Workspace><Name>\xE4\xB8\xAD\xE6\x96\x87</Name></Workspace></WorkspaceRoot>";

const std::string kHeader =
    "<CustSection><Header><CommonConfiguration><CommonItems>"
    "<PartialMenuFile>C:\\Program Files (x86)\\Vekto\\b menu.cuix</PartialMenuFile>"
    "<PartialMenuFile>acetmain.cuix</PartialMenuFile>"
    "<PartialMenuFile>ACETMAIN.CUIX</PartialMenuFile>"
    "<Other>x</Other>"
    "</CommonItems></CommonConfiguration></Header></CustSection>";

class Cuix : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        m_Menpack.Reset(::LoadLibraryW(test::BuildFile(L"companions\\menpack\\menpack.dll").c_str()));
        ASSERT_TRUE(m_Menpack);
    }
    void TearDown() override { ::CoUninitialize(); }

    std::wstring Package(const std::wstring& name, const std::vector<ZipPart>& parts)
    {
        const std::wstring path = m_Dir.File(name);
        test::WriteBytes(path, MakeZip(parts));
        return path;
    }
    static int Opens() { return reinterpret_cast<int (*)()>(GetMenpackExports()[19])(); }

    test::TempDir m_Dir;
    CModule m_Menpack;
};

TEST_F(Cuix, WorkspaceNamesTabsAndPartialMenus)
{
    const std::wstring path = Package(L"ACAD.CUIX", {{"Header.cui", kHeader, false}, {"WorkspaceRoot.cui", kWorkspaces}});
    _CReadOnlyCuixFile file(path.c_str());
    ASSERT_NE(0, file.m_Handle);
    CStringArray names;
    EXPECT_EQ(1, GetWorkspaceNames(file, names));
    EXPECT_EQ((std::vector<std::wstring>{L"Vek Zeichnen", L"Zeichnen und Beschriftung"}), names.Items());

    CStringArray tabs;
    EXPECT_EQ(1, GetWorkspaceTabIds(file, tabs, nullptr));
    EXPECT_EQ((std::vector<std::wstring>{L"T1", L"T2"}), tabs.Items());
    EXPECT_EQ(1, GetWorkspaceTabIds(file, tabs, L"zeichnen und beschriftung"));
    EXPECT_EQ((std::vector<std::wstring>{L""}), tabs.Items());
    EXPECT_EQ(0, GetWorkspaceTabIds(file, tabs, L"No such"));

    CStringArray partials;
    EXPECT_EQ(1, GetPartialMenuFiles(file, partials));
    EXPECT_EQ((std::vector<std::wstring>{L"acetmain.cuix", L"C:\\Program Files (x86)\\Vekto\\b menu.cuix"}),
              partials.Items());

    const std::wstring asian = Package(L"asian.cuix", {{"WorkspaceRoot.cui", kAsian}});
    _CReadOnlyCuixFile other(asian.c_str());
    EXPECT_EQ(1, GetWorkspaceNames(other, names));
    // In the system's order Hangul comes before the ideographs.
    EXPECT_EQ((std::vector<std::wstring>{L"\ud55c\uad6d", L"\u4e2d\u6587"}), names.Items());
    EXPECT_EQ(0, GetPartialMenuFiles(other, partials)) << "no Header.cui in this package";
}

TEST_F(Cuix, TwoWorkspaceRootsYieldNothing)
{
    const std::wstring path =
        Package(L"two.cuix", {{"WorkspaceRoot.cui", "<X><WorkspaceRoot/><WorkspaceRoot><Workspace><Name>a</Name></Workspace>"
                                                   "</WorkspaceRoot></X>"}});
    _CReadOnlyCuixFile file(path.c_str());
    CStringArray names;
    EXPECT_EQ(0, GetWorkspaceNames(file, names));
}

TEST_F(Cuix, TheCacheOpensEachPathOnceAndKeepsFailures)
{
    const std::wstring path = Package(L"menu.cuix", {{"WorkspaceRoot.cui", kWorkspaces}});
    const int before = Opens();
    std::intptr_t handle = 0;
    {
        _CReadOnlyCuixFile a(path.c_str());
        _CReadOnlyCuixFile b(path.c_str());
        EXPECT_EQ(a.m_Handle, b.m_Handle);
        EXPECT_EQ(1, a.m_IsBorrowed);
        handle = a.m_Handle;
    }
    _CReadOnlyCuixFile c(path.c_str());
    EXPECT_EQ(handle, c.m_Handle) << "destroying borrowers closed the package";
    CStringArray names;
    EXPECT_EQ(1, GetWorkspaceNames(c, names));
    EXPECT_EQ(before + 1, Opens());

    const std::wstring missing = m_Dir.File(L"missing.cuix");
    _CReadOnlyCuixFile m1(missing.c_str());
    _CReadOnlyCuixFile m2(missing.c_str());
    EXPECT_EQ(0, m1.m_Handle);
    EXPECT_EQ(before + 2, Opens()) << "a failed open is not retried";
    // Another spelling of the path is another entry.
    std::wstring upper = path;
    for (wchar_t& ch : upper)
        ch = static_cast<wchar_t>(std::towupper(ch));
    _CReadOnlyCuixFile u(upper.c_str());
    EXPECT_EQ(before + 3, Opens());
    _CReadOnlyCuixFile none(nullptr);
    EXPECT_EQ(0, none.m_Handle);
}

TEST_F(Cuix, TwoThreadsOpeningOneNewPath)
{
    const std::wstring path = Package(L"shared.cuix", {{"WorkspaceRoot.cui", kWorkspaces}});
    const int before = Opens();
    std::intptr_t h1 = 0, h2 = 0;
    std::thread t1([&] { _CReadOnlyCuixFile f(path.c_str()); h1 = f.m_Handle; });
    std::thread t2([&] { _CReadOnlyCuixFile f(path.c_str()); h2 = f.m_Handle; });
    t1.join();
    t2.join();
    EXPECT_NE(0, h1);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(before + 1, Opens());
}

TEST_F(Cuix, DamagedAndHostilePackages)
{
    std::string good = MakeZip({{"WorkspaceRoot.cui", kWorkspaces}});
    std::string badCrc = MakeZip({{"WorkspaceRoot.cui", kWorkspaces, false}});
    badCrc[30 + 17 + 20] ^= 0x55;  // a byte of the stored data, after the header and the name
    std::string truncated = good.substr(0, good.size() / 2);
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;
    };
    const Case cases[] = {
        {"not a zip", "<WorkspaceRoot/>", false},
        {"truncated", truncated, false},
        {"empty", "", false},
        {"data that disagrees with its check sum", badCrc, true},
        {"a part named with ..", MakeZip({{"../WorkspaceRoot.cui", kWorkspaces}}), true},
        {"an absolute part name", MakeZip({{"/WorkspaceRoot.cui", kWorkspaces}}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = m_Dir.File(L"bad" + std::to_wstring(&c - cases) + L".cuix");
        test::WriteBytes(path, c.bytes);
        _CReadOnlyCuixFile file(path.c_str());
        EXPECT_EQ(c.opens, file.m_Handle != 0);
        CStringArray names;
        EXPECT_EQ(0, GetWorkspaceNames(file, names));
    }
}

TEST_F(Cuix, WorkspaceStatesAgainstTheProductsPartialMenu)
{
    // The own module's folder holds the product's partial menu with three tabs.
    ::CopyFileW(test::BuildFile(L"companions\\setrix\\setrix.dll").c_str(), m_Dir.File(L"own.dll").c_str(), FALSE);
    CModule own(::LoadLibraryW(m_Dir.File(L"own.dll").c_str()));
    ASSERT_TRUE(own);
    SetOwnModule(own.Get());
    const std::string product =
        "<WorkspaceRoot><Workspace><Name>Vek Produkt</Name><WSRibbonRoot>"
        "<R MenuGroup=\"_VekTessary\" TabId=\"A\"/><R MenuGroup=\"_VekTessary\" TabId=\"B\"/>"
        "<R MenuGroup=\"_VekTessary\" TabId=\"C\"/></WSRibbonRoot></Workspace></WorkspaceRoot>";
    Package(L"_VekTessary.cuix", {{"WorkspaceRoot.cui", product}});
    CStringArray tabs;
    EXPECT_EQ(1, GetProductTabIds(tabs));
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"B", L"C"}), tabs.Items());

    const std::string user =
        "<WorkspaceRoot>"
        "<Workspace><Name>Two</Name><WSRibbonRoot><R MenuGroup=\"_VekTessary\" TabId=\"A\"/>"
        "<R MenuGroup=\"_VekTessary\" TabId=\"B\"/></WSRibbonRoot></Workspace>"
        "<Workspace><Name>All</Name><WSRibbonRoot><R MenuGroup=\"_VekTessary\" TabId=\"A\"/>"
        "<R MenuGroup=\"_VekTessary\" TabId=\"B\"/><R MenuGroup=\"_VekTessary\" TabId=\"C\"/></WSRibbonRoot></Workspace>"
        "<Workspace><Name>None</Name><WSRibbonRoot/></Workspace>"
        "</WorkspaceRoot>";
    const std::wstring path = Package(L"user.cuix", {{"WorkspaceRoot.cui", user}});
    _CReadOnlyCuixFile file(path.c_str());
    CWorkSpaces ws;
    EXPECT_EQ(1, ws.FillFromCuix(file));
    ASSERT_EQ(3, ws.GetSize());
    int index = -2;
    CWorkSpace* w = nullptr;
    EXPECT_EQ(1, ws.Find(L"ALL", index, w));
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(1, w->m_State);
    EXPECT_EQ(1, ws.Find(L"two", index, w));
    EXPECT_EQ(0, w->m_State);
    EXPECT_EQ(1, ws.Find(L"None", index, w));
    EXPECT_EQ(0, w->m_State);
    EXPECT_EQ(0, ws.Find(L"", index, w));
    EXPECT_EQ(-1, index);
    EXPECT_EQ(nullptr, w);
    EXPECT_EQ(0, ws.Find(L"Zzz", index, w));
    EXPECT_EQ(3, index);
    EXPECT_STREQ("CAutoCADInfoBase", ws[0].GetRuntimeClass()->m_BaseClass->m_ClassName);
    SetOwnModule(nullptr);
}

TEST_F(Cuix, OwnershipMovesOnAssignment)
{
    _CCuixFile owner(L"x.cuix");
    owner.m_Handle = 0;  // nothing to close here
    _CCuixFile target;
    owner.m_IsBorrowed = 0;
    target = owner;
    EXPECT_EQ(1, owner.m_IsBorrowed);
    EXPECT_EQ(0, target.m_IsBorrowed);
    EXPECT_EQ(L"x.cuix", target.m_Path);
}

}  // namespace
}  // namespace vek

/*
 * Tests how a configuration path becomes a drawing name, how a changed CCfgReader hands its text
 * to a loaded product module, and how CFullCfg destroys its parts. The drawing tests load
 * companion DLLs, change a store that has saving to the drawing switched on, and compare the log
 * named by VEK_DRAWING_LOG with the file. A store also saves when it is destroyed, so several
 * tests keep it in a block and look at the results after the block ends.
 */
#include "config/CfgReader.h"
#include "config/FullCfg.h"

#include "platform/Handle.h"
#include "tests/config/CfgTestSupport.h"
#include "tests/support/FileHolder.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

TEST(DrawingName, FileNameWithoutConfigurationExtensionInUpperCase)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
    };
    // The rows expect .cfg, .ini, .TXT, .Dat and .def to be dropped while .xml stays. Just the
    // last extension counts, so plot.styles.ini gives PLOT.STYLES. A path ending in a backslash,
    // an empty one and null give an empty name.
    const Case cases[] = {
        {L"C:\\Cfg\\Layers.cfg", L"LAYERS"}, {L"C:\\Cfg\\plot.styles.ini", L"PLOT.STYLES"},
        {L"C:\\Cfg\\data.xml", L"DATA.XML"}, {L"Settings", L"SETTINGS"},
        {L"C:\\a\\b.TXT", L"B"},             {L"C:\\a\\x.Dat", L"X"},
        {L"C:\\a\\y.def", L"Y"},             {L"C:\\a\\\u00e4.ini", L"\u00c4"},
        {L"C:\\a\\", L""},                   {L"", L""},
        {nullptr, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : L"(null)");
        EXPECT_EQ(c.name, CCfgReader::MakeDrawingConfigName(c.path));
    }
}

// The drawing export is looked for once per process, at the first drawing save: each test here
// needs a process of its own, and says so when the binary is run whole.
bool g_DrawingLookedFor = false;

class Drawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (g_DrawingLookedFor)
            GTEST_SKIP() << "needs a fresh process: the drawing export was looked for by an earlier test";
        g_DrawingLookedFor = true;
        m_Log = m_Dir.File(L"drawing.log");
        ::SetEnvironmentVariableW(L"VEK_DRAWING_LOG", m_Log.c_str());
        m_Cfg = m_Dir.File(L"Layers.cfg");
        test::WriteBytes(m_Cfg, "[A]\r\nx=1\r\n; comment\r\n[B]\r\ny=2\r\n");
    }
    // Takes the log's bytes as raw wide characters; a log without bytes gives an empty string,
    // which stands for no hand-over.
    std::wstring Logged() const
    {
        const std::string bytes = test::ReadBytes(m_Log);
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    }
    // The caller keeps the result in a local, because the module has to be loaded when the store
    // looks for the export.
    static CModule Load(const wchar_t* name)
    {
        return CModule(::LoadLibraryW(test::BuildFile(std::wstring(L"companions\\product\\") + name).c_str()));
    }
    test::TempDir m_Dir;
    std::wstring m_Log, m_Cfg;
};

TEST_F(Drawing, AChangedStoreHandsItsTextUpToTheFirstComment)
{
    // Both modules are loaded, and the log below names VekTessary: the product module is preferred
    // to the API module.
    CModule product = Load(L"VekTessary.dll");
    CModule api = Load(L"VekApi.dll");
    ASSERT_TRUE(product);
    {
        CCfgReader unchanged(m_Cfg.c_str(), 0);
        EXPECT_EQ(0, unchanged.SetSaveToDrawing(1));
        EXPECT_EQ(1, unchanged.Save());
    }
    EXPECT_EQ(L"", Logged()) << "an unchanged store was handed over";
    {
        CCfgReader store(m_Cfg.c_str(), 0);
        store.SetSaveToDrawing(1);
        store.SetValue(L"A", L"x", L"2");
    }
    // The text handed over stops before "; comment", so [B] is missing from it, and a lone line
    // feed ends the record. The file still gets every line.
    EXPECT_EQ(L"VekTessary|LAYERS|[A]\r\nx=2\r\n\n", Logged());
    EXPECT_EQ("[A]\r\nx=2\r\n; comment\r\n[B]\r\ny=2\r\n", test::ReadBytes(m_Cfg));
}

TEST_F(Drawing, TheApiModuleWhenTheProductModuleIsNotLoaded)
{
    CModule api = Load(L"VekApi.dll");
    ASSERT_TRUE(api);
    CCfgReader store(m_Cfg.c_str(), 0);
    store.SetSaveToDrawing(1);
    // This change lies behind the comment, so the text handed over still reads x=1: any change to
    // the store sets off the hand-over, even one outside that text.
    store.SetValue(L"B", L"y", L"3");
    EXPECT_EQ(1, store.Save());
    EXPECT_EQ(L"VekApi|LAYERS|[A]\r\nx=1\r\n\n", Logged());
}

TEST_F(Drawing, WithoutAProductModuleOnlyTheFileIsWritten)
{
    {
        CCfgReader store(m_Cfg.c_str(), 0);
        store.SetSaveToDrawing(1);
        store.SetValue(L"A", L"x", L"5");
        // The lookup finds no module, so the result is 0. The change is still pending, and leaving
        // the block writes it to the file.
        EXPECT_EQ(0, store.WriteToDrawing());
    }
    EXPECT_EQ("[A]\r\nx=5\r\n; comment\r\n[B]\r\ny=2\r\n", test::ReadBytes(m_Cfg));
    EXPECT_EQ(L"", Logged());
    // Found missing once, it stays missing for the process.
    CModule product = Load(L"VekTessary.dll");
    CCfgReader store(m_Cfg.c_str(), 0);
    store.SetSaveToDrawing(1);
    EXPECT_EQ(0, store.WriteToDrawing());
}

// The module found stays loaded for the remembered address, also when its loader frees it.
TEST_F(Drawing, TheExportOutlivesItsLoader)
{
    CModule product = Load(L"VekTessary.dll");
    ASSERT_TRUE(product);
    {
        CCfgReader store(m_Cfg.c_str(), 0);
        store.SetSaveToDrawing(1);
        store.SetValue(L"A", L"x", L"2");
    }
    product.Reset();
    // GetModuleHandleW takes no reference, so this check does not itself keep the module loaded.
    ASSERT_NE(nullptr, ::GetModuleHandleW(L"VekTessary.dll")) << "the remembered export's module was unloaded";
    {
        CCfgReader store(m_Cfg.c_str(), 0);
        store.SetSaveToDrawing(1);
        store.SetValue(L"A", L"x", L"3");
    }
    EXPECT_EQ(L"VekTessary|LAYERS|[A]\r\nx=2\r\n\nVekTessary|LAYERS|[A]\r\nx=3\r\n\n", Logged());
}

TEST(FullCfg, ContainerDestroysItsParts)
{
    // Static because a local class cannot use automatic variables of the function around it; the
    // reset below lets the test run again in the same process.
    static int destroyed = 0;
    struct Part : CObject {
        ~Part() override { ++destroyed; }
    };
    destroyed = 0;
    {
        CFullCfg configs[3];
        for (auto& c : configs) {
            EXPECT_EQ(0, c.IsInit());
            EXPECT_EQ(L"", c.Get_m_cfgFile());
            c.Parts().Add(std::make_unique<Part>());
        }
        configs[1].Parts().Add(std::make_unique<Part>());
        configs[1].Get_m_cfgFile() = L"C:\\x.cfg";
        configs[1].IsInit() = 1;
        EXPECT_STREQ("CFullCfg", configs[0].GetRuntimeClass()->m_ClassName);
    }
    // Three containers with one part each and a second part in configs[1] make 3 + 1 = 4.
    EXPECT_EQ(4, destroyed);
}

}  // namespace
}  // namespace vek

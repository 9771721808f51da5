// vekinfo as an administrator and the tests call it: a fresh process per question.
#include "platform/Handle.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

class Vekinfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Sub = L"Software\\VekTests\\vekinfo_" + std::to_wstring(::GetCurrentProcessId());
        m_Path = L"HKEY_CURRENT_USER\\" + m_Sub;
        Put(L"", L"Name", L"Wert \u00e4\u00df");
        Put(L"", L"Other", L"2");
        Put(L"\\Sub", L"k", L"v");
        Put(L"\\Sub\\Deeper", L"x", L"1");
    }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, m_Sub.c_str()); }

    void Put(const std::wstring& rel, const wchar_t* name, const std::wstring& value)
    {
        CRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, (m_Sub + rel).c_str(), 0, nullptr, 0,
                                                   KEY_ALL_ACCESS, nullptr, key.Put(), nullptr));
        ::RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * 2));
    }

    static test::ProcessResult Run(const std::vector<std::wstring>& args)
    {
        return test::RunProcess(test::BuildFile(L"tools\\vekinfo.exe"), args);
    }

    std::wstring m_Sub;
    std::wstring m_Path;
};

TEST_F(Vekinfo, CfgDumpPrintsMembersThenLines)
{
    const auto r = Run({L"cfg-dump", m_Path, L"0"});
    ASSERT_EQ(0u, r.exitCode) << r.err;
    const auto lines = test::Lines(r.out);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(L"m_IsInit=1", lines[0]);
    EXPECT_EQ(L"m_IsRegistry=1", lines[1]);
    EXPECT_EQ(L"m_FileType=1", lines[2]);
    EXPECT_EQ(L"m_HasChanged=0", lines[3]);
    EXPECT_EQ(L"m_Data[0]=[\\]", lines.at(4));
    // Values in the registry's order, then the subkeys depth first.
    const std::vector<std::wstring> rest(lines.begin() + 5, lines.end());
    EXPECT_NE(rest.end(), std::find(rest.begin(), rest.end(), L"m_Data[1]=Name=Wert \u00e4\u00df"));
    EXPECT_EQ(L"m_Data[4]=[Sub]", rest.at(3));
    EXPECT_EQ(L"m_Data[7]=[Sub\\Deeper]", rest.at(6));
}

TEST_F(Vekinfo, CfgGetSectionAndSections)
{
    struct Case {
        std::vector<std::wstring> args;
        std::vector<std::wstring> lines;
    };
    const Case cases[] = {
        {{L"cfg-get", m_Path, L"0", L"\\", L"name"}, {L"result=1", L"value=Wert \u00e4\u00df"}},
        {{L"cfg-get", m_Path, L"0", L"sub", L"missing", L"dflt"}, {L"result=1", L"value=dflt"}},
        {{L"cfg-get", m_Path, L"0", L"nosuch", L"k"}, {L"result=0", L"value="}},
        {{L"cfg-get", m_Path, L"0x101", L"Sub\\Deeper", L"x"}, {L"result=1", L"value=1"}},
        {{L"cfg-section", m_Path, L"0", L"Sub"}, {L"result=1", L"key[0]=k", L"value[0]=v"}},
        {{L"cfg-section", m_Path, L"0", L"Nosuch", L"0"}, {L"result=0"}},
        {{L"cfg-sections", m_Path, L"0"}, {L"name[0]=\\", L"name[1]=Sub", L"name[2]=Sub\\Deeper"}},
        {{L"cfg-sections", L"HKEY_CURRENT_USER\\Software\\VekTests\\missing", L"0"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.args[0] << " " << c.args[3 % c.args.size()]);
        const auto r = Run(c.args);
        EXPECT_EQ(0u, r.exitCode) << r.err;
        auto lines = test::Lines(r.out);
        EXPECT_EQ(c.lines, lines);
    }
}

TEST_F(Vekinfo, WrongArgumentsGiveUsageAndExitCode2)
{
    const std::vector<std::vector<std::wstring>> cases = {
        {},
        {L"no-such-command"},
        {L"cfg-dump", m_Path},
        {L"cfg-dump", m_Path, L"x"},
        {L"cfg-dump", m_Path, L"0", L"extra"},
        {L"cfg-get", m_Path, L"0", L"S"},
        {L"cfg-section", m_Path, L"0", L"S", L"notanumber"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::Message() << args.size() << " arguments");
        const auto r = Run(args);
        EXPECT_EQ(2u, r.exitCode);
        EXPECT_EQ(0u, r.err.find(L"usage: vekinfo")) << r.err;
        EXPECT_EQ(L"", r.out);
    }
}

}  // namespace
}  // namespace vek

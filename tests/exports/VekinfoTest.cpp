// vekinfo as an administrator and the tests call it: a fresh process per question.
#include "tests/support/FileHolder.h"
#include "tests/support/Process.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/TempDir.h"
#include "vek/Revision.h"

using namespace std::string_literals;

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

namespace vek {
namespace {

// Each test starts vekinfo as a process of its own and compares its output lines, exit code and
// error text with what is expected. Nothing is kept in memory between two runs: what one call
// leaves for the next lies in the registry, in files of a temporary folder or in environment
// variables. Tables of cases are therefore run in order, and some rows read what an earlier row
// wrote. The first fixture works on a registry key of its own, the second on files; the remaining
// tests ask about folders, path variables and menu packages without a fixture.
class Vekinfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the key's name keeps two test programs running at the same time from
        // sharing a key, and lets TearDown remove the whole tree without touching another run's.
        m_Sub = L"Software\\VekTests\\vekinfo_" + std::to_wstring(::GetCurrentProcessId());
        // The same key in two spellings: m_Sub goes to registry calls that take the root as a
        // handle, m_Path with the root's name goes on vekinfo's command line.
        m_Path = L"HKEY_CURRENT_USER\\" + m_Sub;
        Put(L"", L"Name", L"Wert \u00e4\u00df");
        Put(L"", L"Other", L"2");
        Put(L"\\Sub", L"k", L"v");
        Put(L"\\Sub\\Deeper", L"x", L"1");
    }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, m_Sub.c_str()); }

    // The relative part is appended as it stands, so it is either empty for the fixture's own key
    // or starts with a backslash.
    void Put(const std::wstring& rel, const wchar_t* name, const std::wstring& value)
    {
        test::RegistryTest::PutString(HKEY_CURRENT_USER, m_Sub + rel, name, value, REG_SZ, RegView::Process);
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
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(L"m_IsInit=1", lines[0]);
    EXPECT_EQ(L"exists=1", lines[1]);
    EXPECT_EQ(L"m_IsRegistry=1", lines[2]);
    EXPECT_EQ(L"m_FileType=1", lines[3]);
    EXPECT_EQ(L"m_HasChanged=0", lines[4]);
    // The size check above lets five lines pass, and .at(5) throws on such a list. That ends the
    // test before begin() + 6 is formed below, which would point past the end.
    EXPECT_EQ(L"m_Data[0]=[\\]", lines.at(5));
    // Values in the registry's order, then the subkeys depth first.
    const std::vector<std::wstring> rest(lines.begin() + 6, lines.end());
    EXPECT_NE(rest.end(), std::find(rest.begin(), rest.end(), L"m_Data[1]=Name=Wert \u00e4\u00df"));
    // The list rest starts with m_Data[1], so its index is one lower than the number printed.
    // Section [\] is 0, its two values are 1 and 2, and 3 is left for the line between sections,
    // which puts [Sub] at 4. In the same way [Sub\Deeper] comes at 7.
    EXPECT_EQ(L"m_Data[4]=[Sub]", rest.at(3));
    EXPECT_EQ(L"m_Data[7]=[Sub\\Deeper]", rest.at(6));
}

TEST_F(Vekinfo, CfgGetSectionAndSections)
{
    struct Case {
        std::vector<std::wstring> args;
        std::vector<std::wstring> lines;
    };
    // Sections and keys are found whatever their case: name finds Name and sub finds Sub. A
    // missing key in a section that exists still gives result=1 with the default, while a missing
    // section gives result=0. The type may be written in hex, 0x101 being 257.
    const Case cases[] = {
        {{L"cfg-get", m_Path, L"0", L"\\", L"name"}, {L"result=1", L"value=Wert \u00e4\u00df", L"exists=1"}},
        {{L"cfg-get", m_Path, L"0", L"sub", L"missing", L"dflt"}, {L"result=1", L"value=dflt", L"exists=1"}},
        {{L"cfg-get", m_Path, L"0", L"nosuch", L"k"}, {L"result=0", L"value=", L"exists=1"}},
        {{L"cfg-get", m_Path, L"0x101", L"Sub\\Deeper", L"x"}, {L"result=1", L"value=1", L"exists=1"}},
        {{L"cfg-section", m_Path, L"0", L"Sub"}, {L"result=1", L"key[0]=k", L"value[0]=v", L"exists=1"}},
        {{L"cfg-section", m_Path, L"0", L"Nosuch", L"0"}, {L"result=0", L"exists=1"}},
        {{L"cfg-sections", m_Path, L"0"}, {L"name[0]=\\", L"name[1]=Sub", L"name[2]=Sub\\Deeper", L"exists=1"}},
        // A mistyped key or file looks like an empty store but for exists=0.
        {{L"cfg-sections", L"HKEY_CURRENT_USER\\Software\\VekTests\\missing", L"0"}, {L"exists=0"}},
        {{L"cfg-get", m_Path + L"typo", L"0", L"\\", L"name"}, {L"result=0", L"value=", L"exists=0"}},
        {{L"cfg-get", L"C:\\VekTests\\typo.ini", L"0", L"S", L"k"}, {L"result=0", L"value=", L"exists=0"}},
        // The store reads the view its type names: the key is in the shared user part, in every view.
        {{L"cfg-get", m_Path, L"513", L"\\", L"Other"}, {L"result=1", L"value=2", L"exists=1"}},
    };
    for (const auto& c : cases) {
        // The remainder keeps the index inside short calls: with three arguments 3 % 3 is 0 and
        // the command is shown again, with four or more it is args[3].
        SCOPED_TRACE(testing::Message() << c.args[0] << " " << c.args[3 % c.args.size()]);
        const auto r = Run(c.args);
        EXPECT_EQ(0u, r.exitCode) << r.err;
        auto lines = test::Lines(r.out);
        EXPECT_EQ(c.lines, lines);
    }
}

TEST_F(Vekinfo, WrongArgumentsGiveUsageAndExitCode2)
{
    // The cfg rows have one argument too few, one too many, or a word where a number belongs. For
    // releases with a count of 36, the flags 0 and 37 lie just outside the range on either side.
    const std::vector<std::vector<std::wstring>> cases = {
        {L"cfg-dump", m_Path},
        {L"cfg-dump", m_Path, L"x"},
        {L"cfg-dump", m_Path, L"0", L"extra"},
        {L"cfg-get", m_Path, L"0", L"S"},
        {L"cfg-section", m_Path, L"0", L"S", L"notanumber"},
        // Release detection: a count it has no form for, and flags outside the count.
        {L"releases", L"100", L"100=1"},
        {L"releases", L"100000000", L"100000000=1"},
        {L"releases", L"-5", L"1=1"},
        {L"releases", L"50"},
        {L"releases", L"36", L"37=1"},
        {L"releases", L"36", L"0=1"},
        {L"releases", L"36", L"37"},
        {L"releases", L"48", L"49", L"1=1"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(args));
        const auto r = Run(args);
        EXPECT_EQ(2u, r.exitCode);
        // The usage line, after the line that names the wrong argument where one is.
        const std::size_t usage = r.err.find(L"usage: vekinfo " + args[0] + L" ");
        // Two forms pass: the usage at the very start, or first a line that begins with the
        // program and command name and then the usage. An error text without any usage fails.
        EXPECT_TRUE(usage == 0 || (usage != std::wstring::npos && r.err.rfind(L"vekinfo " + args[0] + L": ", 0) == 0))
            << r.err;
        EXPECT_EQ(L"", r.out);
    }
}

// No argument gives the list of usages; an unknown word is named; -h, --help and --version are
// answers, on standard output with exit code 0.
TEST(VekinfoCall, NoArgumentUnknownCommandHelpAndVersion)
{
    const auto run = [](const std::vector<std::wstring>& args) {
        return test::RunProcess(test::BuildFile(L"tools\\vekinfo.exe"), args);
    };
    auto r = run({});
    EXPECT_EQ(2u, r.exitCode);
    EXPECT_EQ(L"", r.out);
    // Position 0 means the error text starts this way; the rest of the list after cfg-dump is left
    // open, so new commands do not break the check.
    EXPECT_EQ(0u, r.err.find(L"usage: vekinfo [--json] <command> <arguments>\n  cfg-dump ")) << r.err;

    // Misspelt options are treated like unknown commands. The whole error text is compared, so the
    // list of usages must not follow it.
    for (const wchar_t* word : {L"frobnicate", L"--jsn", L"-v", L"acad-dirs-"}) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(word)));
        r = run({word, L"x"});
        EXPECT_EQ(2u, r.exitCode);
        EXPECT_EQ(L"", r.out);
        EXPECT_EQ(L"vekinfo: unknown command \"" + std::wstring(word) + L"\"; vekinfo help lists the commands.\n", r.err);
    }

    // The output of the help command is the reference: -h and --help must print the same text,
    // character for character.
    const auto help = run({L"help"});
    ASSERT_EQ(0u, help.exitCode);
    for (const wchar_t* option : {L"-h", L"--help"}) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(option)));
        r = run({option});
        EXPECT_EQ(0u, r.exitCode);
        EXPECT_EQ(L"", r.err);
        EXPECT_EQ(help.out, r.out);
        // With a command after it, the option answers with the usage of that command instead of
        // the list.
        r = run({option, L"cfg-get"});
        EXPECT_EQ(0u, r.exitCode);
        EXPECT_EQ(0u, r.out.find(L"usage: vekinfo cfg-get ")) << r.out;
    }
    // The --central note comes once, not once per store command.
    std::size_t notes = 0;
    // Stepping one position past each hit is what ends the loop; without ++at, find would return
    // the same hit again and again. When nothing is found the condition stops the loop before the
    // step is taken.
    for (std::size_t at = 0; (at = help.out.find(L"give the store a central chain", at)) != std::wstring::npos; ++at)
        ++notes;
    EXPECT_EQ(0u, notes) << "the list gives usages and summaries; the note is in each command's help";

    r = run({L"--version"});
    EXPECT_EQ(0u, r.exitCode);
    EXPECT_EQ(L"", r.err);
    // As the DLL's version string: the version and the source revision it was built from.
    EXPECT_EQ(L"vekinfo " L"" VEK_VERSION_WITH_REVISION L"\n", r.out);
    // The whole output has to match: three numbers parted by dots, then in parentheses at least
    // seven hex digits or the word unknown. This catches a malformed version macro, which the
    // comparison above would accept on both sides.
    const std::wregex version(L"vekinfo [0-9]+\\.[0-9]+\\.[0-9]+ \\(([0-9a-f]{7,}|unknown)\\)\n");
    EXPECT_TRUE(std::regex_match(r.out, version)) << testing::PrintToString(r.out);
    EXPECT_EQ(2u, run({L"--version", L"extra"}).exitCode);
}

// Each number must fit the library's int and a registry type must be one the store knows; a wrong
// one exits with 2 naming it, and nothing is written.
TEST_F(Vekinfo, NumbersAndRegistryTypesAreCheckedAtTheirLimits)
{
    test::TempDir dir;
    const std::wstring file = dir.File(L"n.ini");
    test::WriteBytes(file, "[S]\r\nk=v\r\n");
    struct Case {
        std::vector<std::wstring> args;
        const wchar_t* named;  // the argument the error names; null: the call is right
    };
    // The accepted range ends at 2147483647 and -2147483648, and the first number beyond each end
    // is refused. Larger values must not be cut to 32 bits: 4294967295 would turn into -1 and
    // 4294967296 into 0. Hex follows the same limit, so 0x7fffffff is taken and 0x80000000 is not.
    // The last rows only read, which leaves the file untouched for the byte comparison at the end.
    const Case cases[] = {
        {{L"cfg-setint", file, L"0", L"S", L"n", L"4294967295", L"0"}, L"<number>"},
        {{L"cfg-setint", file, L"0", L"S", L"n", L"2147483648", L"0"}, L"<number>"},
        {{L"cfg-setint", file, L"0", L"S", L"n", L"-2147483649", L"0"}, L"<number>"},
        {{L"cfg-setint", file, L"0", L"S", L"n", L"0x80000000", L"0"}, L"<number>"},
        {{L"cfg-setint", file, L"0", L"S", L"n", L"12abc", L"0"}, L"<number>"},
        {{L"cfg-setint", file, L"0", L"S", L"n", L"1", L"4294967296"}, L"<flag mode>"},
        {{L"cfg-getint", file, L"0", L"S", L"n", L"", L"0"}, L"<default>"},
        {{L"cfg-section", file, L"0", L"S", L"2147483648"}, L"<central flag>"},
        {{L"central-app-dir", L"99999999999"}, L"<year>"},
        {{L"acad-key", L"--year", L"-2147483649"}, L"<year>"},
        {{L"installations", L"2020", L"0", L"4294967295"}, L"<without-CUIx flag>"},
        {{L"acr-releases", L"8"}, L"<flag count 2..7>"},
        {{L"acr-releases", L"7", L"8"}, L"<flag of interest 1..7>"},
        {{L"releases", L"36", L"1=4294967295"}, L"<value> of <flag>=<value>"},
        {{L"cfg-getint", file, L"0", L"S", L"n", L"2147483647", L"0"}, nullptr},
        {{L"cfg-getint", file, L"0", L"S", L"n", L"-2147483648", L"-2147483648"}, nullptr},
        {{L"cfg-getint", file, L"0", L"S", L"n", L"0x7fffffff", L"0"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.args));
        const auto r = Run(c.args);
        // A right call must leave the error text empty as well; a warning printed beside exit code
        // 0 would fail here.
        if (c.named == nullptr) {
            EXPECT_EQ(0u, r.exitCode) << r.err;
            EXPECT_EQ(L"", r.err);
            continue;
        }
        EXPECT_EQ(2u, r.exitCode);
        EXPECT_EQ(L"", r.out);
        // For releases the value itself is checked too, and it is the part after the equals sign:
        // 1=4294967295 is reported as 4294967295. For the other commands the text is checked up to
        // the opening quote.
        EXPECT_EQ(0u, r.err.find(L"vekinfo " + c.args[0] + L": " + c.named + L" is \"" +
                                 (c.args[0] == L"releases" ? std::wstring(L"4294967295") : std::wstring())))
            << r.err;
        EXPECT_NE(std::wstring::npos, r.err.find(L"\nusage: vekinfo " + c.args[0])) << r.err;
    }
    // Registry types: the six the store knows, and their neighbours and typos.
    for (const wchar_t* type : {L"0", L"1", L"256", L"257", L"512", L"513", L"0x101"}) {
        SCOPED_TRACE(testing::Message() << "type " << testing::PrintToString(std::wstring(type)));
        const auto r = Run({L"cfg-get", m_Path, type, L"\\", L"Other"});
        EXPECT_EQ(0u, r.exitCode) << r.err;
        EXPECT_EQ(L"result=1", test::Lines(r.out).at(0));
    }
    for (const wchar_t* type : {L"2", L"7", L"51", L"255", L"258", L"511", L"514", L"768", L"-1", L"4294967295", L"x"}) {
        SCOPED_TRACE(testing::Message() << "type " << testing::PrintToString(std::wstring(type)));
        // The bad type is tried once as the store's own and once as that of a central store. In
        // the second call the store's own type is a correct 0, so the error can only be about the
        // central one and has to name it so.
        for (const auto& args : {std::vector<std::wstring>{L"cfg-get", m_Path, type, L"\\", L"Other"},
                                 std::vector<std::wstring>{L"cfg-get", L"--central", m_Path, type, m_Path, L"0", L"S", L"k"}}) {
            const auto r = Run(args);
            EXPECT_EQ(2u, r.exitCode);
            EXPECT_EQ(L"", r.out);
            const std::wstring named = args[1] == L"--central" ? L"--central <regtype>" : L"<regtype>";
            EXPECT_EQ(0u, r.err.find(L"vekinfo cfg-get: " + named + L" is \"" + type + L"\"; it must be 0 or 1")) << r.err;
        }
    }
    // Byte for byte the text written at the start: the refused cfg-setint calls stopped before
    // they changed the file.
    EXPECT_EQ("[S]\r\nk=v\r\n", test::ReadBytes(file));
}

// A value that holds a line end, a tab or a lone surrogate stays on its line, escaped; one without
// them is printed as it is, backslashes and all.
TEST_F(Vekinfo, ValuesWithControlCharactersStayOnTheirLine)
{
    struct Case {
        std::wstring value;
        std::wstring line;
    };
    // Once one character needs escaping, the backslashes of that value are doubled too: C:\new
    // followed by a line end and x comes out as C:\\new\r\nx. Without such a character they stay
    // single, as in the last row. A surrogate is escaped when its partner is missing; a full pair
    // is printed as it is.
    const Case cases[] = {
        {L"a\nb", L"value=a\\nb"},
        {L"C:\\new\r\nx", L"value=C:\\\\new\\r\\nx"},
        {L"tab\there\\", L"value=tab\\there\\\\"},
        {L"a\x01z\x7f", L"value=a\\u0001z\\u007f"},
        {L"lone\xdc80", L"value=lone\\udc80"},
        {L"\xd800x", L"value=\\ud800x"},
        {L"pair \xd83d\xde00", L"value=pair \xd83d\xde00"},
        {L"C:\\new\\temp\\u1234", L"value=C:\\new\\temp\\u1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.value));
        // Every case overwrites the same value, so the read after it sees the text of its own row.
        Put(L"", L"Text", c.value);
        const auto r = Run({L"cfg-get", m_Path, L"0", L"\\", L"Text"});
        EXPECT_EQ(0u, r.exitCode) << r.err;
        EXPECT_EQ((std::vector<std::wstring>{L"result=1", c.line, L"exists=1"}), test::Lines(r.out));
    }
}

}  // namespace
}  // namespace vek

namespace vek {
namespace {

class VekinfoFiles : public ::testing::Test {
protected:
    static test::ProcessResult Run(const std::vector<std::wstring>& args)
    {
        return test::RunProcess(test::BuildFile(L"tools\\vekinfo.exe"), args);
    }
    // GoogleTest builds a new fixture object for each test, so each test has a folder of its own
    // and can reuse file names such as held.ini.
    test::TempDir m_Dir;
};

TEST_F(VekinfoFiles, SetWritesTheFileAndGetReadsItBack)
{
    const std::wstring user = m_Dir.File(L"user.ini");
    // UTF-16 text, low byte first, with its byte order mark. The s suffix takes the length from
    // the literal; as a plain C string the text would end at the first zero byte.
    test::WriteBytes(user, "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0o\0l\0d\0\r\0\n\0"s);
    // Three groups of section, key and value, each answered by its own result line. The third
    // repeats the first, and setting a value that is already there still counts as result=1. One
    // save follows for all of them.
    auto r = Run({L"cfg-set", user, L"0", L"S", L"k", L"new", L"T", L"flag", L"True", L"S", L"k", L"new"});
    ASSERT_EQ(0u, r.exitCode) << r.err;
    EXPECT_EQ((std::vector<std::wstring>{L"result[0]=1", L"result[1]=1", L"result[2]=1", L"m_HasChanged=1",
                                         L"exists=1", L"saved=1"}),
              test::Lines(r.out));
    // Written in the file's own encoding, mark included.
    EXPECT_EQ("\xFF\xFE"s, test::ReadBytes(user).substr(0, 2));

    r = Run({L"cfg-dump", user, L"0"});
    EXPECT_EQ((std::vector<std::wstring>{L"m_IsInit=1", L"exists=1", L"m_IsRegistry=0", L"m_FileType=2", L"m_HasChanged=0",
                                         L"m_Data[0]=[S]", L"m_Data[1]=k=new", L"m_Data[2]=", L"m_Data[3]=[T]",
                                         L"m_Data[4]=flag=True", L"m_Data[5]="}),
              test::Lines(r.out));

    struct Case {
        std::vector<std::wstring> args;
        std::vector<std::wstring> lines;
    };
    // The order of the rows matters, as each cfg-get reads what the cfg-setint before it saved.
    // The last argument of the int commands is the flag mode: with 1, True is read as 1, and 0 is
    // written as False. A missing key gives the default 5, but a missing section gives 0 and
    // result=0.
    const Case cases[] = {
        {{L"cfg-getint", user, L"0", L"T", L"flag", L"0", L"1"}, {L"result=1", L"value=1", L"exists=1"}},
        {{L"cfg-getint", user, L"0", L"T", L"missing", L"5", L"0"}, {L"result=1", L"value=5", L"exists=1"}},
        {{L"cfg-getint", user, L"0", L"Nosuch", L"x", L"5", L"1"}, {L"result=0", L"value=0", L"exists=1"}},
        {{L"cfg-setint", user, L"0", L"T", L"n", L"-3", L"0"}, {L"result=1", L"exists=1", L"saved=1"}},
        {{L"cfg-get", user, L"0", L"T", L"n"}, {L"result=1", L"value=-3", L"exists=1"}},
        {{L"cfg-setint", user, L"0", L"T", L"n", L"2147483647", L"0"}, {L"result=1", L"exists=1", L"saved=1"}},
        {{L"cfg-get", user, L"0", L"T", L"n"}, {L"result=1", L"value=2147483647", L"exists=1"}},
        {{L"cfg-setint", user, L"0", L"T", L"flag", L"0", L"1"}, {L"result=1", L"exists=1", L"saved=1"}},
        {{L"cfg-get", user, L"0", L"T", L"flag"}, {L"result=1", L"value=False", L"exists=1"}},
        // A file that is not there yet: the store starts empty, and the save makes it.
        {{L"cfg-setint", m_Dir.File(L"new.ini"), L"0", L"T", L"n", L"1", L"0"}, {L"result=1", L"exists=0", L"saved=1"}},
        {{L"cfg-get", m_Dir.File(L"new.ini"), L"0", L"T", L"n"}, {L"result=1", L"value=1", L"exists=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.args[0] << " " << c.args[4]);
        r = Run(c.args);
        EXPECT_EQ(0u, r.exitCode) << r.err;
        EXPECT_EQ(c.lines, test::Lines(r.out));
    }
}

TEST_F(VekinfoFiles, CentralChainInOrder)
{
    // Each file has something the others lack. The key k is in both central files with different
    // values, deep just in the second, own just in the user's file, which shows where an answer
    // came from.
    const std::wstring user = m_Dir.File(L"user.ini"), c1 = m_Dir.File(L"c1.ini"), c2 = m_Dir.File(L"c2.ini");
    test::WriteBytes(user, "[S]\r\nown=u\r\n");
    test::WriteBytes(c1, "[S]\r\nk=first\r\n[C1]\r\nx=1\r\n");
    test::WriteBytes(c2, "[S]\r\nk=second\r\ndeep=2\r\n[C2]\r\n");
    struct Case {
        std::vector<std::wstring> args;
        std::vector<std::wstring> lines;
    };
    // The store's own entries come first, then the central files in the order given. So k is first
    // and not second, deep falls through to the second file, and section S, present in all three,
    // is listed once.
    const Case cases[] = {
        {{L"cfg-get", L"--central", c1, L"0", L"--central", c2, L"0", user, L"0", L"S", L"k"},
         {L"result=1", L"value=first", L"exists=1"}},
        {{L"cfg-get", L"--central", c1, L"0", L"--central", c2, L"0", user, L"0", L"S", L"deep"},
         {L"result=1", L"value=2", L"exists=1"}},
        {{L"cfg-sections", L"--central", c1, L"0", L"--central", c2, L"0", user, L"0"},
         {L"name[0]=S", L"name[1]=C1", L"name[2]=C2", L"exists=1"}},
        {{L"cfg-section", L"--central", c1, L"0", user, L"0", L"S"},
         {L"result=1", L"key[0]=own", L"key[1]=k", L"value[0]=u", L"value[1]=first", L"exists=1"}},
        // A value equal to the central one is not written into this store.
        {{L"cfg-set", L"--central", c1, L"0", user, L"0", L"S", L"k", L"first"},
         {L"result[0]=1", L"m_HasChanged=0", L"exists=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.args[0] << " " << c.args.back());
        const auto r = Run(c.args);
        EXPECT_EQ(0u, r.exitCode) << r.err;
        EXPECT_EQ(c.lines, test::Lines(r.out));
    }
    EXPECT_EQ("[S]\r\nown=u\r\n", test::ReadBytes(user));
    // The type after the central path is left out, so the user path is taken for it and refused.
    EXPECT_EQ(2u, Run({L"cfg-get", L"--central", c1, user, L"0", L"S", L"k"}).exitCode);
}

// A changed store says whether the change reached its file: saved=1 and exit 0, or saved=0 and
// exit 1 with the file as it was. An unchanged store says nothing about saving.
TEST_F(VekinfoFiles, ChangedStoreTellsWhetherItWasSaved)
{
    const std::wstring locked = m_Dir.File(L"locked.ini"), held = m_Dir.File(L"held.ini"), cut = m_Dir.File(L"cut.ini");
    const std::string text = "[S]\r\nk=v\r\n";
    test::WriteBytes(locked, text);
    ASSERT_TRUE(::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    test::WriteBytes(held, text);
    struct Case {
        const char* name;
        std::wstring file;
        std::vector<std::wstring> args;
        std::vector<std::wstring> lines;
        DWORD exitCode;
    };
    // The read-only attribute lets the file be read but not replaced, so the first two rows fail
    // at the step replace. The third sets the value the file already holds: no save is tried, and
    // the call ends with 0 although the file cannot be written.
    const Case cases[] = {
        {"read-only file, set", locked, {L"cfg-set", locked, L"0", L"S", L"k", L"w"},
         {L"result[0]=1", L"m_HasChanged=1", L"exists=1", L"saved=0", L"step=replace"}, 1},
        {"read-only file, setint", locked, {L"cfg-setint", locked, L"0", L"S", L"n", L"5", L"0"},
         {L"result=1", L"exists=1", L"saved=0", L"step=replace"}, 1},
        {"read-only file, unchanged", locked, {L"cfg-set", locked, L"0", L"S", L"k", L"v"},
         {L"result[0]=1", L"m_HasChanged=0", L"exists=1"}, 0},
    };
    // A failed save says why, right after saved=0: the system's code and its text, then the step.
    const auto withoutReason = [](std::vector<std::wstring> lines, const std::wstring& code) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == L"saved=0") {
                EXPECT_LT(i + 1, lines.size()) << "no reason: " << testing::PrintToString(lines);
                // EXPECT_LT does not stop the lambda, so the index is tested again before it is
                // used. An ASSERT cannot stand here, as it needs a function that returns nothing.
                if (i + 1 < lines.size()) {
                    // The space after the code matters: without it, code 5 would also accept
                    // reason=50.
                    EXPECT_TRUE(lines[i + 1].starts_with(L"reason=" + code + L" ")) << lines[i + 1];
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                }
                break;
            }
        }
        return lines;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = Run(c.args);
        EXPECT_EQ(c.exitCode, r.exitCode) << r.err;
        // Code 5 is the system's access denied; code 32, used for the held file below, is a
        // sharing violation.
        EXPECT_EQ(c.lines, withoutReason(test::Lines(r.out), L"5"));
        EXPECT_EQ(text, test::ReadBytes(c.file));
    }
    {
        // Another process holds the file without sharing: the save cannot reach it.
        test::FileHolder holder(held, 7000);  // longer than the save waits for a file
        ASSERT_TRUE(holder.Holding());
        const auto r = Run({L"cfg-set", held, L"0", L"S", L"k", L"w"});
        EXPECT_EQ(1u, r.exitCode) << r.err;
        const auto lines = withoutReason(test::Lines(r.out), L"32");
        // The size is unsigned, so size() - 2 on a shorter list would wrap to a huge index.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(L"saved=0", lines[lines.size() - 2]);
        EXPECT_EQ(L"step=open", lines.back());
    }
    // Read after the holder's block has ended, since an unshared hold would shut out this read as
    // well.
    EXPECT_EQ(text, test::ReadBytes(held));

    // A NUL byte in the file: whatever the store makes of it, "saved=1" means the new value is
    // in the file, and anything else means exit code 1.
    test::WriteBytes(cut, "[S]\0k=v\r\n[T]\r\nx=1\r\n"s);
    const auto r = Run({L"cfg-set", cut, L"0", L"S", L"k", L"w"});
    const auto lines = test::Lines(r.out);
    ASSERT_FALSE(lines.empty()) << r.err;
    // Either outcome is accepted as long as output, exit code and file agree. After saved=1 a new
    // process reads the value back, which proves that it is in the file and not just in the store
    // that reported it.
    if (lines.back() == L"saved=1") {
        EXPECT_EQ(0u, r.exitCode);
        EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"value=w", L"exists=1"}),
                  test::Lines(Run({L"cfg-get", cut, L"0", L"S", L"k"}).out));
    } else {
        EXPECT_EQ(1u, r.exitCode) << lines.back();
    }
}

// A store whose file could not be read says why, in the form a failed save uses.
TEST_F(VekinfoFiles, AStoreThatCouldNotBeReadSaysWhy)
{
    const std::wstring held = m_Dir.File(L"held.ini");
    test::WriteBytes(held, "[S]\r\nk=v\r\n");
    {
        test::FileHolder holder(held, 9000);  // longer than the load waits for a file
        ASSERT_TRUE(holder.Holding());
        const auto r = Run({L"cfg-dump", held, L"0"});
        // A file that cannot be read is an answer and not a failed call: the exit code stays 0,
        // and m_IsInit=0 with the reason tells the caller. exists=1 sets this apart from a file
        // that is not there.
        EXPECT_EQ(0u, r.exitCode) << r.err;
        const auto lines = test::Lines(r.out);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(L"m_IsInit=0", lines[0]);
        EXPECT_EQ(L"exists=1", lines[1]);
        EXPECT_TRUE(lines[2].starts_with(L"reason=32 ")) << lines[2];
        EXPECT_EQ(L"step=open", lines.at(3));
    }
    // The same question once the hold has ended. The reason and step lines are gone, so
    // m_IsRegistry moves up to the third place.
    const auto r = Run({L"cfg-dump", held, L"0"});
    const auto lines = test::Lines(r.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(L"m_IsInit=1", lines[0]);
    EXPECT_EQ(L"exists=1", lines[1]);
    EXPECT_TRUE(lines[2].starts_with(L"m_IsRegistry=")) << lines[2];
}

// Four programs saving one file at once: each save applies its own change to what the file holds
// under the file's save lock, so the file stays whole and holds every program's last saved value.
TEST_F(VekinfoFiles, SeveralProgramsSavingOneFileLoseNothing)
{
    const std::wstring file = m_Dir.File(L"shared.ini");
    std::string text = "[Keep]\r\n";
    // Two thousand lines make each save take longer, which gives the writers more chance to meet.
    // They also show a file that was cut short or mixed.
    for (int i = 0; i < 2000; ++i)
        text += "line" + std::to_string(i) + "=some text to make the file larger than a few blocks\r\n";
    test::WriteBytes(file, text);
    constexpr int kWriters = 4;
    // Both lists get their full size before a thread starts and each thread touches its own
    // element alone, so no lock is needed. The value -1 stands for a writer that has not saved
    // yet.
    std::vector<int> lastSaved(kWriters, -1);
    std::vector<std::wstring> problems(kWriters);
    std::vector<std::thread> writers;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int w = 0; w < kWriters; ++w) {
        // The number w is copied because the loop goes on changing it while the threads run; the
        // other captures outlive the threads, which are joined below.
        writers.emplace_back([&, w] {
            for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
                const auto began = std::chrono::steady_clock::now();
                // Each writer has its own key and writes rising numbers, so a lost save shows up
                // later as an older number. The deadline is tested between rounds, so a round that
                // has begun is finished.
                const auto r = Run({L"cfg-set", file, L"0", L"S", L"k" + std::to_wstring(w), std::to_wstring(round)});
                const auto lines = test::Lines(r.out);
                // The last round reported as saved is noted; of the failures just the first is
                // kept, with its output and the time it took. Checks wait until after the join,
                // because a failed ASSERT would end the thread's function and not the test.
                if (!lines.empty() && lines.back() == L"saved=1")
                    lastSaved[static_cast<std::size_t>(w)] = round;
                else if (problems[static_cast<std::size_t>(w)].empty())
                    problems[static_cast<std::size_t>(w)] =
                        r.out + r.err + L"(after " +
                        std::to_wstring(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - began).count()) + L" ms)";
            }
        });
    }
    for (std::thread& t : writers)
        t.join();
    const std::string now = test::ReadBytes(file);
    // Section S was not in the file at first and is added behind the old text, so the first
    // text.size() bytes must be exactly what was written at the start.
    EXPECT_EQ(text, now.substr(0, text.size())) << "the file's other lines changed";
    for (int w = 0; w < kWriters; ++w) {
        SCOPED_TRACE(testing::Message() << "writer " << w);
        // A save that failed even once is an error, although later rounds may have succeeded.
        EXPECT_EQ(L"", problems[static_cast<std::size_t>(w)]);
        ASSERT_LE(0, lastSaved[static_cast<std::size_t>(w)]);
        const auto r = Run({L"cfg-get", file, L"0", L"S", L"k" + std::to_wstring(w)});
        EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"value=" + std::to_wstring(lastSaved[static_cast<std::size_t>(w)]),
                                             L"exists=1"}),
                  test::Lines(r.out));
    }
    // No helper file of the saves may be left in the folder.
    EXPECT_EQ(std::vector<std::wstring>{L"shared.ini"}, test::FilesIn(m_Dir.Path()));
}

}  // namespace
}  // namespace vek

namespace vek {
namespace {

TEST(VekinfoFolders, KnownAndShellFolders)
{
    const auto run = [](const std::vector<std::wstring>& args) {
        return test::RunProcess(test::BuildFile(L"tools\\vekinfo.exe"), args);
    };
    auto r = run({L"known-folder", L"appdata"});
    ASSERT_EQ(0u, r.exitCode) << r.err;
    auto lines = test::Lines(r.out);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(L"result=1", lines[0]);
    // The text value= has 6 characters, so the rest of the line is the path. The check for two
    // lines above guards the index.
    const std::wstring appData = lines[1].substr(6);
    EXPECT_FALSE(appData.empty());

    // Both commands must give the same path for this folder, although the name is spelt with
    // different case in the two calls.
    r = run({L"shell-folder", L"AppData"});
    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"value=" + appData}), test::Lines(r.out));
    r = run({L"known-folder", L"No Such Folder"});
    EXPECT_EQ((std::vector<std::wstring>{L"result=0", L"value="}), test::Lines(r.out));

    r = run({L"shell-folders"});
    lines = test::Lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(L"result=1", lines[0]);
    const auto names = std::count_if(lines.begin(), lines.end(), [](const std::wstring& l) { return l.rfind(L"name[", 0) == 0; });
    const auto paths = std::count_if(lines.begin(), lines.end(), [](const std::wstring& l) { return l.rfind(L"path[", 0) == 0; });
    EXPECT_GT(names, 5);
    EXPECT_EQ(names, paths);
    // The user's AppData comes from the shell.
    int appDataIndex = -1;
    // A name and its path share an index but are on different lines, so the index is looked up
    // first and then used for the path. If the name is missing, -1 stays and the assertion below
    // ends the test.
    for (int i = 0; i < names; ++i)
        if (std::find(lines.begin(), lines.end(), L"name[" + std::to_wstring(i) + L"]=AppData") != lines.end())
            appDataIndex = i;
    ASSERT_GE(appDataIndex, 0);
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), L"path[" + std::to_wstring(appDataIndex) + L"]=" + appData));
    EXPECT_EQ(2u, run({L"shell-folder"}).exitCode);
    EXPECT_EQ(2u, run({L"shell-folders", L"x"}).exitCode);
}

}  // namespace
}  // namespace vek

namespace vek {
namespace {

TEST(VekinfoPaths, VariablesFoldersAndLegacyExpansion)
{
    const auto run = [](const std::vector<std::wstring>& args) {
        const auto r = test::RunProcess(test::BuildFile(L"tools\\vekinfo.exe"), args);
        // Even a question without an answer must exit with 0 here; that there is none is told by
        // result=0 or an empty value.
        EXPECT_EQ(0u, r.exitCode) << r.err;
        return test::Lines(r.out);
    };
    ::SetEnvironmentVariableW(L"VEKTESTROOT", L"C:\\VekTest\\Root");
    // The variable is set in the test's own process, and each vekinfo started from it inherits it.
    // The folder it names is replaced in the portable form and put back in the expanded one.
    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"portable=%VEKTESTROOT%\\a", L"expanded=C:\\VekTest\\Root\\a"}),
              run({L"resolve", L"C:\\VekTest\\Root\\a", L"0"}));
    // Variable names match whatever their case.
    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"value=C:\\VekTest\\Root\\b"}), run({L"expand", L"%vektestroot%\\b"}));
    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"portable=", L"expanded=C:\\plain"}),
              run({L"path-without-vars", L"C:\\plain", L"1"}));
    const auto table = run({L"path-variables", L"0"});
    EXPECT_NE(table.end(), std::find(table.begin(), table.end(), L"path[" + std::to_wstring([&] {
                  // Line number and index are compared together, which works because the name
                  // lines come first in this output: row i is on line i.
                  for (std::size_t i = 0; i < table.size(); ++i)
                      if (table[i] == L"name[" + std::to_wstring(i) + L"]=%VEKTESTROOT%")
                          return static_cast<int>(i);
                  // An unknown row leads to a search for path[-1], which no line holds, so the
                  // check fails instead of passing by chance.
                  return -1;
              }()) + L"]=C:\\VekTest\\Root"));

    ::SetEnvironmentVariableW(L"VekTessary_2020_CFG_L", L"D:\\Cfg");
    // The value gets a closing backslash, while env shows the variable as it was set.
    EXPECT_EQ((std::vector<std::wstring>{L"value=D:\\Cfg\\", L"env=D:\\Cfg"}), run({L"local-config-dir"}));
    ::SetEnvironmentVariableW(L"VekTessary_2020_CFG_L", nullptr);
    ::SetEnvironmentVariableW(L"VekTestLegacy", nullptr);
    EXPECT_EQ((std::vector<std::wstring>{L"value=%NoSuchRow%\\x"}), run({L"legacy-expand", L"%NoSuchRow%\\x"}));
    EXPECT_EQ((std::vector<std::wstring>{L"value="}), run({L"acad-appdata-dir", L"0"}));
    EXPECT_EQ((std::vector<std::wstring>{L"result=0"}), run({L"support-path"}));
    EXPECT_EQ((std::vector<std::wstring>{L"result=0", L"path="}), run({L"find-file", L"acad.pgp"}));
    ::SetEnvironmentVariableW(L"VEKTESTROOT", nullptr);
}

}  // namespace
}  // namespace vek

#include "tests/support/ZipWriter.h"

namespace vek {
namespace {

// A copy of vekinfo with the CUIx module beside it, and the product's partial menu.
TEST(VekinfoCuix, WorkspacesTabsPartialsAndStates)
{
    test::TempDir dir;
    const std::wstring exe = dir.File(L"vekinfo.exe");
    ASSERT_TRUE(::CopyFileW(test::BuildFile(L"tools\\vekinfo.exe").c_str(), exe.c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(test::BuildFile(L"companions\\menpack\\menpack.dll").c_str(), dir.File(L"menpack.dll").c_str(),
                            FALSE));
    // The product's workspace lists the tabs A and B. In the user's package, Beide has both and
    // Einer has A alone, so cuix-fill must give the states 1 and 0.
    const std::string product = "<WorkspaceRoot><Workspace><Name>Vek Produkt</Name><WSRibbonRoot>"
                                "<R MenuGroup=\"_VekTessary\" TabId=\"A\"/><R MenuGroup=\"_VekTessary\" TabId=\"B\"/>"
                                "</WSRibbonRoot></Workspace></WorkspaceRoot>";
    test::WriteBytes(dir.File(L"_VekTessary.cuix"), test::MakeZip({{"WorkspaceRoot.cui", product}}));
    const std::string user = "<WorkspaceRoot><Workspace><Name>Beide</Name><WSRibbonRoot>"
                             "<R MenuGroup=\"_VekTessary\" TabId=\"A\"/><R MenuGroup=\"_VekTessary\" TabId=\"B\"/>"
                             "</WSRibbonRoot></Workspace><Workspace><Name>Einer</Name><WSRibbonRoot>"
                             "<R MenuGroup=\"_VekTessary\" TabId=\"A\"/></WSRibbonRoot></Workspace></WorkspaceRoot>";
    const std::string header = "<CustSection><Header><CommonConfiguration><CommonItems>"
                               "<PartialMenuFile>_VekTessary.cuix</PartialMenuFile>"
                               "</CommonItems></CommonConfiguration></Header></CustSection>";
    const std::wstring cuix = dir.File(L"ACAD.CUIX");
    test::WriteBytes(cuix, test::MakeZip({{"WorkspaceRoot.cui", user}, {"Header.cui", header, false}}));
    const auto run = [&](const std::vector<std::wstring>& args) {
        const auto r = test::RunProcess(exe, args);
        EXPECT_EQ(0u, r.exitCode) << r.err;
        return test::Lines(r.out);
    };
    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"name[0]=Beide", L"name[1]=Einer", L"exists=1"}),
              run({L"cuix-workspaces", cuix}));
    // The workspace is named in lower case here and stored as Einer, so the search ignores case.
    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"tab[0]=A", L"exists=1"}), run({L"cuix-tabs", cuix, L"einer"}));
    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"file[0]=_VekTessary.cuix", L"exists=1"}), run({L"cuix-partials", cuix}));
    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"name[0]=Beide", L"name[1]=Einer", L"state[0]=1", L"state[1]=0",
                                         L"exists=1"}),
              run({L"cuix-fill", cuix}));
    // No file is given: the tabs come from the product's package, which was written beside the
    // copied program.
    EXPECT_EQ((std::vector<std::wstring>{L"result=1", L"tab[0]=A", L"tab[1]=B"}), run({L"product-tabs"}));

    // A package that could not be read says why: no file, a folder, no ZIP archive, no CUIx module.
    test::WriteBytes(dir.File(L"text.cuix"), "this is no ZIP archive");
    const std::wstring folder = dir.File(L"folder.cuix");
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    struct Case {
        std::wstring file;
        std::wstring exists;
        std::wstring reason;  // the start of the reason line
    };
    // The numbers are Windows error codes: 2 file not found, 3 path not found, 267 not a valid
    // directory name, 13 invalid data. A folder with a package's name counts as exists=0, whereas
    // a file that is no archive does exist.
    const Case cases[] = {
        {dir.File(L"none.cuix"), L"exists=0", L"reason=2 "},
        {dir.File(L"no folder\\none.cuix"), L"exists=0", L"reason=3 "},
        {folder, L"exists=0", L"reason=267 "},
        {dir.File(L"text.cuix"), L"exists=1", L"reason=13 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.file));
        const auto lines = run({L"cuix-workspaces", c.file});
        ASSERT_EQ(3u, lines.size()) << testing::PrintToString(lines);
        EXPECT_EQ(L"result=0", lines[0]);
        EXPECT_EQ(c.exists, lines[1]);
        EXPECT_EQ(0u, lines[2].find(c.reason)) << lines[2];
    }
    // Each earlier run has ended, so no process still has the module loaded and it can be deleted.
    // The package is the one that was read without trouble above, which leaves the module as the
    // cause; 126 is the system's code for a module that was not found.
    ASSERT_TRUE(::DeleteFileW(dir.File(L"menpack.dll").c_str()));
    const auto lines = run({L"cuix-tabs", cuix});
    ASSERT_EQ(3u, lines.size()) << testing::PrintToString(lines);
    EXPECT_EQ(L"exists=1", lines[1]);
    EXPECT_EQ(0u, lines[2].find(L"reason=126 ")) << lines[2];
    EXPECT_NE(std::wstring::npos, lines[2].find(L"menpack.dll")) << lines[2];
}

}  // namespace
}  // namespace vek

// vekinfo --json and help: the same facts as the lines, as one JSON object that parses; each
// command's help; and the JSON writer's escaping.
#include "tests/support/FileHolder.h"
#include "tests/support/JsonReader.h"
#include "tests/support/Process.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/TempDir.h"
#include "tools/Json.h"
#include "tools/Output.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <regex>

using namespace std::string_literals;

namespace vek {
namespace {

using test::JsonNode;
using test::JsonReader;
using Kind = test::JsonNode::Kind;

// Runs vekinfo.exe as a separate process and compares what it prints as plain lines with what it
// prints under --json. RunVekinfo is the plain call; RunJson puts --json in front, insists on one
// parsable object and an empty error stream, and hands the parsed tree to the test. The writer
// tests need no process and use the functions of tools/Json.h directly. The VekinfoJson fixture
// supplies a small registry tree and a temporary folder as input, and the help test walks through
// the commands that the program itself lists.
test::ProcessResult RunVekinfo(const std::vector<std::wstring>& args)
{
    return test::RunProcess(test::BuildFile(L"tools\\vekinfo.exe"), args);
}

// Runs with --json in front and parses standard output, which must be exactly one object.
JsonNode RunJson(std::vector<std::wstring> args, DWORD* exitCode = nullptr)
{
    // The list is this function's own copy, so the caller can use the same arguments again for a
    // plain run.
    args.insert(args.begin(), L"--json");
    const auto r = RunVekinfo(args);
    if (exitCode != nullptr)
        *exitCode = r.exitCode;
    std::string error;
    const auto v = JsonReader::Parse(r.out, &error);
    EXPECT_TRUE(v.has_value()) << error << "\n" << testing::PrintToString(r.out);
    EXPECT_TRUE(v && v->kind == Kind::Object);
    // With --json a failure is told inside the object as well, so the error stream has to stay
    // empty even for a wrong call.
    EXPECT_EQ(L"", r.err);
    // After a parse failure an empty node is returned; the failure is already recorded, and the
    // caller can go on without touching an empty optional.
    return v.value_or(JsonNode{});
}

// Converts strictly: with WC_ERR_INVALID_CHARS an unpaired surrogate makes the call fail instead
// of turning into a replacement character, and the marker text is returned. Empty input gives the
// marker too, since the conversion returns 0 for it.
std::string Utf8(const std::wstring& text)
{
    // With no buffer the call only returns the number of bytes needed; the second call fills a
    // string of exactly that size.
    const int n = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return "(not convertible)";
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n,
                          nullptr, nullptr);
    return out;
}

TEST(VekinfoJsonWriter, EscapesWhatJsonRequiresAndReadsBack)
{
    struct Case {
        const char* name;
        std::wstring text;
        std::wstring json;
    };
    // Surrogates are escaped only when they lack a partner. In "two highs, then a low" the first
    // high is followed by another high and becomes an escape, while the second high and the low
    // form a pair and stay as they are. The s suffix keeps the text after the NUL, and L"\xdbff"
    // L"A" is split because the A would otherwise be read as one more hex digit.
    const Case cases[] = {
        {"empty", L"", L"\"\""},
        {"quotes and backslashes", L"a\"b\\c\\\\", L"\"a\\\"b\\\\c\\\\\\\\\""},
        {"short escapes", L"\n\t\r\b\f", L"\"\\n\\t\\r\\b\\f\""},
        {"other control characters", L"\x01\x1f\x0b", L"\"\\u0001\\u001f\\u000b\""},
        {"a NUL inside", L"a\0b"s, L"\"a\\u0000b\""},
        {"lone low surrogate", L"\xdc80", L"\"\\udc80\""},
        {"lone high surrogate at the end", L"x\xd800", L"\"x\\ud800\""},
        {"high surrogate before a letter", L"\xdbff" L"A", L"\"\\udbffA\""},
        {"pair in the wrong order", L"\xdc00\xd800", L"\"\\udc00\\ud800\""},
        {"two highs, then a low", L"\xd800\xd83d\xde00", L"\"\\ud800\xd83d\xde00\""},
        {"a whole pair stays", L"\xd83d\xde00", L"\"\xd83d\xde00\""},
        {"slash, DEL and line separator stay", L"/\x7f\x2028\x00e4", L"\"/\x7f\x2028\x00e4\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Text already in the string has to survive, because the function appends.
        std::wstring out = L"prefix:";
        tools::AppendJsonString(out, c.text);
        EXPECT_EQ(L"prefix:" + c.json, out);
        // The text converts to UTF-8 without loss, and a reader gets the very characters back.
        EXPECT_NE("(not convertible)", Utf8(out));
        // Skips the 7 characters of "prefix:", leaving the bare JSON string.
        const auto v = JsonReader::Parse(out.substr(7));
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(c.text, v->text);
    }
}

// The line form: a value without control characters or lone surrogates stays as it is; one with
// them is escaped whole, so that it reads back exactly.
TEST(VekinfoLineWriter, EscapesAValueOnlyWhereItMust)
{
    struct Case {
        const char* name;
        std::wstring text;
        std::wstring line;
    };
    const Case cases[] = {
        {"empty", L"", L""},
        {"a path stays", L"C:\\new\\temp\\", L"C:\\new\\temp\\"},
        {"a share stays", L"\\\\server\\share", L"\\\\server\\share"},
        {"line feed", L"a\nb", L"a\\nb"},
        {"then backslashes double", L"C:\\x\n", L"C:\\\\x\\n"},
        {"carriage return and tab", L"\r\t", L"\\r\\t"},
        {"other control characters", L"\x01\x1f\x7f", L"\\u0001\\u001f\\u007f"},
        {"a NUL inside", L"a\0b"s, L"a\\u0000b"},
        {"lone low surrogate", L"\xdc80", L"\\udc80"},
        {"lone high surrogate at the end", L"x\xd800", L"x\\ud800"},
        {"pair in the wrong order", L"\xdc00\xd800", L"\\udc00\\ud800"},
        {"a whole pair stays", L"\xd83d\xde00", L"\xd83d\xde00"},
        {"a whole pair beside an escape", L"\xd83d\xde00\n", L"\xd83d\xde00\\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line, tools::EscapedValue(c.text));
        if (!c.text.empty()) {  // and every line converts to UTF-8 without loss
            EXPECT_NE("(not convertible)", Utf8(tools::EscapedValue(c.text)));
        }
    }
}

TEST(VekinfoJsonWriter, ValuesNestAndNumbersStayNumbers)
{
    auto root = tools::CJsonValue::Object();
    root.Member(L"n") = tools::CJsonValue::Number(LLONG_MIN);
    root.Member(L"s") = tools::CJsonValue::String(L"x");
    // A reference into root, so the assignment and the appends below change the member itself.
    auto& list = root.Member(L"list");
    list = tools::CJsonValue::Array();
    list.Append(tools::CJsonValue::Number(-1));
    // Append hands back the element stored in the array, so Member adds to that one. The name
    // contains a quote to show that member names are escaped like values.
    list.Append(tools::CJsonValue::Object()).Member(L"deep\"name") = tools::CJsonValue::Array();
    root.Member(L"n") = tools::CJsonValue::Number(INT_MAX);  // a member set twice is one member
    std::wstring text;
    root.Write(text);
    const auto v = JsonReader::Parse(text);
    ASSERT_TRUE(v.has_value()) << testing::PrintToString(text);
    // The members are n, s and list; the second assignment to n replaced the first.
    ASSERT_EQ(3u, v->members.size());
    EXPECT_EQ(Kind::Number, (*v)[L"n"].kind);
    // The reader keeps a number's digits as text, so the comparison is exact and does not go
    // through floating point.
    EXPECT_EQ(L"2147483647", (*v)[L"n"].text);
    ASSERT_EQ(2u, (*v)[L"list"].items.size());
    EXPECT_EQ(L"-1", (*v)[L"list"].items[0].text);
    EXPECT_EQ(Kind::Array, (*v)[L"list"].items[1][L"deep\"name"].kind);
}

class VekinfoJson : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Sub = L"Software\\VekTests\\vekinfo_json_" + std::to_wstring(::GetCurrentProcessId());
        m_Path = L"HKEY_CURRENT_USER\\" + m_Sub;
        Put(L"", L"Name", L"Wert \u00e4\u00df \"quoted\" back\\slash\ttab");
        Put(L"\\Sub", L"k", L"v");
        Put(L"\\Sub", L"k2", L"v2");
    }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, m_Sub.c_str()); }
    void Put(const std::wstring& rel, const wchar_t* name, const std::wstring& value)
    {
        test::RegistryTest::PutString(HKEY_CURRENT_USER, m_Sub + rel, name, value, REG_SZ, RegView::Process);
    }
    std::wstring m_Sub;
    std::wstring m_Path;
    test::TempDir m_Dir;
};

// Each command once with lines and once with --json: the JSON, parsed and laid out as lines,
// holds the same facts, and the named fields are numbers.
TEST_F(VekinfoJson, SameFactsWithAndWithoutJson)
{
    const std::wstring cuix = m_Dir.File(L"none.cuix");
    // releases lists the numbers of the flags that are set; JSON gives the numbers.
    const auto setFlags = [](std::vector<std::wstring>& lines) {
        for (auto& l : lines)
            if (l.rfind(L"flag[", 0) == 0)
                l = L"flag[" + l.substr(l.find(L'=') + 1) + L"]=1";
    };
    // acr-releases numbers its flags from 1.
    const auto fromOne = [](std::vector<std::wstring>& lines) {
        for (auto& l : lines)
            if (l.rfind(L"flag[", 0) == 0)
                l = L"flag[" + std::to_wstring(std::stoi(l.substr(5)) + 1) + l.substr(l.find(L']'));
    };
    struct Case {
        std::vector<std::wstring> args;
        std::vector<std::wstring> numbers = {};
        std::vector<std::wstring> lists = {};
        std::function<void(std::vector<std::wstring>&)> adjust = {};
    };
    const Case cases[] = {
        {{L"cfg-dump", m_Path, L"0"}, {L"m_IsInit", L"exists", L"m_IsRegistry", L"m_FileType", L"m_HasChanged"}, {L"m_Data"}},
        {{L"cfg-get", m_Path, L"0", L"\\", L"name"}, {L"result", L"exists"}},
        {{L"cfg-get", m_Path, L"0", L"nosuch", L"k"}, {L"result"}},
        {{L"cfg-section", m_Path, L"0", L"Sub"}, {L"result"}, {L"key", L"value"}},
        {{L"cfg-section", m_Path, L"0", L"Nosuch", L"0"}, {L"result"}, {L"key", L"value"}},
        {{L"cfg-sections", m_Path, L"0"}, {}, {L"name"}},
        {{L"cfg-sections", m_Path + L"\\Missing", L"0"}, {L"exists"}, {L"name"}},
        {{L"cfg-getint", m_Path, L"0", L"Sub", L"missing", L"-7", L"0"}, {L"result", L"value"}},
        {{L"cuix-workspaces", cuix}, {L"result", L"exists"}, {L"name"}},
        {{L"edition"}, {L"result", L"code", L"quillfern", L"tessary"}},
        {{L"local-app-dir", L"2020"}},
        {{L"known-folder", L"appdata"}, {L"result"}},
        {{L"shell-folders"}, {L"result"}, {L"name", L"path"}},
        {{L"expand", L"%APPDATA%\\x"}, {L"result"}},
        {{L"resolve", L"C:\\plain", L"0"}, {L"result"}},
        {{L"path-variables", L"0"}, {}, {L"name", L"path"}},
        {{L"local-config-dir"}},
        {{L"flavour", L"AutoCAD Architecture 2020"}, {L"value"}},
        {{L"plain-name", L"AutoCAD LT 2020 - English"}, {L"result", L"hint"}},
        {{L"acad-products"}, {L"result"}, {L"key"}},
        {{L"working-release", L"2022"}},
        {{L"acad-key", L"--year", L"2019"}},
        {{L"releases", L"72", L"44", L"3=1"}, {L"result", L"found"}, {L"flag"}, setFlags},
        {{L"acr-releases", L"7"}, {L"result", L"found"}, {L"flag"}, fromOne},
        {{L"support-path"}, {L"result"}, {L"path"}},
        {{L"cuix-fill", cuix}, {L"result"}, {L"name", L"state"}},
        {{L"installations", L"2020", L"0", L"1"}, {L"result"}, {L"info"}},
        {{L"acad-dirs-2020", L"--non-pure"}, {L"result"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.args));
        const auto plain = RunVekinfo(c.args);
        DWORD code = 0;
        const JsonNode json = RunJson(c.args, &code);
        EXPECT_EQ(plain.exitCode, code);
        EXPECT_EQ(nullptr, json.Find(L"error"));
        std::vector<std::wstring> lines;
        test::FlattenJson(json, L"", lines);
        // JSON gives each value exactly; a line shows it escaped where it must.
        for (std::wstring& l : lines)
            if (const std::size_t eq = l.find(L'='); eq != std::wstring::npos)
                l = l.substr(0, eq + 1) + tools::EscapedValue(l.substr(eq + 1));
        if (c.adjust)
            c.adjust(lines);
        EXPECT_EQ(test::Lines(plain.out), lines);
        for (const auto& n : c.numbers) {
            SCOPED_TRACE(testing::Message() << n);
            ASSERT_NE(nullptr, json.Find(n));
            EXPECT_EQ(Kind::Number, json[n].kind);
        }
        // Lists are arrays, also when empty.
        for (const auto& n : c.lists) {
            SCOPED_TRACE(testing::Message() << n);
            ASSERT_NE(nullptr, json.Find(n));
            EXPECT_EQ(Kind::Array, json[n].kind);
        }
    }
}

TEST_F(VekinfoJson, TextComesBackAsStoredAndNumbersAsNumbers)
{
    // The section name of a single backslash stands for the values of the key itself, not of a
    // subkey.
    auto v = RunJson({L"cfg-get", m_Path, L"0", L"\\", L"Name"});
    EXPECT_EQ(L"Wert \u00e4\u00df \"quoted\" back\\slash\ttab", v[L"value"].text);
    // A lone surrogate, which UTF-8 cannot carry, comes as an escape and reads back the same.
    Put(L"", L"Lone", L"a\xdc80z");
    v = RunJson({L"cfg-get", m_Path, L"0", L"\\", L"Lone"});
    EXPECT_EQ(L"a\xdc80z", v[L"value"].text);
    v = RunJson({L"cfg-section", m_Path, L"0", L"Sub"});
    EXPECT_EQ(Kind::Number, v[L"result"].kind);
    // key and value are parallel arrays: the element at index 1 of each belongs to the same entry,
    // k2=v2.
    ASSERT_EQ(2u, v[L"key"].items.size());
    EXPECT_EQ(L"k2", v[L"key"].items[1].text);
    EXPECT_EQ(L"v2", v[L"value"].items[1].text);
    // What is installed differs between machines, so only the kind of the field is checked.
    v = RunJson({L"installations", L"2020", L"0", L"1"});
    EXPECT_EQ(Kind::Array, v[L"info"].kind);
}

TEST_F(VekinfoJson, ChangedStoreAnswersWithSavedAndFailureWithError)
{
    const std::wstring file = m_Dir.File(L"user.ini"), locked = m_Dir.File(L"locked.ini");
    test::WriteBytes(file, "[S]\r\nk=v\r\n");
    test::WriteBytes(locked, "[S]\r\nk=v\r\n");
    // The attribute makes the later save fail while the file can still be read.
    ASSERT_TRUE(::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    DWORD code = 0;
    // The arguments after the registry type come in threes: section, key, value. The second group
    // has an empty key and is refused with 0, yet the first one is still saved and the exit code
    // stays 0.
    auto v = RunJson({L"cfg-set", file, L"0", L"S", L"k", L"w", L"T", L"", L"x"}, &code);
    EXPECT_EQ(0u, code);
    ASSERT_EQ(2u, v[L"result"].items.size());
    EXPECT_EQ(L"1", v[L"result"].items[0].text);
    EXPECT_EQ(L"0", v[L"result"].items[1].text);
    EXPECT_EQ(Kind::Number, v[L"saved"].kind);
    EXPECT_EQ(L"1", v[L"saved"].text);
    EXPECT_EQ(nullptr, v.Find(L"error"));

    // A failed save shows up in three places at once: exit code 1, saved as 0, and an error text.
    // The file has to keep its bytes.
    v = RunJson({L"cfg-setint", locked, L"0", L"S", L"n", L"3", L"0"}, &code);
    EXPECT_EQ(1u, code);
    EXPECT_EQ(L"0", v[L"saved"].text);
    EXPECT_EQ(Kind::String, v[L"error"].kind);
    EXPECT_FALSE(v[L"error"].text.empty());
    EXPECT_EQ("[S]\r\nk=v\r\n", test::ReadBytes(locked));
}

// A wrong call: the usage line names the command and points at its help; with --json the one
// object holds only the error, with the same exit code.
TEST_F(VekinfoJson, WrongCallsNameTheCommandAndItsHelp)
{
    struct Case {
        std::vector<std::wstring> args;
        std::wstring usage;  // the start of the usage text
    };
    const Case cases[] = {
        {{L"cfg-dump", m_Path}, L"usage: vekinfo cfg-dump [--central <path> <regtype> ...] <path> <regtype>\n"},
        {{L"cfg-get", L"--central", m_Path, m_Path, L"0", L"S", L"k"}, L"vekinfo cfg-get: --central <regtype> is \""},
        {{L"edition", L"--json"}, L"usage: vekinfo edition\n"},
        {{L"acad-dirs-1999"}, L"usage: vekinfo acad-dirs-<year> [--non-pure]\n"},
        {{L"help", L"a", L"b"}, L"usage: vekinfo help [<command>]\n"},
        {{L"cfg-get", m_Path, L"51", L"S", L"k"}, L"vekinfo cfg-get: <regtype> is \"51\"; it must be"},
        {{L"cfg-setint", m_Path, L"0", L"S", L"k", L"4294967295", L"0"}, L"vekinfo cfg-setint: <number> is \"4294967295\""},
        {{}, L"usage: vekinfo [--json] <command> <arguments>\n"},
        {{L"no-such-command"}, L"vekinfo: unknown command \"no-such-command\"; vekinfo help lists the commands."},
        {{L"--jsn", L"edition"}, L"vekinfo: unknown command \"--jsn\"; vekinfo help lists the commands."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.args));
        const auto r = RunVekinfo(c.args);
        EXPECT_EQ(2u, r.exitCode);
        EXPECT_EQ(L"", r.out);
        EXPECT_EQ(0u, r.err.find(c.usage)) << r.err;
        if (c.usage.rfind(L"usage: vekinfo ", 0) == 0 && c.usage.find(L"[--json] <command>") == std::wstring::npos) {
            const std::wstring name = c.usage.substr(15, c.usage.find_first_of(L" \n", 15) - 15);
            EXPECT_NE(std::wstring::npos, r.err.find(L"vekinfo help " + name)) << r.err;
        }
        // A wrong argument is named first, then the usage follows.
        if (c.usage.rfind(L"vekinfo cfg-", 0) == 0) {
            EXPECT_NE(std::wstring::npos, r.err.find(L"\nusage: vekinfo " + c.args[0] + L" ")) << r.err;
        }
        DWORD code = 0;
        const JsonNode v = RunJson(c.args, &code);
        EXPECT_EQ(2u, code);
        ASSERT_EQ(1u, v.members.size());
        EXPECT_EQ(0u, v[L"error"].text.find(c.usage));
    }
}

// help lists every command; each one's help names its usage, explains every argument the
// usage shows, tells its output fields and gives an example that calls it.
TEST(VekinfoHelp, EveryCommandExplainsItself)
{
    const auto list = RunJson({L"help"});
    const auto& commands = list[L"command"].items;
    ASSERT_GT(commands.size(), 40u);
    const auto plainList = RunVekinfo({L"help"});
    EXPECT_EQ(0u, plainList.exitCode);
    const std::wregex token(L"<[^<>]+>");
    for (const JsonNode& entry : commands) {
        const std::wstring name = entry[L"name"].text;
        SCOPED_TRACE(testing::Message() << testing::PrintToString(name));
        EXPECT_NE(std::wstring::npos, plainList.out.find(L"  " + entry[L"usage"].text + L"\n"));
        DWORD code = 0;
        const JsonNode help = RunJson({L"help", name}, &code);
        ASSERT_EQ(0u, code);
        EXPECT_EQ(name, help[L"command"].text);
        const std::wstring usage = help[L"usage"].text;
        EXPECT_EQ(0u, usage.find(L"vekinfo " + name)) << testing::PrintToString(usage);
        EXPECT_FALSE(help[L"summary"].text.empty());
        EXPECT_FALSE(help[L"field"].items.empty());
        for (const JsonNode& f : help[L"field"].items)
            EXPECT_FALSE(f[L"meaning"].text.empty()) << testing::PrintToString(f[L"name"].text);
        const std::wstring example = help[L"example"].text;
        const std::wstring called = example.rfind(L"vekinfo --json ", 0) == 0 ? example.substr(15) : example.substr(8);
        EXPECT_EQ(0u, example.rfind(L"vekinfo ", 0));
        // acad-dirs-<year> is called as acad-dirs-2020.
        EXPECT_EQ(0u, called.rfind(name.substr(0, name.find(L'<')), 0)) << testing::PrintToString(example);
        EXPECT_EQ(std::wstring::npos, name.find(L'-', name.size() - 1)) << "a name that is only a prefix";
        std::wstring arguments;
        for (const JsonNode& a : help[L"argument"].items) {
            EXPECT_FALSE(a[L"meaning"].text.empty());
            arguments += a[L"name"].text + L"\n";
        }
        for (std::wsregex_iterator it(usage.begin(), usage.end(), token), end; it != end; ++it)
            EXPECT_NE(std::wstring::npos, arguments.find(it->str())) << testing::PrintToString(it->str());
        // The same in lines for people.
        const auto plain = RunVekinfo({L"help", name});
        EXPECT_EQ(0u, plain.exitCode);
        EXPECT_EQ(0u, plain.out.find(L"usage: " + usage + L"\n")) << testing::PrintToString(plain.out);
        EXPECT_NE(std::wstring::npos, plain.out.find(L"example:\n  " + example + L"\n"));
    }
    DWORD code = 0;
    const JsonNode unknown = RunJson({L"help", L"no-such-command"}, &code);
    EXPECT_EQ(2u, code);
    EXPECT_NE(std::wstring::npos, unknown[L"error"].text.find(L"no-such-command"));
}

// README lists the commands as vekinfo help gives them, in its order, between two markers.
TEST(VekinfoHelp, ReadmeListsTheCommandsAsHelpDoes)
{
    std::wstring readme;
    {
        const std::string bytes = test::ReadBytes(L"" VEK_README);
        ASSERT_FALSE(bytes.empty()) << "README.md not read from " << VEK_README;
        readme.resize(bytes.size());
        readme.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                                     readme.data(), static_cast<int>(readme.size()))));
    }
    const std::wstring begin = L"<!-- vekinfo help: begin -->\n", end = L"<!-- vekinfo help: end -->";
    const std::size_t from = readme.find(begin), to = readme.find(end);
    ASSERT_NE(std::wstring::npos, from);
    ASSERT_NE(std::wstring::npos, to);
    ASSERT_LT(from, to);
    const auto listed = test::Lines(readme.substr(from + begin.size(), to - from - begin.size()));
    std::vector<std::wstring> help;
    const JsonNode list = RunJson({L"help"});
    for (const JsonNode& c : list[L"command"].items)
        help.push_back(L"    vekinfo " + c[L"usage"].text);
    EXPECT_EQ(help, listed);
}

}  // namespace
}  // namespace vek

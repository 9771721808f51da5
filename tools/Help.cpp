// vekinfo help: the usage lines, and one command's arguments, output fields and example.
#include "tools/Commands.h"

#include "vek/Revision.h"

#include <string>
#include <string_view>

namespace vek::tools {
namespace {

std::wstring CallOf(const Command& c)
{
    std::wstring call = DisplayName(c);
    if (*c.usage != L'\0')
        call.append(L" ").append(c.usage);
    return call;
}

// What the list and help say once for every command.
constexpr wchar_t kGeneral[] =
    L"--json before the command name gives one JSON object instead of lines.\n"
    L"A value that holds a control character or a lone surrogate is written escaped: \\n, \\r, \\t, \\uXXXX,\n"
    L"and each backslash of it as \\\\; --json gives every value exactly.\n"
    L"Exit code 0 when the command ran, 1 when a change was not saved, 2 for a wrong call.\n"
    L"vekinfo --version tells the version; vekinfo help <command> tells what a command's arguments\n"
    L"and output mean.\n";

// "name: meaning" lines as name and meaning pairs.
void Pairs(COutput& out, const wchar_t* list, const wchar_t* what)
{
    // Creates the array first, so that an empty list still shows as [] in JSON; text output gets
    // nothing for it.
    out.List(what);
    std::wstring_view rest = list;
    int n = 0;
    while (!rest.empty()) {
        const std::size_t end = rest.find(L'\n');
        const std::wstring_view line = rest.substr(0, end);
        // Without a newline, what is left is the last line. A newline at the very end gives no
        // extra empty pair, because the loop stops once rest is empty.
        rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
        // The first ": " splits, so "n: a: b" gives the name n and the meaning "a: b". A line
        // without one becomes all name, with an empty meaning.
        const std::size_t colon = line.find(L": ");
        // Both lines below land in this element, which closes at the end of each pass.
        COutput::CElement element(out, what, n++);
        out.Line(L"name", line.substr(0, colon));
        out.Line(L"meaning", colon == std::wstring_view::npos ? std::wstring_view() : line.substr(colon + 2));
    }
}

}  // namespace

std::wstring DisplayName(const Command& c) { return c.prefix ? std::wstring(c.name) + L"<year>" : std::wstring(c.name); }

// The same text as VekGetVersionString: both come from the build's one revision header.
std::wstring VersionText() { return L"" VEK_VERSION_WITH_REVISION; }

std::wstring UsageOf(const Command& c)
{
    return L"usage: vekinfo " + CallOf(c) + L"\n  vekinfo help " + DisplayName(c) + L" tells what it means.";
}

std::wstring FullUsage()
{
    std::wstring text = L"usage: vekinfo [--json] <command> <arguments>\n";
    for (const Command& c : AllCommands())
        text += L"  " + CallOf(c) + L"\n";
    text += L"vekinfo help <command> tells what a command's arguments and output mean.";
    return text;
}

int Help(COutput& out, const Args& a)
{
    if (a.size() > 1 || !a.central.empty())
        return 2;
    if (a.size() == 0 && !out.IsJson()) {
        std::wstring text = L"usage: vekinfo [--json] <command> <arguments>\n";
        for (const Command& c : AllCommands())
            text += L"  " + CallOf(c) + L"\n      " + c.summary + L"\n";
        text += kGeneral;
        out.Text(text);
        return 0;
    }
    if (a.size() == 0) {
        out.List(L"command");
        int n = 0;
        for (const Command& c : AllCommands()) {
            COutput::CElement element(out, L"command", n++);
            out.Line(L"name", DisplayName(c));
            out.Line(L"usage", CallOf(c));
            out.Line(L"summary", c.summary);
        }
        return 0;
    }
    // A year-in-name command also by its bare prefix, as the list names it.
    const Command* c = FindCommand(a[0]);
    for (const Command& each : AllCommands())
        if (c == nullptr && std::wstring_view(a[0]) == each.name)
            c = &each;
    if (c == nullptr) {
        out.Error(L"vekinfo: unknown command \"" + std::wstring(a[0]) + L"\"; vekinfo help lists the commands.");
        return 2;
    }
    if (!out.IsJson()) {
        const auto indent = [](const wchar_t* lines) {
            std::wstring text;
            for (std::wstring_view rest = lines; !rest.empty();) {
                const std::size_t end = rest.find(L'\n');
                text.append(L"  ").append(rest.substr(0, end)).append(L"\n");
                rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
            }
            return text;
        };
        std::wstring text = L"usage: vekinfo " + CallOf(*c) + L"\n" + c->summary + L"\n";
        if (*c->arguments != L'\0')
            text += L"arguments:\n" + indent(c->arguments);
        text += L"output:\n" + indent(c->fields) + L"example:\n  " + c->example + L"\n";
        out.Text(text);
        return 0;
    }
    out.Line(L"command", DisplayName(*c));
    out.Line(L"usage", L"vekinfo " + CallOf(*c));
    out.Line(L"summary", c->summary);
    Pairs(out, c->arguments, L"argument");
    Pairs(out, c->fields, L"field");
    out.Line(L"example", c->example);
    return 0;
}

}  // namespace vek::tools

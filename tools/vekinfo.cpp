// vekinfo: asks the library what it sees on this machine and prints its answers.
#include "tools/Commands.h"

#include "base/Win.h"

#include <string>
#include <string_view>

using vek::tools::Args;
using vek::tools::COutput;
using vek::tools::Command;

namespace {

// The library's hosts have the shell loaded; so has this window onto it, from the system folder.
void LoadShell()
{
    wchar_t system[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    const std::wstring path = std::wstring(system, n) + L"\\shell32.dll";
    ::LoadLibraryW(path.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    bool json = false;
    int i = 1;
    // Options of vekinfo itself come before the command name.
    for (; i < argc && std::wstring_view(argv[i]) == L"--json"; ++i)
        json = true;
    COutput out(json);
    try {
        LoadShell();
        const std::wstring_view first = i < argc ? std::wstring_view(argv[i]) : std::wstring_view();
        if (first == L"--version") {
            if (out.IsJson())
                out.Line(L"version", vek::tools::VersionText());
            else
                out.Text(L"vekinfo " + vek::tools::VersionText() + L"\n");
            out.Finish();
            return i + 1 == argc ? 0 : 2;
        }
        // -h and --help are help itself, asked for: its answer on standard output, exit code 0.
        const bool help = first == L"-h" || first == L"--help";
        const Command* c = help ? vek::tools::FindCommand(L"help")
                                : i < argc ? vek::tools::FindCommand(argv[i]) : nullptr;
        if (c == nullptr) {
            if (i < argc)
                out.Error(L"vekinfo: unknown command \"" + std::wstring(first) +
                          L"\"; vekinfo help lists the commands.");
            else
                out.Error(vek::tools::FullUsage());
            out.Finish();
            return 2;
        }
        Args args;
        args.command = help ? L"help" : argv[i];
        ++i;
        int rc = 0;
        // The year-in-name commands take their arguments as they come.
        for (; !c->prefix && i < argc && std::wstring_view(argv[i]) == L"--central"; i += 3) {
            int type = 0;
            if (i + 2 >= argc || !vek::tools::TakeRegType(args, argv[i + 2], L"--central <regtype>", type)) {
                rc = 2;
                break;
            }
            args.central.emplace_back(argv[i + 1], type);
        }
        for (; rc == 0 && i < argc; ++i)
            args.items.push_back(argv[i]);
        if (rc == 0)
            rc = c->run(out, args);
        if (rc == 2 && !out.ErrorShown())
            out.Error(args.problem.empty() ? vek::tools::UsageOf(*c) : args.problem + L"\n" + vek::tools::UsageOf(*c));
        out.Finish();
        return rc;
    } catch (...) {
        // Nothing of the answer is trusted now; the text needs no memory of its own.
        static constexpr char kJson[] = "{\"error\":\"vekinfo: out of memory\"}\n";
        static constexpr char kText[] = "vekinfo: out of memory\n";
        DWORD written = 0;
        ::WriteFile(::GetStdHandle(json ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), json ? kJson : kText,
                    json ? sizeof kJson - 1 : sizeof kText - 1, &written, nullptr);
        return 1;
    }
}

// vekinfo: asks the library what it sees on this machine and prints its answers.
#include "tools/Commands.h"

#include "base/Win.h"

#include <string>
#include <string_view>

using vek::tools::Args;
using vek::tools::COutput;
using vek::tools::Command;
using vek::tools::ParseInt;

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
        const Command* c = i < argc ? vek::tools::FindCommand(argv[i]) : nullptr;
        if (c == nullptr) {
            out.Error(vek::tools::FullUsage());
            out.Finish();
            return 2;
        }
        Args args;
        args.command = argv[i++];
        int rc = 0;
        // The year-in-name commands take their arguments as they come.
        for (; !c->prefix && i < argc && std::wstring_view(argv[i]) == L"--central"; i += 3) {
            int type = 0;
            if (i + 2 >= argc || !ParseInt(argv[i + 2], type)) {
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
            out.Error(vek::tools::UsageOf(*c));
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

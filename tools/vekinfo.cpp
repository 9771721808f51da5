// vekinfo: asks the library what it sees on this machine and prints its answers.
#include "tools/Commands.h"

#include "platform/Win.h"

#include <string>
#include <string_view>

using vek::tools::Args;
using vek::tools::COutput;
using vek::tools::Command;
using vek::tools::ParseInt;

namespace {

constexpr wchar_t kUsage[] =
    L"usage: vekinfo <command> <arguments>\n"
    L"  cfg-dump <path> <regtype>\n"
    L"  cfg-get <path> <regtype> <section> <key> [<default>]\n"
    L"  cfg-section <path> <regtype> <section> [<central flag>]\n"
    L"  cfg-sections <path> <regtype>\n"
    L"  cfg-set <path> <regtype> <section> <key> <value> [<section> <key> <value> ...]\n"
    L"  cfg-getint <path> <regtype> <section> <key> <default> <flag mode>\n"
    L"  cfg-setint <path> <regtype> <section> <key> <number> <flag mode>\n"
    L"  edition\n"
    L"  central-app-dir [year] | central-r-app-dir <year> | local-app-dir [year] | local-r-app-dir [year]\n"
    L"  user-app-dir <year>\n"
    L"  adapt <text>\n"
    L"  acad-products [<release>]\n"
    L"  working-release [<year>]\n"
    L"  acad-key | acad-profile-key | is-lt | acad-exe [<product key>] | acad-dir [<product key>]"
    L"   (each: [--year <year>] first)\n"
    L"  releases <flag count> [<flag of interest>] [<flag>=<value> ...]\n"
    L"  acr-releases <flag count 2..7> [<flag of interest 1..7>]\n"
    L"  flavour <product name> | plain-name <product name>\n"
    L"  resolve <text> <table choice> | expand <text> | path-without-vars <text> <table choice>\n"
    L"  path-variables <alias flag>\n"
    L"  local-config-dir | local-r-config-dir | dir-value <name>\n"
    L"  support-path [<all profiles>] | find-file <name>\n"
    L"  acad-appdata-dir <form> | legacy-expand <text>\n"
    L"  cuix-workspaces <file> | cuix-tabs <file> [<workspace>] | cuix-partials <file> | cuix-fill <file>\n"
    L"  product-tabs\n"
    L"  installations <year> <product option> <without-CUIx flag>\n"
    L"  acad-dirs <year> | roamable-dirs <year>\n"
    L"  acad-dirs-<year> [--non-pure] | roamable-dirs-<year> [--non-pure]\n"
    L"  set-acad-version <R-number>\n"
    L"  known-folder <name>\n"
    L"  shell-folder <name>\n"
    L"  shell-folders\n"
    L"Every cfg- command takes any number of \"--central <path> <regtype>\" right after its name.";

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
    COutput out;
    try {
        LoadShell();
        const Command* c = argc >= 2 ? vek::tools::FindCommand(argv[1]) : nullptr;
        if (c == nullptr) {
            out.Error(kUsage);
            return 2;
        }
        Args args;
        args.command = argv[1];
        int i = 2;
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
        if (rc == 2)
            out.Error(kUsage);
        return rc;
    } catch (...) {
        out.Error(L"vekinfo: out of memory");
        return 1;
    }
}

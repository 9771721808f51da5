// vekinfo's path variable commands: resolve, expand, path-without-vars, path-variables, legacy-expand.
#include "tools/Commands.h"

#include "config/CfgReader.h"
#include "product/Legacy.h"
#include "product/PathVariables.h"

#include <string>

namespace vek::tools {
namespace {

// The bool picks the library call at compile time: true asks CCfgReader::GetPathWithoutVars, false
// ResolvePathVariables, and both fill portable and expanded from the same path and table choice.
// The library's result is printed, not returned, so 0 here does not mean the path was resolved.
template <bool Store>
int ResolveCommand(COutput& out, const Args& a)
{
    int choice = 0;
    // The count is tested first, so TakeNumber is not asked for an argument that is not there.
    if (a.size() != 2 || !TakeNumber(a, 1, L"<table choice>", choice))
        return 2;
    std::wstring portable, expanded;
    const int result = Store ? CCfgReader::GetPathWithoutVars(portable, expanded, a[0], choice)
                             : vek::ResolvePathVariables(portable, expanded, a[0], choice);
    out.Line(L"result", result);
    out.Line(L"portable", portable);
    out.Line(L"expanded", expanded);
    return 0;
}

}  // namespace

int Resolve(COutput& out, const Args& a) { return ResolveCommand<false>(out, a); }
int PathWithoutVars(COutput& out, const Args& a) { return ResolveCommand<true>(out, a); }

int Expand(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    std::wstring value;
    out.Line(L"result", vek::ExpandPathVariables(a[0], value));
    out.Line(L"value", value);
    return 0;
}

int PathVariables(COutput& out, const Args& a)
{
    int alias = 0;
    if (a.size() != 1 || !TakeNumber(a, 0, L"<alias flag>", alias))
        return 2;
    CStringArray names, paths;
    vek::BuildPathVariableTable(names, paths, alias);
    // The two lists run in parallel: path[i] belongs to name[i].
    out.List(L"name", names);
    out.List(L"path", paths);
    return 0;
}

int LegacyExpand(COutput& out, const Args& a)
{
    if (a.size() != 1)
        return 2;
    wchar_t buffer[260];
    // The line is written while buffer, which the call may fill, is still in scope.
    out.Line(L"value", vek::ExpandLegacyVariables(a[0], buffer));
    return 0;
}

}  // namespace vek::tools

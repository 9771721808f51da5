// The one table of vekinfo's commands.
#include "tools/Commands.h"

#include <string_view>

namespace vek::tools {
namespace {

constexpr Command kCommands[] = {
    {L"cfg-dump", CfgDump},
    {L"cfg-get", CfgGet},
    {L"cfg-section", CfgSection},
    {L"cfg-sections", CfgSections},
    {L"cfg-set", CfgSet},
    {L"cfg-getint", CfgGetInt},
    {L"cfg-setint", CfgSetInt},
    {L"edition", Edition},
    {L"central-app-dir", CentralAppDir},
    {L"central-r-app-dir", CentralRAppDir},
    {L"local-app-dir", LocalAppDir},
    {L"local-r-app-dir", LocalRAppDir},
    {L"user-app-dir", UserAppDir},
    {L"adapt", Adapt},
    {L"acad-products", AcadProducts},
    {L"working-release", WorkingRelease},
    {L"acad-key", AcadKey},
    {L"acad-profile-key", AcadProfileKey},
    {L"acad-exe", AcadExe},
    {L"acad-dir", AcadDir},
    {L"is-lt", IsLt},
    {L"releases", Releases},
    {L"acr-releases", AcrReleases},
    {L"flavour", Flavour},
    {L"plain-name", PlainName},
    {L"resolve", Resolve},
    {L"expand", Expand},
    {L"path-without-vars", PathWithoutVars},
    {L"path-variables", PathVariables},
    {L"local-config-dir", LocalConfigDir},
    {L"local-r-config-dir", LocalRConfigDir},
    {L"dir-value", DirValue},
    {L"support-path", SupportPath},
    {L"find-file", FindFile},
    {L"acad-appdata-dir", AcadAppDataDir},
    {L"legacy-expand", LegacyExpand},
    {L"cuix-workspaces", CuixWorkspaces},
    {L"cuix-tabs", CuixTabs},
    {L"cuix-partials", CuixPartials},
    {L"cuix-fill", CuixFill},
    {L"product-tabs", ProductTabs},
    {L"installations", Installations},
    {L"acad-dirs", AcadDirs},
    {L"roamable-dirs", RoamableDirs},
    {L"acad-dirs-", YearDirs, true},
    {L"roamable-dirs-", YearDirs, true},
    {L"set-acad-version", SetVersion},
    {L"known-folder", KnownFolder},
    {L"shell-folder", ShellFolder},
    {L"shell-folders", ShellFolders},
};

}  // namespace

const Command* FindCommand(std::wstring_view name)
{
    for (const Command& c : kCommands)
        if (!c.prefix && name == c.name)
            return &c;
    for (const Command& c : kCommands)
        if (c.prefix && name.starts_with(c.name))
            return &c;
    return nullptr;
}

}  // namespace vek::tools

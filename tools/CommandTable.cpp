// The one table of vekinfo's commands: name, handler, usage, meaning, arguments, fields, example.
#include "tools/Commands.h"

#include <string_view>

namespace vek::tools {
namespace {

// The argument help shared by the store commands. These are macros and not constants because the
// compiler joins neighbouring string literals only, and the table builds its help texts that way.
// Each argument takes one "name: meaning" line, and the text ends with a line break so that a
// command's own arguments can follow directly, as <section> does in cfg-get. The <regtype> values
// named here are the six that TakeRegType accepts, so a change to one needs the other.
#define VEK_STORE L"--central <path> <regtype>: any number of them, right after the name, give the store a central chain, in order\n" \
                  L"<path>: a registry path (HKEY_CURRENT_USER\\...) or a file path\n" \
                  L"<regtype>: 0 or 1 for the process's registry view, 256 or 257 for the 64-bit view, 512 or 513 for the 32-bit view\n"
// Goes in front of a usage text, not into the argument help, hence the space at its end and no
// line break: cfg-dump's usage becomes "[--central <path> <regtype> ...] <path> <regtype>".
#define VEK_CENTRAL L"[--central <path> <regtype> ...] "
// What every store command tells first: what it opened.
#define VEK_OPENED L"exists: 1 when the store's file or key exists\nreason: why the store could not be read, or after saved=0 why the change was not saved\n" \
                   L"step: where that failed: open, read, lock, write or replace\n"

// One row per command, in the order name, handler, usage, summary, argument help, output fields,
// example. The help texts hold one "name: meaning" line per argument or field, separated by line
// breaks, and an empty string where there is nothing to tell. The field names repeat what the
// handlers print, such as was.CurProd from SetVersion, so a renamed output line needs its row
// changed as well. The closing true marks a name that is only the beginning of a command, with the
// year following it; rows without it are matched whole. FindCommand takes the first match, so a
// second row with the same name would not be reached.
constexpr Command kCommands[] = {
    {L"cfg-dump", CfgDump, VEK_CENTRAL L"<path> <regtype>", L"Loads a configuration store and shows its state and lines.",
     VEK_STORE,
     L"m_IsInit: 1 when the store loaded\n" VEK_OPENED L"m_IsRegistry: 1 for a registry store\n"
     L"m_FileType: the text encoding (0 none, 1 ANSI, 2 UTF-16 LE, ...)\nm_HasChanged: 1 when loading changed the lines\n"
     L"m_Data: the store's lines, \"[section]\" and \"key=value\"",
     L"vekinfo cfg-dump \"HKEY_CURRENT_USER\\Software\\Vekto\\Vek Tessary 2020\" 0"},
    {L"cfg-get", CfgGet, VEK_CENTRAL L"<path> <regtype> <section> <key> [<default>]", L"Reads one value of a store.",
     VEK_STORE L"<section>: the section (a subkey path for a registry store)\n<key>: the value's name\n"
     L"<default>: given back when the section exists but the key does not",
     L"result: 1 when found (or the default applied), 0 otherwise\nvalue: the value\n" VEK_OPENED, L"vekinfo cfg-get C:\\Cfg\\user.ini 0 S k"},
    {L"cfg-section", CfgSection, VEK_CENTRAL L"<path> <regtype> <section> [<central flag>]",
     L"Lists the entries of one section.",
     VEK_STORE L"<section>: the section\n<central flag>: 1 (default) to add the central chain's entries, 0 not to",
     L"result: 1 when the section was found\nkey: the entries' names in file order\nvalue: their values\n" VEK_OPENED,
     L"vekinfo cfg-section C:\\Cfg\\user.ini 0 S 0"},
    {L"cfg-sections", CfgSections, VEK_CENTRAL L"<path> <regtype>", L"Lists the section names of a store and its central chain.",
     VEK_STORE, L"name: the section names, this store's first\n" VEK_OPENED, L"vekinfo cfg-sections C:\\Cfg\\user.ini 0"},
    {L"cfg-set", CfgSet, VEK_CENTRAL L"<path> <regtype> <section> <key> <value> [<section> <key> <value> ...]",
     L"Sets values and saves the store.",
     VEK_STORE L"<section> <key> <value>: one value to set, repeated for more",
     L"result: per value, 1 when set\nm_HasChanged: 1 when the store changed\n" VEK_OPENED
     L"saved: after a change, 1 when it reached the file or key, 0 (exit code 1) when not",
     L"vekinfo cfg-set C:\\Cfg\\user.ini 0 S k new"},
    {L"cfg-getint", CfgGetInt, VEK_CENTRAL L"<path> <regtype> <section> <key> <default> <flag mode>",
     L"Reads a value as a number.",
     VEK_STORE L"<section> <key>: the value\n<default>: the number for a missing key\n"
     L"<flag mode>: 1 reads \"True\"/\"False\" as 1/0",
     L"result: 1 when the section was found\nvalue: the number\n" VEK_OPENED, L"vekinfo cfg-getint C:\\Cfg\\user.ini 0 T flag 0 1"},
    {L"cfg-setint", CfgSetInt, VEK_CENTRAL L"<path> <regtype> <section> <key> <number> <flag mode>",
     L"Sets a value from a number and saves the store.",
     VEK_STORE L"<section> <key>: the value\n<number>: the number\n<flag mode>: 1 writes \"True\"/\"False\"",
     L"result: 1 when set\n" VEK_OPENED L"saved: after a change, 1 when it reached the file or key, 0 (exit code 1) when not",
     L"vekinfo cfg-setint C:\\Cfg\\user.ini 0 T flag 1 1"},
    {L"edition", Edition, L"", L"Detects the product edition from the library's own module folder (for vekinfo, the folder of vekinfo.exe): "
     L"the marker files \"Vek Tessary 2020.txt\", \"Vek Quillfern 2020.txt\" and \"Vek Tessary_ExtACA 2020.txt\" there, "
     L"the module's name, the folders below UserDataCache\\AppData\\Vekto\\ there, then setup media (Setup.cfg, Autorun.inf).",
     L"",
     L"result: 1 when detected\ncode: the edition's code\nname: its display name\n"
     L"quillfern: 1 for the Quillfern edition\ntessary: 1 for the Tessary edition",
     L"vekinfo edition"},
    {L"central-app-dir", CentralAppDir, L"[<year>]", L"The product's central (installation) folder.",
     L"<year>: the product year; without it the fixed form", L"value: the folder, empty when not found",
     L"vekinfo central-app-dir 2020"},
    {L"central-r-app-dir", CentralRAppDir, L"<year>", L"The Pirk product's central folder for a year.",
     L"<year>: the product year", L"value: the folder, empty when not found", L"vekinfo central-r-app-dir 2020"},
    {L"local-app-dir", LocalAppDir, L"[<year>]", L"The product's local folder.",
     L"<year>: the product year; without it the fixed form", L"value: the folder, empty when not found",
     L"vekinfo local-app-dir 2020"},
    {L"local-r-app-dir", LocalRAppDir, L"[<year>]", L"The Pirk product's local folder.",
     L"<year>: the product year; without it the fixed form", L"value: the folder, empty when not found",
     L"vekinfo local-r-app-dir"},
    {L"user-app-dir", UserAppDir, L"<year>", L"The product's per-user data folder for a year.",
     L"<year>: the product year", L"value: the folder, empty when not found", L"vekinfo user-app-dir 2020"},
    {L"adapt", Adapt, L"<text>", L"A base product name as the detected edition names it.", L"<text>: a name",
     L"value: the adapted name", L"vekinfo adapt VekTessary_2020_CFG_L"},
    {L"known-folder", KnownFolder, L"<name>", L"A known folder by its name.", L"<name>: e.g. appdata, programdata",
     L"result: 1 when known\nvalue: the folder", L"vekinfo known-folder appdata"},
    {L"shell-folder", ShellFolder, L"<name>", L"A folder of the shell's \"Shell Folders\" list.",
     L"<name>: e.g. AppData, Personal", L"result: 1 when found\nvalue: the folder", L"vekinfo shell-folder AppData"},
    {L"shell-folders", ShellFolders, L"", L"Every folder of the shell's \"Shell Folders\" lists.", L"",
     L"result: 1 when listed\nname: the folders' names\npath: their folders, in the same order", L"vekinfo shell-folders"},
    {L"acad-products", AcadProducts, L"[<release>]", L"AutoCAD's product keys in the library's order.",
     L"<release>: a release such as R23.1; without it every release", L"result: 1 when any was found\nkey: the product keys",
     L"vekinfo acad-products R23.1"},
    {L"working-release", WorkingRelease, L"[<year>]", L"The AutoCAD release the library works with.",
     L"<year>: selects the release of that AutoCAD year first", L"value: the release, such as R23.1",
     L"vekinfo working-release 2020"},
    {L"acad-key", AcadKey, L"[--year <year>]", L"The current AutoCAD product's key.",
     L"--year <year>: selects the release of that year first", L"value: the key, empty when none",
     L"vekinfo acad-key --year 2020"},
    {L"acad-profile-key", AcadProfileKey, L"[--year <year>]", L"The current AutoCAD profile's key.",
     L"--year <year>: selects the release of that year first", L"value: the key, empty when none",
     L"vekinfo acad-profile-key"},
    {L"acad-exe", AcadExe, L"[--year <year>] [<product key>]", L"The AutoCAD executable of a product key.",
     L"--year <year>: selects the release of that year first\n<product key>: the key; without it the current product",
     L"value: the executable's path, empty when none", L"vekinfo acad-exe"},
    {L"acad-dir", AcadDir, L"[--year <year>] [<product key>]", L"The AutoCAD folder of a product key.",
     L"--year <year>: selects the release of that year first\n<product key>: the key; without it the current product",
     L"value: the folder, empty when none", L"vekinfo acad-dir"},
    {L"is-lt", IsLt, L"[--year <year>]", L"Whether the current AutoCAD is an LT product.",
     L"--year <year>: selects the release of that year first", L"result: 1 for AutoCAD LT", L"vekinfo is-lt"},
    {L"releases", Releases, L"<flag count> [<flag of interest>] [<flag>=<value> ...]",
     L"Release detection with the given number of flags.",
     L"<flag count>: 72, 69, 66, 63, 60, 57, 54, 51, 48 or 36\n<flag of interest>: the flag whose release counts (1..count)\n"
     L"<flag>=<value>: a flag set before the call",
     L"result: the detection's result\nfound: the number of the flag found, 0 for none\nkey: the product key\n"
     L"profile: the profile key\nexe: the executable\nflag: the numbers of the flags that are 1 afterwards",
     L"vekinfo releases 72 44"},
    {L"acr-releases", AcrReleases, L"<flag count 2..7> [<flag of interest 1..7>]",
     L"Release detection by product codes (2006 onwards).",
     L"<flag count 2..7>: the number of flags\n<flag of interest 1..7>: the flag whose release counts",
     L"result: the detection's result\nfound: the number of the flag found, 0 for none\nkey: the product key\n"
     L"profile: the profile key\nexe: the executable\nflag: every flag's value afterwards, flag 1 first",
     L"vekinfo acr-releases 7"},
    {L"flavour", Flavour, L"<product name>", L"The flavour index of an AutoCAD product name.", L"<product name>: a product name",
     L"value: the index", L"vekinfo flavour \"AutoCAD Architecture 2020\""},
    {L"plain-name", PlainName, L"<product name>", L"Whether a product name is plain AutoCAD.",
     L"<product name>: a product name", L"result: 1 for plain AutoCAD\nhint: what else it is", L"vekinfo plain-name \"AutoCAD 2020\""},
    {L"resolve", Resolve, L"<text> <table choice>", L"A path in its portable form (path variables) and expanded.",
     L"<text>: a path\n<table choice>: 1 for the variable table with the aliases, 0 (or any other number) for the one without",
     L"result: 1 when resolved\nportable: with variables\nexpanded: with folders", L"vekinfo resolve C:\\Data\\x 0"},
    {L"expand", Expand, L"<text>", L"Expands the path variables of a text.", L"<text>: a text with %variables%",
     L"result: 1 when expanded\nvalue: the text", L"vekinfo expand %APPDATA%\\x"},
    {L"path-without-vars", PathWithoutVars, L"<text> <table choice>", L"The store's portable and expanded form of a path.",
     L"<text>: a path\n<table choice>: 1 for the variable table with the aliases, 0 (or any other number) for the one without",
     L"result: 1 for a path\nportable: with variables\nexpanded: with folders", L"vekinfo path-without-vars C:\\plain 1"},
    {L"path-variables", PathVariables, L"<alias flag>", L"The path variable table after filtering.",
     L"<alias flag>: 1 to add the aliases", L"name: the variables\npath: their values, in the same order",
     L"vekinfo path-variables 0"},
    {L"local-config-dir", LocalConfigDir, L"", L"The product's per-user configuration folder.", L"",
     L"value: the folder\nenv: the environment variable naming it, as this process holds it afterwards",
     L"vekinfo local-config-dir"},
    {L"local-r-config-dir", LocalRConfigDir, L"", L"The Pirk product's per-user configuration folder.", L"",
     L"value: the folder\nenv: the environment variable naming it, as this process holds it afterwards",
     L"vekinfo local-r-config-dir"},
    {L"dir-value", DirValue, L"<name>", L"A named folder of the per-user folder list file.", L"<name>: the folder's name",
     L"value: the folder, empty when not found", L"vekinfo dir-value Vorlagen"},
    {L"support-path", SupportPath, L"[<all profiles>]", L"The support path of the current AutoCAD profile.",
     L"<all profiles>: 1 to take every profile's", L"result: 1 when found\npath: the folders", L"vekinfo support-path"},
    {L"find-file", FindFile, L"<name>", L"Searches a file along AutoCAD's support path.", L"<name>: a file name",
     L"result: 1 when found\npath: the file", L"vekinfo find-file acad.pgp"},
    {L"acad-appdata-dir", AcadAppDataDir, L"<form>", L"AutoCAD's per-user data folder.",
     L"<form>: 0 for the folder below the user's AppData folder, 1 for the same folder moved to the machine-wide "
     L"data folder (empty when it lies outside AppData)", L"value: the folder, empty when none", L"vekinfo acad-appdata-dir 0"},
    {L"legacy-expand", LegacyExpand, L"<text>", L"Expands the legacy variables of a text.", L"<text>: a text",
     L"value: the text", L"vekinfo legacy-expand %Vorlagen%\\x"},
    {L"cuix-workspaces", CuixWorkspaces, L"<file>", L"The workspace names of a CUIx file.", L"<file>: a .cuix file",
     L"result: 1 when read\nname: the workspaces", L"vekinfo cuix-workspaces C:\\x\\ACAD.CUIX"},
    {L"cuix-tabs", CuixTabs, L"<file> [<workspace>]", L"The product's ribbon tabs in a CUIx file's workspace.",
     L"<file>: a .cuix file\n<workspace>: the workspace; without it the first", L"result: 1 when read\ntab: the tab ids",
     L"vekinfo cuix-tabs C:\\x\\ACAD.CUIX Einer"},
    {L"cuix-partials", CuixPartials, L"<file>", L"The partial menu files a CUIx file names.", L"<file>: a .cuix file",
     L"result: 1 when read\nfile: the partial menu files", L"vekinfo cuix-partials C:\\x\\ACAD.CUIX"},
    {L"cuix-fill", CuixFill, L"<file>", L"The workspaces of a CUIx file with the product menu's state in each.",
     L"<file>: a .cuix file",
     L"result: 1 when read\nname: the workspaces\nstate: per workspace, 1 when it holds every product tab",
     L"vekinfo cuix-fill C:\\x\\ACAD.CUIX"},
    {L"product-tabs", ProductTabs, L"", L"The ribbon tabs of the product's own CUIx file.", L"",
     L"result: 1 when read\ntab: the tab ids", L"vekinfo product-tabs"},
    {L"installations", Installations, L"<year> <product option> <without-CUIx flag>",
     L"The AutoCAD installations of a year with their profiles and workspaces.",
     L"<year>: the AutoCAD year\n<product option>: 1 to add the product's own profile and workspaces\n"
     L"<without-CUIx flag>: 1 not to read CUIx files",
     L"result: 1 when one with an executable was found; with <product option> 1 it needs the product's own CUIx file "
     L"(_VekTessary_.cuix) and the CUIx module (menpack.dll) beside vekinfo.exe, and is 0 without them\n"
     L"info: per installation m_KeyName, m_Name, m_State, m_AcadExe, m_ProductKey, m_ProductCode, m_SerialNumber, "
     L"profile\nprofile: per profile m_Name, m_State, m_MenuFile, m_IsPureAcadProfile, m_CreatedFrom, workspace\n"
     L"workspace: per workspace m_Name, m_State",
     L"vekinfo installations 2020 0 1"},
    {L"acad-dirs", AcadDirs, L"<year>", L"The installation folders of the AutoCAD products of a year.",
     L"<year>: the AutoCAD year",
     L"result: 1 when any was found\nlt, acad, architecture, electrical, civil: the folders, (untouched) when not written",
     L"vekinfo acad-dirs 2020"},
    {L"roamable-dirs", RoamableDirs, L"<year>", L"The roamable folders of the AutoCAD products of a year.",
     L"<year>: the AutoCAD year",
     L"result: 1 when any was found\nlt, acad, architecture, electrical, civil: the folders, (untouched) when not written",
     L"vekinfo roamable-dirs 2020"},
    {L"acad-dirs-", YearDirs, L"[--non-pure]", L"acad-dirs-<year>: the year-in-name form of acad-dirs (2004..2024).",
     L"<year>: the AutoCAD year, part of the name\n--non-pure: counts non-pure AutoCAD installations too",
     L"result: 1 when any was found\nlt, acad, architecture: the folders", L"vekinfo acad-dirs-2020 --non-pure", true},
    {L"roamable-dirs-", YearDirs, L"[--non-pure]",
     L"roamable-dirs-<year>: the year-in-name form of roamable-dirs (2007..2024).",
     L"<year>: the AutoCAD year, part of the name\n--non-pure: counts non-pure AutoCAD installations too",
     L"result: 1 when any was found\nlt, acad, architecture: the folders", L"vekinfo roamable-dirs-2020", true},
    {L"set-acad-version", SetVersion, L"<R-number>", L"Makes a release AutoCAD's current version (writes the user's keys).",
     L"<R-number>: a release such as R23.1",
     L"result: 1 when set\nCurProd, CurVer: the user's current product and release afterwards\n"
     L"ReleaseCurVer, LastLaunchedProduct: the release's current product afterwards\n"
     L"was.CurProd, was.CurVer, was.ReleaseCurVer, was.LastLaunchedProduct: the same before the call (for the "
     L"release asked for), to set back a mistaken call",
     L"vekinfo set-acad-version R23.1"},
    {L"report", Report, L"[--all]",
     L"What the library sees on this machine, section by section, where it looked and why it found nothing; it only reads.",
     L"--all: lists the path variables (JSON always does)",
     L"edition: the edition and the module folder it was detected from\n"
     L"folders: the central, local and user folders for the product year (2020)\n"
     L"config: the configuration folders and the environment variables they set\n"
     L"path-variables: counts, the number of path variables and of their folders that are missing; with --all (and in "
     L"JSON) name and path, the variables after filtering and their values, as path-variables gives them\n"
     L"acad: the AutoCAD products in the library's order, the working release, the current product's key, "
     L"executable and folder\ninstallations: the installations with profiles, workspaces and product menu state\n"
     L"support-path: the support path of the current profile\n"
     L"looked: in each section, where it looked: key and view, file, variable\n"
     L"missing: in each section, one line per thing not found or not usable and why: missing, "
     L"wrong view: found in the 64-bit view (or 32-bit), skipped: no LocaleID, not a folder, not a file, relative\n"
     L"error: in a section, why that part could not be read",
     L"vekinfo --json report"},
    {L"help", Help, L"[<command>]", L"The commands, or one command's usage, arguments, output and an example.",
     L"<command>: a command's name",
     L"command: without <command>, every command's name, usage and summary; with it, its name\n"
     L"usage: how the command is called\nsummary: what it tells\nargument: each argument's name and meaning\n"
     L"field: each output field's name and meaning\nexample: a call",
     L"vekinfo help cfg-get"},
};

#undef VEK_STORE
#undef VEK_CENTRAL
#undef VEK_OPENED

}  // namespace

// Hands out a view of the table, not a copy. The array lives as long as the program, so the span
// and the text in its rows stay valid. The rows come in table order and include the two
// year-in-name rows, whose names end in "-" and are not commands as they stand; code that lists or
// runs the rows has to look at prefix to tell them apart.
std::span<const Command> AllCommands() { return kCommands; }

// Looks a command up by what the user typed, in two passes: whole names first, then the
// beginnings. The order matters when a whole name also starts with a prefix row's name, because
// the whole name then wins wherever its row stands. The comparison is by exact characters, so
// "Acad-Key" does not find "acad-key". The pointer returned refers to a row of the table, stays
// valid for the whole run and is not the caller's to free.
const Command* FindCommand(std::wstring_view name)
{
    // Prefix rows are left out here, since "acad-dirs-" typed without a year would otherwise match
    // its row exactly and reach the handler with no year in the name. "acad-dirs" is found in this
    // pass, as a command of its own.
    for (const Command& c : kCommands)
        if (!c.prefix && name == c.name)
            return &c;
    // The name must be longer than the prefix, so at least one character has to follow it.
    // "acad-dirs-2020" has 14 characters against the 10 of "acad-dirs-" and gives the YearDirs
    // row; "acad-dirs-" alone gives nothing. What follows is not checked here: "acad-dirs-x" finds
    // the same row. Neither of the two prefixes begins with the other, so their order does not
    // matter; a new prefix that extended an existing one would have to stand before it.
    for (const Command& c : kCommands)
        if (c.prefix && name.starts_with(c.name) && name.size() > std::wstring_view(c.name).size())
            return &c;
    // An unknown or empty name ends here, since no row has an empty name; the caller has to test
    // for nullptr before it uses the row.
    return nullptr;
}

}  // namespace vek::tools

// vekinfo's commands: the arguments a handler gets, the command table, and the handlers by area.
#pragma once

#include "platform/ComPtr.h"
#include "tools/Output.h"

#include <climits>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vek {
class CAutoCADInfos;
class CCfgReader;
}

namespace vek::tools {

struct Args {
    // The command's name as typed (the year-in-name commands read their year from it).
    const wchar_t* command = L"";
    std::vector<const wchar_t*> items;
    // Central stores, in chain order: the store's own central store first.
    std::vector<std::pair<const wchar_t*, int>> central;
    // Which argument was wrong and why, for the usage line; set by the Take functions below.
    mutable std::wstring problem;
    std::size_t size() const { return items.size(); }
    const wchar_t* operator[](std::size_t i) const { return items[i]; }
};

// A handler gives 0 when the command ran, 2 for a wrong call (the caller prints the usage).
using Handler = int (*)(COutput&, const Args&);

struct Command {
    const wchar_t* name;
    Handler run;
    // The arguments after the name, as the usage line shows them.
    const wchar_t* usage;
    // What the command tells, in one line.
    const wchar_t* summary;
    // "<argument>: meaning" lines, and "field: meaning" lines of the output.
    const wchar_t* arguments;
    const wchar_t* fields;
    // A call as one would type it.
    const wchar_t* example;
    // The name is a prefix followed by a part of the command (acad-dirs-<year>).
    bool prefix = false;
};

// Reads text, the argument name, as a number from low to high; otherwise notes in a.problem which
// argument is wrong and why, and gives false.
bool TakeNumberText(const Args& a, const wchar_t* text, const wchar_t* name, int& value, int low = INT_MIN,
                    int high = INT_MAX);
// The same for items[index].
bool TakeNumber(const Args& a, std::size_t index, const wchar_t* name, int& value, int low = INT_MIN,
                int high = INT_MAX);
// A store's registry type: 0 or 1 (the process's view), 256 or 257 (64-bit), 512 or 513 (32-bit).
bool TakeRegType(const Args& a, const wchar_t* text, const wchar_t* name, int& value);

// The command named name (exact names before prefixes); null for none.
const Command* FindCommand(std::wstring_view name);
// Every command, in the order help lists them.
std::span<const Command> AllCommands();
// The name as help shows it: acad-dirs-<year> for a year-in-name command.
std::wstring DisplayName(const Command& c);
// "usage: vekinfo <name> <usage>" and where to read more.
std::wstring UsageOf(const Command& c);
// The usage of every command.
std::wstring FullUsage();
// vekinfo's version and the source revision it was built from, as the library's version string.
std::wstring VersionText();

int Help(COutput& out, const Args& a);
// What the library sees on this machine, section by section; it only reads.
int Report(COutput& out, const Args& a);

// Opens the store named by the first two arguments, with its central chain; null when they are
// not a path and a number.
std::unique_ptr<CCfgReader> OpenStore(const Args& a);

// Configuration stores.
int CfgDump(COutput& out, const Args& a);
int CfgGet(COutput& out, const Args& a);
int CfgSection(COutput& out, const Args& a);
int CfgSections(COutput& out, const Args& a);
int CfgSet(COutput& out, const Args& a);
int CfgGetInt(COutput& out, const Args& a);
int CfgSetInt(COutput& out, const Args& a);

// The product: edition, its folders, names adapted to the edition, shell and known folders.
int Edition(COutput& out, const Args& a);
int CentralAppDir(COutput& out, const Args& a);
int CentralRAppDir(COutput& out, const Args& a);
int LocalAppDir(COutput& out, const Args& a);
int LocalRAppDir(COutput& out, const Args& a);
int UserAppDir(COutput& out, const Args& a);
int Adapt(COutput& out, const Args& a);
int LocalConfigDir(COutput& out, const Args& a);
int LocalRConfigDir(COutput& out, const Args& a);
int DirValue(COutput& out, const Args& a);
int KnownFolder(COutput& out, const Args& a);
int ShellFolder(COutput& out, const Args& a);
int ShellFolders(COutput& out, const Args& a);

// Path variables and legacy variables.
int Resolve(COutput& out, const Args& a);
int Expand(COutput& out, const Args& a);
int PathWithoutVars(COutput& out, const Args& a);
int PathVariables(COutput& out, const Args& a);
int LegacyExpand(COutput& out, const Args& a);

// AutoCAD's keys, releases, product names, support path and version.
int AcadProducts(COutput& out, const Args& a);
int WorkingRelease(COutput& out, const Args& a);
int AcadKey(COutput& out, const Args& a);
int AcadProfileKey(COutput& out, const Args& a);
int AcadExe(COutput& out, const Args& a);
int AcadDir(COutput& out, const Args& a);
int IsLt(COutput& out, const Args& a);
int Releases(COutput& out, const Args& a);
int AcrReleases(COutput& out, const Args& a);
int Flavour(COutput& out, const Args& a);
int PlainName(COutput& out, const Args& a);
int SupportPath(COutput& out, const Args& a);
int FindFile(COutput& out, const Args& a);
int AcadAppDataDir(COutput& out, const Args& a);
int SetVersion(COutput& out, const Args& a);

// AutoCAD installations, their folders, and CUIx files.
int CuixWorkspaces(COutput& out, const Args& a);
int CuixTabs(COutput& out, const Args& a);
int CuixPartials(COutput& out, const Args& a);
int CuixFill(COutput& out, const Args& a);
int ProductTabs(COutput& out, const Args& a);
int Installations(COutput& out, const Args& a);
int AcadDirs(COutput& out, const Args& a);
int RoamableDirs(COutput& out, const Args& a);
int YearDirs(COutput& out, const Args& a);
// The installations with their profiles and workspaces, as the installations command gives them.
void WriteInstallations(COutput& out, const CAutoCADInfos& infos);

// COM for the DOM documents of the CUIx and installation commands.
using CComForCommand = vek::CComScope;

}  // namespace vek::tools

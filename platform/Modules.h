// The own module, exports of companion modules found at run time, and the load-failure log.
#pragma once

#include "base/Export.h"
#include "base/Win.h"

#include <string>

namespace vek {

// A companion's table of functions, handed out by an export without arguments.
using ExportsTable = void* const*;

// The module that holds the library: the one its host set, else the process's main executable.
VEK_API HMODULE GetOwnModule() noexcept;
// For a host that carries the library in a module of its own; call it during start-up.
VEK_API void SetOwnModule(HMODULE module) noexcept;
// The full path of module (null: the process's main executable); empty when it is not available
// or does not fit a path buffer, a cut path being no path.
std::wstring GetModulePath(HMODULE module);
// The own module's folder, with its trailing backslash; empty when the path is not available.
std::wstring GetOwnModuleFolder();

// The export's address, or null (and a line in the load-failure log, when that log exists).
FARPROC ResolveExport(HMODULE module, const char* name);
FARPROC ResolveExport(HMODULE module, const wchar_t* name);
// Appends "module path;name" to the load-failure log when that file exists. True when written.
bool LogExportFailure(HMODULE module, const wchar_t* name);
// The path of the load-failure log in the temporary folder.
std::wstring ExportFailureLogPath();

// An export of a system module that every process has loaded (ntdll.dll, kernel32.dll), or null;
// nothing is loaded and nothing logged. Such a module stays for the life of the process.
FARPROC SystemExport(const wchar_t* module, const char* name) noexcept;

// The module of that name when it is loaded, pinned for the life of the process (a function
// remembered from it then stays callable whoever loaded it lets it go); null when not loaded.
HMODULE PinLoadedModule(const wchar_t* name) noexcept;
// The same for a module handle the caller holds; gives the handle back.
HMODULE PinModule(HMODULE module) noexcept;

// The configuration-reader module's table (looked up again with refresh == 1), or the all-null table.
ExportsTable GetSetrixExports(int refresh);
// A table whose every entry reads as missing.
ExportsTable NullExportsTable() noexcept;

// The table of a companion's "?GetExportsObject@@YA_JXZ"-style export (a function without
// arguments whose 64-bit result holds the table's address: the whole of it in a 64-bit process,
// its low 32 bits in a 32-bit one; see TableFromExportResult); null for none.
ExportsTable CallExportsFunction(FARPROC function);

}  // namespace vek

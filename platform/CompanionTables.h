// The entries of the companion modules' function tables that the library calls, by position.
// The companions fill their tables at these positions; every other entry is null.
#pragma once

#include <cstdint>

namespace vek {

// A table export's result: a 64-bit integer that holds the table's whole address in a 64-bit
// process and its address in the low 32 bits (the high half zero) in a 32-bit one, which is what
// the 32-bit modules have always given.
inline long long TableToExportResult(const void* table) noexcept
{
    return static_cast<long long>(reinterpret_cast<std::uintptr_t>(table));
}
inline void* const* TableFromExportResult(long long result) noexcept
{
    // In a 32-bit process the cast to uintptr_t keeps the low 32 bits, as it always did.
    return reinterpret_cast<void* const*>(static_cast<std::uintptr_t>(static_cast<unsigned long long>(result)));
}

// The configuration-reader module (setrix.dll): its "?GetExportsObject@@YA_JXZ" table.
enum SetrixEntry : int {
    kSetrixVersion = 0,            // int ()
    kSetrixReadProfileString = 1,  // int (file, section, name, 260-character buffer)
};

// The CUIx package reader (menpack.dll): its "?GetExportsObject@@YA_JXZ" table.
enum MenpackEntry : int {
    kMenpackOpen = 1,        // open a package
    kMenpackClose = 2,       // close what open gave
    kMenpackExtract = 6,     // extract one part into a file
    kMenpackOpenCount = 19,  // packages open now (for tests)
    kMenpackEntries = 20,    // the table's size
};

// The host plug-in installer (HostPluginSetup.dll): its "?GetInstaller@@YA_JXZ" table.
enum HostPluginEntry : int {
    kHostPluginExtraVariables = 43,  // the host's extra path variables
    kHostPluginEntries = 64,         // the table's size
};

}  // namespace vek

// The entries of the companion modules' function tables that the library calls, by position.
// The companions fill their tables at these positions; every other entry is null.
#pragma once

namespace vek {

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

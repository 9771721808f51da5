// Text files in the encodings the library keeps them in, and file existence tests.
#pragma once

#include "platform/Export.h"

namespace vek {

struct VEK_API TextFileType {
    enum Type : int {
        None = 0,      // nothing read
        Ansi = 1,      // system ANSI code page, no mark
        Utf16LE = 2,   // FF FE
        Utf16BE = 3,   // FE FF
        Utf8Bom = 4,   // EF BB BF
        Oem = 5,       // system OEM code page, no mark
        Utf8Xml = 7,   // UTF-8 without mark, recognised for "<?xml" texts
        Utf7 = 8,
    };
};

// Without folder: 1 when path names an existing file (not a folder). With folder: 1 when it names
// a file or a folder, and *folder tells which. A trailing backslash after a drive or share root is
// kept; other trailing backslashes are dropped for the test.
int FileExists(const wchar_t* path, int* folder = nullptr);

}  // namespace vek

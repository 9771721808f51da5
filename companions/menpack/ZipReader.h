// A ZIP archive read from a file, with its entry names decoded the way the system decodes them;
// the directory and the inflating are ZipCore's.
#pragma once

#include "companions/menpack/ZipCore.h"

#include <string>
#include <vector>

namespace menpack {

struct ZipEntry {
    std::wstring name;  // as the archive names it
    std::size_t index = 0;  // of its record
};

class ZipReader {
public:
    // False when the file cannot be read, is larger than an archive may be (checked before
    // reading), or is no ZIP archive with a sound directory.
    bool OpenFile(const wchar_t* path);
    bool Open(std::vector<unsigned char> bytes);
    const std::vector<ZipEntry>& Entries() const noexcept { return m_Entries; }
    // The entry of that name (case ignored), or null; also null when several entries have that
    // name, since which of them a reader means is not known.
    const ZipEntry* Find(const std::wstring& name) const;
    bool Extract(const ZipEntry& entry, std::vector<unsigned char>& out) const;

private:
    ZipArchive m_Archive;
    std::vector<ZipEntry> m_Entries;
};

}  // namespace menpack

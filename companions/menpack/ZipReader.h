// A ZIP archive read from its central directory, refusing what a hostile archive could do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace menpack {

// Limits: parts larger than this are refused, and so are archives with more entries.
constexpr std::uint32_t kMaxPartBytes = 64u * 1024 * 1024;
constexpr std::size_t kMaxEntries = 10000;
constexpr std::size_t kMaxArchiveBytes = 512u * 1024 * 1024;

struct ZipEntry {
    std::wstring name;  // as the archive names it
    std::uint16_t method = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    std::uint32_t crc = 0;
    std::uint32_t localOffset = 0;
};

class ZipReader {
public:
    // False when the bytes are no ZIP archive or its directory is damaged or unsafe.
    bool Open(std::vector<unsigned char> bytes);
    const std::vector<ZipEntry>& Entries() const noexcept { return m_Entries; }
    // The entry of that name (case ignored), or null.
    const ZipEntry* Find(const std::wstring& name) const;
    // The entry's bytes; false when they are damaged or disagree with the directory.
    bool Extract(const ZipEntry& entry, std::vector<unsigned char>& out) const;

private:
    std::vector<unsigned char> m_Bytes;
    std::vector<ZipEntry> m_Entries;
};

// A part name the module writes out: no "..", no absolute or drive names, no empty segments.
bool IsSafePartName(const std::wstring& name);

}  // namespace menpack

// The ZIP directory reader and inflate of the CUIx module, on the C++ standard library and zlib
// only (no system calls), so that it also builds natively for a fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace menpack {

// Limits no real package comes near: a part may hold at most kMaxPartBytes, and a part of more
// than kRatioFloorBytes may inflate to at most kMaxRatio times its compressed size.
constexpr std::uint32_t kMaxPartBytes = 16u * 1024 * 1024;
constexpr std::uint32_t kRatioFloorBytes = 1024u * 1024;
constexpr std::uint32_t kMaxRatio = 100;
constexpr std::size_t kMaxEntries = 10000;
constexpr std::size_t kMaxArchiveBytes = 512u * 1024 * 1024;

// One entry of the central directory; the name as the archive stores it.
struct ZipRecord {
    std::string rawName;
    bool utf8 = false;  // general purpose flag 11: the name is UTF-8, else code page 437
    std::uint16_t method = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    std::uint32_t crc = 0;
    std::uint32_t localOffset = 0;
};

class ZipArchive {
public:
    // False when the bytes are no ZIP archive or its directory is damaged or unsafe.
    bool Open(std::vector<unsigned char> bytes);
    const std::vector<ZipRecord>& Records() const noexcept { return m_Records; }
    // The entry's bytes; false when they are damaged, disagree with the directory or exceed the limits.
    bool Extract(const ZipRecord& record, std::vector<unsigned char>& out) const;

private:
    std::vector<unsigned char> m_Bytes;
    std::vector<ZipRecord> m_Records;
};

// Whether the directory's sizes stay within the per-part limits (checked before any inflating).
bool WithinPartLimits(const ZipRecord& record) noexcept;

// A part name the module writes out: no "..", no absolute or drive names, no empty segments.
bool IsSafePartName(const std::wstring& name);

}  // namespace menpack

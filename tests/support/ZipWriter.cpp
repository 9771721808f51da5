// Small ZIP archives written for the CUIx tests.
#include "tests/support/ZipWriter.h"

#include <zlib.h>

#include <cstdint>

namespace vek::test {

namespace {

void Put16(std::string& s, std::uint16_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// Little-endian, low half first: 0x04034b50 becomes the bytes 50 4B 03 04.
void Put32(std::string& s, std::uint32_t v)
{
    Put16(s, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(s, static_cast<std::uint16_t>(v >> 16));
}

std::string Deflate(const std::string& in)
{
    z_stream z{};
    // Negative window bits give a raw deflate stream; a ZIP entry carries no zlib header or
    // checksum around it.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // With deflateBound's worst-case size, the single Z_FINISH call below can complete; total_out
    // then cuts the string to what was written.
    std::string out(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

std::string MakeZip(const std::vector<ZipPart>& parts)
{
    std::string zip, dir;
    for (const ZipPart& p : parts) {
        const std::string body = p.deflate ? Deflate(p.data) : p.data;
        // Checksum and uncompressed size are taken from the original data, not from body, since a
        // reader checks them after inflating.
        const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(p.data.data()),
                                                          static_cast<uInt>(p.data.size())));
        // Read before the header is appended, so it points at this part's local header; the
        // directory entry stores it.
        const auto offset = static_cast<std::uint32_t>(zip.size());
        const std::uint16_t method = p.deflate ? 8 : 0;
        Put32(zip, 0x04034b50);
        Put16(zip, 20);
        Put16(zip, 0x800);
        Put16(zip, method);
        Put32(zip, 0);
        Put32(zip, crc);
        Put32(zip, static_cast<std::uint32_t>(body.size()));
        Put32(zip, static_cast<std::uint32_t>(p.data.size()));
        Put16(zip, static_cast<std::uint16_t>(p.name.size()));
        Put16(zip, 0);
        zip += p.name;
        zip += body;

        // The directory entry repeats the method, checksum and sizes of the local header, and the
        // two must agree.
        Put32(dir, 0x02014b50);
        Put16(dir, 20);
        Put16(dir, 20);
        Put16(dir, 0x800);
        Put16(dir, method);
        Put32(dir, 0);
        Put32(dir, crc);
        Put32(dir, static_cast<std::uint32_t>(body.size()));
        Put32(dir, static_cast<std::uint32_t>(p.data.size()));
        Put16(dir, static_cast<std::uint16_t>(p.name.size()));
        Put16(dir, 0);
        Put16(dir, 0);
        Put16(dir, 0);
        Put16(dir, 0);
        Put32(dir, 0);
        Put32(dir, offset);
        dir += p.name;
    }
    // Taken before dir is appended, as the end record needs the place where the directory starts.
    const auto dirOffset = static_cast<std::uint32_t>(zip.size());
    zip += dir;
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    // The count for this disk and the count for the whole archive, equal because there is one
    // disk.
    Put16(zip, static_cast<std::uint16_t>(parts.size()));
    Put16(zip, static_cast<std::uint16_t>(parts.size()));
    Put32(zip, static_cast<std::uint32_t>(dir.size()));
    Put32(zip, dirOffset);
    Put16(zip, 0);
    return zip;
}

}  // namespace vek::test

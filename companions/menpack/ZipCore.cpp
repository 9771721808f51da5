// The ZIP directory, the part limits and the inflate of the MENPACK stand-in.
#include "companions/menpack/ZipCore.h"

#include <zlib.h>

namespace menpack {

namespace {

// The low byte comes first: 50 4B 01 02 gives 0x02014b50. The top byte is cast before its shift,
// because as an int a value from 0x80 up would run into the sign bit. The caller makes sure that
// four bytes are there.
std::uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool WithinPartLimits(const ZipRecord& e) noexcept
{
    if (e.size > kMaxPartBytes || e.compressedSize > kMaxPartBytes)
        return false;
    // At or below the floor any ratio passes. Above it, a size of 2,000,000 needs at least 20,000
    // compressed bytes; dividing instead of multiplying keeps the test from overflowing.
    return e.size <= kRatioFloorBytes || e.size / kMaxRatio <= e.compressedSize;
}

// Walks the name segment by segment, taking both slashes as separators. A trailing slash leaves an
// empty last segment, so "menu/" is refused as well as "a//b".
bool IsSafePartName(const std::wstring& name)
{
    if (name.empty() || name.size() > 200 || name[0] == L'/' || name[0] == L'\\' || name.find(L':') != std::wstring::npos)
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find_first_of(L"/\\", start);
        const std::wstring segment = name.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (segment.empty() || segment == L".." || segment == L".")
            return false;
        if (end == std::wstring::npos)
            return true;
        start = end + 1;
    }
}

bool ZipArchive::Open(std::vector<unsigned char> bytes)
{
    m_Records.clear();
    m_Bytes = std::move(bytes);
    const std::size_t size = m_Bytes.size();
    // 22 bytes is the end record without its comment; a smaller size would also make size - 22
    // below wrap around.
    if (size < 22 || size > kMaxArchiveBytes)
        return false;
    // The end-of-directory record: within the last 64 KiB + 22 bytes.
    std::size_t eocd = std::string::npos;
    // Searches backwards from the last place where the record fits, so the match nearest the end
    // wins. The comment after it can hold at most 65535 bytes, which bounds the search.
    for (std::size_t i = size - 22 + 1; i-- > 0 && size - i <= 65535 + 22;) {
        if (U32(&m_Bytes[i]) == 0x06054b50) {
            eocd = i;
            break;
        }
    }
    if (eocd == std::string::npos)
        return false;
    const std::uint16_t count = U16(&m_Bytes[eocd + 10]);
    const std::uint32_t dirSize = U32(&m_Bytes[eocd + 12]);
    const std::uint32_t dirOffset = U32(&m_Bytes[eocd + 16]);
    // The offset is tested first so that eocd - dirOffset cannot wrap; the directory must lie
    // wholly before the end record.
    if (count > kMaxEntries || dirOffset > eocd || dirSize > eocd - dirOffset)
        return false;
    std::size_t p = dirOffset;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (p + 46 > eocd || U32(&m_Bytes[p]) != 0x02014b50)
            return false;
        ZipRecord e;
        const std::uint16_t flags = U16(&m_Bytes[p + 8]);
        e.utf8 = (flags & 0x800) != 0;
        e.method = U16(&m_Bytes[p + 10]);
        e.crc = U32(&m_Bytes[p + 16]);
        e.compressedSize = U32(&m_Bytes[p + 20]);
        e.size = U32(&m_Bytes[p + 24]);
        const std::uint16_t nameLen = U16(&m_Bytes[p + 28]);
        const std::uint16_t extraLen = U16(&m_Bytes[p + 30]);
        const std::uint16_t commentLen = U16(&m_Bytes[p + 32]);
        e.localOffset = U32(&m_Bytes[p + 42]);
        // The three lengths come from the archive, so they are checked before the name is read.
        if (p + 46 + nameLen + extraLen + commentLen > eocd)
            return false;
        e.rawName.assign(reinterpret_cast<const char*>(&m_Bytes[p + 46]), nameLen);
        // The part's compressed bytes must fit between its local header and the directory. The
        // first test keeps the subtraction from wrapping.
        if (e.localOffset >= dirOffset || e.compressedSize > dirOffset - e.localOffset)
            return false;
        m_Records.push_back(std::move(e));
        p += 46 + nameLen + extraLen + commentLen;
    }
    return true;
}

bool ZipArchive::Extract(const ZipRecord& e, std::vector<unsigned char>& out) const
{
    out.clear();
    if (!WithinPartLimits(e))
        return false;
    const std::size_t local = e.localOffset;
    if (local + 30 > m_Bytes.size() || U32(&m_Bytes[local]) != 0x04034b50)
        return false;
    // The lengths of name and extra field are read from the local header, as they may differ from
    // those in the directory.
    const std::size_t data = local + 30 + U16(&m_Bytes[local + 26]) + U16(&m_Bytes[local + 28]);
    if (data > m_Bytes.size() || e.compressedSize > m_Bytes.size() - data)
        return false;
    const unsigned char* src = &m_Bytes[data];
    if (e.method == 0) {
        if (e.compressedSize != e.size)
            return false;
        out.assign(src, src + e.size);
    } else if (e.method == 8) {
        // Sized from the directory, which WithinPartLimits has already held to kMaxPartBytes, so
        // inflate has exactly the declared room.
        out.resize(e.size);
        // zlib refuses a null output pointer, which an empty vector may give: an empty part
        // inflates into a spare byte with no room.
        unsigned char spare = 0;
        z_stream z{};
        // Negative window bits mean a raw deflate stream, the form ZIP stores, with no zlib header
        // or checksum.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return false;
        z.next_in = const_cast<Bytef*>(src);
        z.avail_in = e.compressedSize;
        z.next_out = out.empty() ? &spare : out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&z, Z_FINISH);
        // Read before inflateEnd, which runs ahead of the check so that the failure path frees
        // zlib's state too.
        const uLong produced = z.total_out;
        inflateEnd(&z);
        // What inflates to more or less than the directory says is refused.
        if (rc != Z_STREAM_END || produced != e.size) {
            out.clear();
            return false;
        }
    } else {
        return false;
    }
    // Covers stored and inflated parts alike. On a mismatch the bytes are dropped, so the caller
    // gets none of a damaged part.
    if (crc32(0, out.data(), static_cast<uInt>(out.size())) != e.crc) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace menpack

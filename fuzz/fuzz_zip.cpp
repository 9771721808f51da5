// The ZIP directory reader and inflate: every part extracts to exactly the size and CRC the
// directory states, within the part limits, or is refused with nothing handed out; names the
// module would write out never climb out of its folder.
#include "companions/menpack/ZipCore.h"
#include "FuzzSupport.h"

#include <zlib.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    menpack::ZipArchive archive;
    if (!archive.Open(std::vector<unsigned char>(data, data + size)))
        return 0;
    FUZZ_CHECK(archive.Records().size() <= menpack::kMaxEntries);
    std::vector<unsigned char> out{1, 2, 3};
    for (const menpack::ZipRecord& record : archive.Records()) {
        FUZZ_CHECK(record.localOffset < size && record.compressedSize <= size - record.localOffset);
        const std::wstring name = vek::fuzz::Widen(record.rawName);
        if (menpack::IsSafePartName(name))
            FUZZ_CHECK(vek::fuzz::IsSafePartName(name));
        if (!archive.Extract(record, out)) {
            FUZZ_CHECK(out.empty());
            continue;
        }
        FUZZ_CHECK(menpack::WithinPartLimits(record));
        FUZZ_CHECK(out.size() == record.size && out.size() <= menpack::kMaxPartBytes);
        FUZZ_CHECK(crc32(0, out.data(), static_cast<uInt>(out.size())) == record.crc);
        if (record.method == 0)
            FUZZ_CHECK(record.compressedSize == record.size);
    }
    return 0;
}

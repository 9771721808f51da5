// Fuzz entry for the ZIP core: opens the bytes as an archive and extracts every entry. Not part of
// the Windows build; a native build with libFuzzer and the sanitizers:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//       companions/menpack/ZipCore.cpp companions/menpack/ZipFuzz.cpp -lz -o zip_fuzz
#include "companions/menpack/ZipCore.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    menpack::ZipArchive archive;
    if (!archive.Open(std::vector<unsigned char>(data, data + size)))
        return 0;
    std::vector<unsigned char> out;
    for (const menpack::ZipRecord& record : archive.Records())
        archive.Extract(record, out);
    return 0;
}

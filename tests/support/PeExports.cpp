// A PE module's export names read from its file, and their demangled form.
#include "tests/support/PeExports.h"

#include "base/Win.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vek::test {

// Loads the whole module file into memory and walks its headers as plain data, without having
// Windows load it, so a module of either architecture can be read. The path goes from the DOS
// header to the NT headers, the section table, the export directory and its name table. Addresses
// there are relative to the loaded image, so each is turned into a file offset and bounds-checked
// before use. Demangle works on a single name and is independent of the reading.
std::vector<std::string> ReadExportNames(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    // Subtracting instead of adding off and len keeps a huge offset from wrapping round; SIZE_MAX,
    // the result for an unmapped address, fails the first test.
    auto at = [&](std::size_t off, std::size_t len) { return off <= file.size() && len <= file.size() - off; };
    if (!at(0, sizeof(IMAGE_DOS_HEADER)))
        return names;
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, file.data(), sizeof dos);
    // Asking for the larger 64-bit headers covers both copies below.
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || !at(static_cast<std::size_t>(dos.e_lfanew), sizeof(IMAGE_NT_HEADERS64)))
        return names;
    // A PE32 (x86) or PE32+ (x64) file: the two differ in the optional header only.
    IMAGE_NT_HEADERS32 nt;
    IMAGE_NT_HEADERS64 nt64;
    std::memcpy(&nt, file.data() + dos.e_lfanew, sizeof nt);
    std::memcpy(&nt64, file.data() + dos.e_lfanew, sizeof nt64);
    const bool plus = nt.OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    const DWORD directories =
        plus ? nt64.OptionalHeader.NumberOfRvaAndSizes : nt.OptionalHeader.NumberOfRvaAndSizes;
    if (nt.Signature != IMAGE_NT_SIGNATURE || directories <= IMAGE_DIRECTORY_ENTRY_EXPORT)
        return names;
    const IMAGE_DATA_DIRECTORY dir = plus ? nt64.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT]
                                          : nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const std::size_t sections = static_cast<std::size_t>(dos.e_lfanew) + 4 + sizeof(IMAGE_FILE_HEADER) +
                                 nt.FileHeader.SizeOfOptionalHeader;
    // Example: with a section at address 0x1000 and raw data at 0x400, rva 0x1234 becomes offset
    // 0x634.
    auto rvaToOffset = [&](DWORD rva) -> std::size_t {
        for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER s;
            if (!at(sections + i * sizeof s, sizeof s))
                return SIZE_MAX;
            std::memcpy(&s, file.data() + sections + i * sizeof s, sizeof s);
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
                return rva - s.VirtualAddress + s.PointerToRawData;
        }
        return SIZE_MAX;
    };
    const std::size_t exp = rvaToOffset(dir.VirtualAddress);
    if (dir.VirtualAddress == 0 || !at(exp, sizeof(IMAGE_EXPORT_DIRECTORY)))
        return names;
    IMAGE_EXPORT_DIRECTORY ed;
    std::memcpy(&ed, file.data() + exp, sizeof ed);
    const std::size_t table = rvaToOffset(ed.AddressOfNames);
    // If the table itself is unmapped, the check fails at i = 0 and the result is empty.
    for (DWORD i = 0; i < ed.NumberOfNames; ++i) {
        DWORD rva = 0;
        if (!at(table + i * 4, 4))
            break;
        std::memcpy(&rva, file.data() + table + i * 4, 4);
        const std::size_t off = rvaToOffset(rva);
        if (off >= file.size())
            continue;
        names.emplace_back(file.c_str() + off);
    }
    return names;
}

std::string Demangle(const std::string& name)
{
    int status = 0;
    // Given no buffer, the call allocates the text with malloc, hence the free below.
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0 || text == nullptr)
        return name;
    std::string out(text);
    std::free(text);
    return out;
}

}  // namespace vek::test

// The parts of a CUIx package as the CUIx module reads them: the archive's entries with their
// names decoded (UTF-8 where the entry says so, else code page 437). A decoded name holds no lone
// surrogate and no more characters than bytes; a UTF-8 name decoded without U+FFFD encodes back to
// its bytes; code page 437 gives one character a byte, ASCII as itself, no two bytes alike; a name
// the module would write out stays inside its folder; every part extracts whole or not at all.
#include "companions/menpack/ZipCore.h"
#include "companions/menpack/ZipNames.h"
#include "platform/TextCodec.h"
#include "FuzzSupport.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

void CheckName(std::string_view raw, bool utf8)
{
    const std::wstring name = menpack::DecodeZipName(raw, utf8);
    FUZZ_CHECK(name.size() <= raw.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned c = static_cast<unsigned>(name[i]);
        FUZZ_CHECK(c <= 0xFFFF);
        if (c >= 0xD800 && c <= 0xDBFF) {
            FUZZ_CHECK(i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF);
            ++i;
        } else {
            FUZZ_CHECK(c < 0xDC00 || c > 0xDFFF);
        }
    }
    if (utf8) {
        if (name.find(static_cast<wchar_t>(0xFFFD)) == std::wstring::npos) {
            std::string again;
            vek::codec::EncodeUtf8(name, again);
            FUZZ_CHECK(again == raw);
        }
        // An ASCII name comes through as itself.
        bool ascii = true;
        for (unsigned char b : raw)
            ascii = ascii && b < 0x80;
        if (ascii)
            FUZZ_CHECK(name == vek::fuzz::Widen(raw));
    } else {
        FUZZ_CHECK(name.size() == raw.size());
        // The code page is one to one: a byte's character is that byte's alone, and the same
        // every time.
        std::array<bool, 256> known{};
        std::array<wchar_t, 256> seen{};
        std::vector<wchar_t> chars;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const unsigned char b = static_cast<unsigned char>(raw[i]);
            if (b < 0x80)
                FUZZ_CHECK(name[i] == static_cast<wchar_t>(b));
            else
                FUZZ_CHECK(name[i] >= 0xA0 && name[i] != 0xFFFD);
            if (!known[b]) {
                known[b] = true;
                seen[b] = name[i];
                chars.push_back(name[i]);
            }
            FUZZ_CHECK(seen[b] == name[i]);
        }
        std::sort(chars.begin(), chars.end());
        FUZZ_CHECK(std::adjacent_find(chars.begin(), chars.end()) == chars.end());
    }
    if (menpack::IsSafePartName(name))
        FUZZ_CHECK(vek::fuzz::IsSafePartName(name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = vek::fuzz::Bytes(data, size);
    // The input as a name itself, short enough that the pairwise check stays cheap.
    CheckName(bytes.substr(0, 64), true);
    CheckName(bytes.substr(0, 64), false);

    menpack::ZipArchive archive;
    if (!archive.Open(std::vector<unsigned char>(data, data + size)))
        return 0;
    std::vector<unsigned char> out;
    for (const menpack::ZipRecord& record : archive.Records()) {
        CheckName(record.rawName.substr(0, 64), record.utf8);
        if (!archive.Extract(record, out)) {
            FUZZ_CHECK(out.empty());
            continue;
        }
        FUZZ_CHECK(out.size() == record.size);
        FUZZ_CHECK(crc32(0, out.data(), static_cast<uInt>(out.size())) == record.crc);
    }
    return 0;
}

// Mutated and random texts through the parser, the index, the export converter and the file
// decoder; after every write the index must still describe the lines. A fixed seed keeps it
// repeatable; VEK_FUZZ_ITERATIONS sets a longer run by hand.
#include "config/CfgReader.h"

#include "platform/Handle.h"
#include "tests/config/CfgTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace vek {
namespace {

int Iterations(int normal)
{
    const char* env = std::getenv("VEK_FUZZ_ITERATIONS");
    return env != nullptr ? std::atoi(env) : normal;
}

const wchar_t* const kPieces[] = {
    L"[", L"]", L"=", L"\r\n", L"\r", L"\n", L" ", L"\t", L";", L"/", L":", L"SimpleList=True", L"SimpleList=1",
    L"[S]", L"[ s ]", L"k=v", L"K = V ", L"REGEDIT4", L"\"a\"=hex(2):43,3a,5c,00", L"\\", L"hex(2):", L"ff,",
    L"\u00e4", L"\u00df", L"ss", L"_Null", L"\0", L"\xD800", L"\xDFFF", L"\xFFFF", L"x", L"0",
};

std::wstring RandomText(std::mt19937& rng)
{
    std::wstring s;
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
        if (rng() % 5 == 0)
            s += static_cast<wchar_t>(rng() % 0x10000);
        else
            s += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
    }
    if (rng() % 4 == 0)
        s = L"REGEDIT4\r\n" + s;
    return s;
}

TEST(CfgFuzz, ParseIndexAndWriteKeepTheInvariants)
{
    std::mt19937 rng(1218);
    const int iterations = Iterations(3000);
    for (int i = 0; i < iterations; ++i) {
        std::wstring text = RandomText(rng);
        SCOPED_TRACE(testing::Message() << "iteration " << i << ": " << testing::PrintToString(text));
        CCfgReader::ConvertRegedit4(text);
        CCfgReader store;
        store.Get_m_IsInit() = 1;
        store.ParseText(text.c_str());
        ASSERT_TRUE(test::IndexIsConsistent(store));
        for (int w = 0; w < 4; ++w) {
            const std::wstring s = RandomText(rng).substr(0, 6), k = RandomText(rng).substr(0, 6),
                               v = RandomText(rng).substr(0, 8);
            store.SetValue(s.c_str(), k.c_str(), v.c_str());
            ASSERT_TRUE(test::IndexIsConsistent(store)) << "after SetValue " << testing::PrintToString(s) << " "
                                                        << testing::PrintToString(k);
            std::wstring got;
            store.GetValue(got, s.c_str(), k.c_str());
            std::wstring name;
            for (int n = 0; store.GetSectionName(name, n) && n < 100; ++n) {
            }
        }
        std::wstring joined;
        CCfgReader::JoinLines(store.Get_m_Data(), joined);
    }
}

TEST(CfgFuzz, DecodingRandomBytesStaysInsideTheBuffer)
{
    test::TempDir dir;
    const std::wstring path = dir.File(L"bytes.bin");
    std::mt19937 rng(77);
    const char* marks[] = {"", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF", "<?xml"};
    const int iterations = Iterations(3000) / 3;
    for (int i = 0; i < iterations; ++i) {
        std::string bytes = marks[rng() % 5];
        const int n = static_cast<int>(rng() % 64);
        for (int b = 0; b < n; ++b)
            bytes += static_cast<char>(rng() % 256);
        test::WriteBytes(path, bytes);
        CKernelHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        std::vector<wchar_t> buf(bytes.size() + 4, 0xBDBD);
        DWORD chars = 0;
        TextFileType::Type type = TextFileType::None;
        ReadTextFile(f.Get(), buf.data(), static_cast<DWORD>(bytes.size()), &chars, &type);
        ASSERT_LE(chars, bytes.size());
        // A request for no bytes writes one terminator, nothing else.
        for (std::size_t k = bytes.empty() ? 1 : bytes.size(); k < buf.size(); ++k)
            ASSERT_EQ(wchar_t(0xBDBD), buf[k]) << "iteration " << i << ", type " << type << ", " << chars
                                                << " characters from " << testing::PrintToString(bytes);
    }
}

}  // namespace
}  // namespace vek

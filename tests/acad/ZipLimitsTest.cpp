// The CUIx module's ZIP reader at its limits: a part's declared size, its inflate ratio and the
// number of entries, each refused from the directory alone, before anything of that size is
// allocated. This program counts its own allocations, so it is a suite of its own.
#include "companions/menpack/ZipCore.h"

#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

// The largest single allocation while the counter is on.
std::atomic<bool> g_Counting{false};
std::atomic<std::size_t> g_Largest{0};

void* Allocate(std::size_t n)
{
    if (g_Counting.load()) {
        std::size_t seen = g_Largest.load();
        while (n > seen && !g_Largest.compare_exchange_weak(seen, n)) {
        }
    }
    if (void* p = std::malloc(n != 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vek {
namespace {

using menpack::kMaxEntries;
using menpack::kMaxPartBytes;
using menpack::kMaxRatio;
using menpack::kRatioFloorBytes;

std::vector<unsigned char> Bytes(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

// The central directory record of the archive's first entry.
std::size_t DirectoryRecord(const std::string& zip)
{
    return zip.find(std::string("PK\x01\x02", 4));
}

void Patch32(std::string& zip, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        zip[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string Noise(std::size_t n)
{
    std::mt19937 random(7);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(random());
    return s;
}

// Opens the archive and extracts its first entry; the largest allocation the extraction made.
struct Outcome {
    bool opened = false;
    bool extracted = false;
    std::size_t bytes = 0;
    std::size_t largest = 0;
};

Outcome OpenAndExtract(const std::string& zip)
{
    Outcome o;
    menpack::ZipArchive archive;
    o.opened = archive.Open(Bytes(zip));
    if (!o.opened || archive.Records().empty())
        return o;
    std::vector<unsigned char> out;
    g_Largest = 0;
    g_Counting = true;
    o.extracted = archive.Extract(archive.Records()[0], out);
    g_Counting = false;
    o.largest = g_Largest.load();
    o.bytes = out.size();
    return o;
}

TEST(ZipLimits, DirectorySizesAtAndPastEachLimit)
{
    struct Case {
        const char* what;
        std::uint32_t size;
        std::uint32_t compressed;
        bool within;
    };
    const Case cases[] = {
        {"part at the size limit", kMaxPartBytes, kMaxPartBytes / kMaxRatio + 1, true},
        {"part one byte over it", kMaxPartBytes + 1, kMaxPartBytes / kMaxRatio + 1, false},
        {"compressed data over it", 100, kMaxPartBytes + 1, false},
        {"declared size near 4 GiB", 0xFFFFFFF0u, kMaxPartBytes, false},
        {"at the ratio floor, any ratio", kRatioFloorBytes, 1, true},
        {"past the floor at the ratio", kRatioFloorBytes + 100, (kRatioFloorBytes + 100) / kMaxRatio, true},
        {"past the floor over the ratio", kRatioFloorBytes + 100, (kRatioFloorBytes + 100) / kMaxRatio - 1, false},
        {"empty part", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        menpack::ZipRecord r;
        r.size = c.size;
        r.compressedSize = c.compressed;
        EXPECT_EQ(c.within, menpack::WithinPartLimits(r));
    }
}

// Real archives: what is within the limits extracts, and what is past them is refused without an
// allocation of its declared size (the reader would otherwise size its output first).
TEST(ZipLimits, ExtractRefusesBeforeAllocating)
{
    const std::string noise = Noise(kMaxPartBytes / kMaxRatio + 4096);
    // A deflated part of noise that claims to inflate to one byte over the size limit; its ratio
    // is within bounds, so only the size limit refuses it.
    std::string overSize = test::MakeZip({{"big.cui", noise, true}});
    Patch32(overSize, DirectoryRecord(overSize) + 24, kMaxPartBytes + 1);
    std::string huge = overSize;
    Patch32(huge, DirectoryRecord(huge) + 24, 0xFFFFFFF0u);

    struct Case {
        const char* what;
        std::string zip;
        bool extracted;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"stored part at the size limit", test::MakeZip({{"a.cui", std::string(kMaxPartBytes, 'a'), false}}), true,
         kMaxPartBytes},
        {"stored part one byte over it", test::MakeZip({{"a.cui", std::string(kMaxPartBytes + 1, 'a'), false}}), false, 0},
        {"declared one byte over the size limit", overSize, false, 0},
        {"declared near 4 GiB", huge, false, 0},
        {"zeros at the ratio floor", test::MakeZip({{"z.cui", std::string(kRatioFloorBytes, '\0'), true}}), true,
         kRatioFloorBytes},
        {"zeros past the floor, over the ratio", test::MakeZip({{"z.cui", std::string(2 * kRatioFloorBytes, '\0'), true}}),
         false, 0},
        {"deflated noise, within the ratio", test::MakeZip({{"n.cui", noise, true}}), true, noise.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = OpenAndExtract(c.zip);
        ASSERT_TRUE(o.opened);
        EXPECT_EQ(c.extracted, o.extracted);
        EXPECT_EQ(c.bytes, o.bytes);
        if (!c.extracted) {
            EXPECT_LT(o.largest, std::size_t{4096}) << "allocated before refusing";
        }
    }
}

TEST(ZipLimits, EntryCountAtAndPastTheLimit)
{
    for (const std::size_t count : {kMaxEntries, kMaxEntries + 1}) {
        SCOPED_TRACE(count);
        std::vector<test::ZipPart> parts;
        for (std::size_t i = 0; i < count; ++i)
            parts.push_back({std::to_string(i) + ".cui", "x", false});
        menpack::ZipArchive archive;
        const bool opened = archive.Open(Bytes(test::MakeZip(parts)));
        EXPECT_EQ(count <= kMaxEntries, opened);
        EXPECT_EQ(opened ? count : 0, archive.Records().size());
    }
}

}  // namespace
}  // namespace vek

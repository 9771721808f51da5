/*
 * Replaces the global new and delete operators to keep a running count of heap bytes and its peak.
 * Allocate stores the requested size in front of the block, and Free steps back to read it. Both
 * totals are atomic, so threads may allocate at the same time.
 */
#include "bench/HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_now{0};
std::atomic<std::size_t> g_peak{0};

// Each block carries its size in front, so that delete can count it back.
constexpr std::size_t kHeader = 16;

// A request for 100 bytes takes 116 from malloc but adds 100 to the count; the header is left out.
void* Allocate(std::size_t n)
{
    void* p = std::malloc(n + kHeader);
    if (p == nullptr)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    const std::size_t now = g_now.fetch_add(n) + n;
    std::size_t peak = g_peak.load();
    // A failed exchange reloads peak, so the loop also ends when another thread has stored a
    // higher one.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + kHeader;
}

void Free(void* p) noexcept
{
    if (p == nullptr)
        return;
    void* base = static_cast<char*>(p) - kHeader;
    g_now.fetch_sub(*static_cast<std::size_t*>(base));
    std::free(base);
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }

namespace vek::bench {

std::size_t HeapNow() noexcept { return g_now.load(); }
std::size_t HeapPeak() noexcept { return g_peak.load(); }
void ResetHeapPeak() noexcept { g_peak.store(g_now.load()); }

}  // namespace vek::bench

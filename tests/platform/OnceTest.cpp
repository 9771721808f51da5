/*
 * Covers CallOnce and its COnceFlag in two situations: many threads racing to the first use, and
 * an initialiser that fails.
 */
#include "platform/Once.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vek {
namespace {

TEST(CallOnce, SixteenThreadsAtTheFirstUseRunTheInitialiserOnceAndAllSeeItsResult)
{
    static COnceFlag flag;
    std::atomic<int> runs{0};
    std::atomic<int> seen{0};
    int value = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&] {
            CallOnce(flag, [&] {
                ++runs;
                // Holds the initialiser open so that other threads reach CallOnce while it still
                // runs.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                value = 42;
            });
            // A plain int: 42 shows only if CallOnce returned after the initialiser had finished.
            if (value == 42)
                ++seen;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(seen.load(), 16);
}

TEST(CallOnce, AThrowingInitialiserLeavesTheFlagForTheNextCall)
{
    COnceFlag flag;
    int runs = 0;
    EXPECT_THROW(CallOnce(flag, [&] {
                     ++runs;
                     throw std::runtime_error("first");
                 }),
                 std::runtime_error);
    // Runs, since the throw left the flag unset; the next call is skipped, giving 1 + 1 = 2.
    CallOnce(flag, [&] { ++runs; });
    CallOnce(flag, [&] { ++runs; });
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace vek

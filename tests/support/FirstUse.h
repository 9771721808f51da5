// First use of lookup-once state: many threads released together at the first call, and the
// check that such a test really runs in a fresh process.
#pragma once

#include "platform/Handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vek::test {

// Whether this test has the process to itself: no other test ran before it (the library's
// lookup-once state is still unset) and none is to run after it (none inherits what it sets).
inline bool RunsAloneInThisProcess()
{
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    return unit.test_to_run_count() == 1;
}

// Starts count threads, waits until every one of them waits on one event, sets it, and joins
// them: work(i) of all threads starts at the same moment.
template <typename Work>
void RunReleasedTogether(int count, Work work)
{
    CKernelHandle go(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(go);
    std::atomic<int> waiting{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            ++waiting;
            ::WaitForSingleObject(go.Get(), INFINITE);
            work(i);
        });
    }
    while (waiting.load() < count)
        std::this_thread::yield();
    ::Sleep(20);  // let the last one reach its wait
    ::SetEvent(go.Get());
    for (std::thread& t : threads)
        t.join();
}

}  // namespace vek::test

// Skips a test that needs the process's lookup-once state unset and sets it for good: when the
// binary runs several tests in one process (run whole), such a test says so and is skipped.
#define VEK_NEEDS_FRESH_PROCESS()                                                                          \
    do {                                                                                                   \
        if (!::vek::test::RunsAloneInThisProcess())                                                        \
            GTEST_SKIP() << "needs a process of its own: lookup-once state is shared by the tests of one " \
                            "process";                                                                     \
    } while (0)

// First use of lookup-once state: many threads released together at the first call, and the
// check that such a test really runs in a fresh process.
#pragma once

#include "platform/Handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vek::test {

// Whether a test other than the current one already ran in this process (the binary run whole,
// not one test per process): lookup-once state of the library may then be set already.
inline bool EarlierTestRanInThisProcess()
{
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    const ::testing::TestInfo* current = unit.current_test_info();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite* suite = unit.GetTestSuite(s);
        for (int t = 0; t < suite->total_test_count(); ++t) {
            const ::testing::TestInfo* info = suite->GetTestInfo(t);
            if (info != current && info->result()->start_timestamp() != 0)
                return true;
        }
    }
    return false;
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

// Skips a test that needs this process's lookup-once state unset.
#define VEK_NEEDS_FRESH_PROCESS()                                                                            \
    do {                                                                                                     \
        if (::vek::test::EarlierTestRanInThisProcess())                                                      \
            GTEST_SKIP() << "needs a fresh process: lookup-once state may already be set by an earlier test"; \
    } while (0)

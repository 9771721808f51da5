// First use of lookup-once state: many threads released together at the first call, and the
// check that such a test really runs in a fresh process.
#pragma once

#include "platform/Handle.h"
#include "tests/support/Process.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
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

// How the current test went when run once more, alone, in a child process of this program.
struct AloneResult {
    enum Outcome { Passed, Skipped, Failed };
    Outcome outcome = Failed;
    std::wstring output;  // what the child printed
};

inline AloneResult RunAloneInChild()
{
    const ::testing::TestInfo& info = *::testing::UnitTest::GetInstance()->current_test_info();
    std::wstring self(32768, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    const std::string filter = std::string(info.test_suite_name()) + "." + info.name();
    const ProcessResult r = RunProcess(self, {L"--gtest_filter=" + Utf8ToWide(filter)}, 120000);
    AloneResult result;
    result.output = r.out + r.err;
    if (r.exitCode == 0 && !r.timedOut && r.out.find(L"[  SKIPPED ] 1 test") != std::wstring::npos)
        result.outcome = AloneResult::Skipped;
    else if (r.exitCode == 0 && !r.timedOut && r.out.find(L"[  PASSED  ] 1 test.") != std::wstring::npos)
        result.outcome = AloneResult::Passed;
    return result;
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

// For a test of state the library looks up once per process and keeps: as the first test of its
// process (nothing looked the state up yet) it runs here; after other tests it runs again in a
// child process of its own, and passes, skips or fails as it did there.
#define VEK_FIRST_HERE_OR_ALONE_IN_CHILD()                                                           \
    do {                                                                                             \
        if (!::vek::test::FirstTestOfProcess()) {                                                    \
            const ::vek::test::AloneResult alone_ = ::vek::test::RunAloneInChild();                  \
            if (alone_.outcome == ::vek::test::AloneResult::Skipped)                                 \
                GTEST_SKIP() << "skipped in a process of its own:\n" << ::vek::test::WideToUtf8(alone_.output); \
            EXPECT_EQ(::vek::test::AloneResult::Passed, alone_.outcome)                              \
                << "in a process of its own:\n" << ::vek::test::WideToUtf8(alone_.output);           \
            return;                                                                                  \
        }                                                                                            \
    } while (0)

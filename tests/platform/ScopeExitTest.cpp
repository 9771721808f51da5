/*
 * Checks that CScopeExit runs its action once when its scope ends, whether by normal flow or by an
 * exception.
 */
#include "platform/ScopeExit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vek {
namespace {

TEST(ScopeExit, RunsOnceWhenTheScopeEndsAndSeesWhatTheScopeDid)
{
    int runs = 0;
    std::string seen;
    {
        std::string state = "start";
        // Declared after state and so destroyed before it, which lets the action still read the
        // string it captured by reference.
        const CScopeExit guard([&] {
            ++runs;
            seen = state;
        });
        EXPECT_EQ(0, runs) << "ran before the scope ended";
        state = "changed";
    }
    EXPECT_EQ(1, runs);
    EXPECT_EQ("changed", seen);
}

TEST(ScopeExit, RunsWhenAnExceptionLeavesTheScope)
{
    int runs = 0;
    const auto leave = [&runs] {
        const CScopeExit guard([&runs] { ++runs; });
        throw std::runtime_error("leaving");
    };
    EXPECT_THROW(leave(), std::runtime_error);
    EXPECT_EQ(1, runs);
}

}  // namespace
}  // namespace vek

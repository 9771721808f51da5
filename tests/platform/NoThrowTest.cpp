// The no-throw boundary: what a body gives, what the call gives when the body throws.
#include "base/NoThrow.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace vek {
namespace {

// The kinds of exception a boundary meets: out of memory, a length past a limit, and none of
// the standard library's.
const std::function<void()> kThrows[] = {
    [] { throw std::bad_alloc(); },
    [] { throw std::length_error("limit"); },
    [] { throw 7; },
};

TEST(NoThrow, GivesTheBodysResultOrTheFallbackStatedAtTheCall)
{
    EXPECT_EQ(5, NoThrow(-1, [] { return 5; }));
    EXPECT_EQ(L"text", NoThrow(std::wstring(), [] { return std::wstring(L"text"); }));
    for (std::size_t i = 0; i < std::size(kThrows); ++i) {
        SCOPED_TRACE(i);
        int after = 0;
        EXPECT_EQ(-1, NoThrow(-1, [&] {
                      kThrows[i]();
                      after = 1;
                      return 5;
                  }));
        EXPECT_EQ(0, after) << "the body went on past the throw";
        EXPECT_EQ(nullptr, NoThrow(nullptr, [&]() -> const wchar_t* {
                      kThrows[i]();
                      return L"x";
                  }));
        EXPECT_EQ(L"", NoThrow(std::wstring(), [&] {
                      kThrows[i]();
                      return std::wstring(L"text");
                  }));
        NoThrow([&] {
            kThrows[i]();
            after = 1;
        });
        EXPECT_EQ(0, after);
    }
}

TEST(NoThrow, OnThrowRunsOnlyWhenTheBodyThrows)
{
    int cleared = 0;
    const auto clear = [&] {
        ++cleared;
        return 0;
    };
    EXPECT_EQ(1, NoThrowOr(clear, [] { return 1; }));
    EXPECT_EQ(0, cleared);
    for (std::size_t i = 0; i < std::size(kThrows); ++i) {
        SCOPED_TRACE(i);
        cleared = 0;
        EXPECT_EQ(0, NoThrowOr(clear, [&] {
                      kThrows[i]();
                      return 1;
                  }));
        EXPECT_EQ(1, cleared);
        NoThrowOr([&] { ++cleared; }, [&] { kThrows[i](); });
        EXPECT_EQ(2, cleared);
    }
}

}  // namespace
}  // namespace vek

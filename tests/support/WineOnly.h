// Expectations measured under Wine only. The suite runs under Wine; where Windows itself was not
// there to compare (Wine's msxml3, registry and loader have their own ways), an expectation says
// so with EXPECT_ON_WINE / EXPECT_ON_WINE_EQ, in the spirit of Wine's own todo_wine and broken().
// Under Wine such an expectation is checked as EXPECT_TRUE / EXPECT_EQ would check it; elsewhere
// it is evaluated and, when it does not hold, recorded (a test property "wine_only_<line>" and a
// line on standard output) instead of failing, so that a run on Windows tells a quirk of Wine from
// a fault and shows which measurements to make again.
#pragma once

#include <gtest/gtest.h>

namespace test {

// True in a process that Wine runs: its ntdll exports wine_get_version.
bool OnWine();

// Records, outside Wine, an expectation measured on Wine that did not hold here.
void NoteWineOnlyExpectation(const char* file, int line, const char* expectation, const char* why);

}  // namespace test

// condition as measured on Wine (why: what was measured there).
#define EXPECT_ON_WINE(condition, why)                                                       \
    do {                                                                                     \
        if (::test::OnWine()) {                                                              \
            EXPECT_TRUE(condition) << "measured on Wine: " << (why);                         \
        } else if (!(condition)) {                                                           \
            ::test::NoteWineOnlyExpectation(__FILE__, __LINE__, #condition, (why));          \
        }                                                                                    \
    } while (false)

// expected == actual as measured on Wine (why: what was measured there).
#define EXPECT_ON_WINE_EQ(expected, actual, why)                                             \
    do {                                                                                     \
        if (::test::OnWine()) {                                                              \
            EXPECT_EQ(expected, actual) << "measured on Wine: " << (why);                    \
        } else if (!((expected) == (actual))) {                                              \
            ::test::NoteWineOnlyExpectation(__FILE__, __LINE__, #expected " == " #actual, (why)); \
        }                                                                                    \
    } while (false)

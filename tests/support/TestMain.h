// What the suites' main (TestMain.cpp) knows about the tests of this process.
#pragma once

namespace vek::test {

// True while the first test of this process runs. A test of state the library looks up once per
// process (ctest gives each test its own process) skips itself otherwise:
//   if (!test::FirstTestOfProcess()) GTEST_SKIP() << "...";
bool FirstTestOfProcess();

}  // namespace vek::test

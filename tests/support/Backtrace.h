// The backtrace a test process prints for a fault nothing handled, read by scripts/wine-test.sh.
#pragma once

namespace vek::test {

// Installs the process's top-level filter: on an unhandled fault it prints the frames on standard
// error, one line each, "backtrace: #<n> <address> <module> <sys|own|none> <routine>+0x<offset>"
// (sys: a module of the system folder; routine: the module's nearest export at or below the
// address, "?" without one), then hands the fault on as before.
void InstallBacktrace();

}  // namespace vek::test

#!/usr/bin/env bash
# Runs one test program under Wine: the emulator ctest starts every test through, also for each
# program's whole run.
#   wine-test.sh <program.exe> [arguments...]
#
# The program writes into a file, not a pipe, and the file is printed when the program has ended:
# a process Wine starts for the program inherits its standard error (the desktop's explorer.exe,
# started by the first window of a session, does) and lives as long as any program of the session
# uses the desktop; a pipe's reader (ctest, tee) would wait for that last writer, past the end of
# the program, until ctest's time-out.
#
# No test is retried for failing. A test program that passed can be run once more only when the
# way it died shows the fault in Wine's own process-exit code: its output holds GoogleTest's
# closing "[  PASSED  ]" line and no "[  FAILED  ]" line, the exit status is neither of
# GoogleTest's own (0 passed, 1 failed), Wine printed its "wine: Unhandled ..." line, and the
# backtrace the suites' main prints for an unhandled fault (tests/support/Backtrace.cpp) shows:
#   - the fault in Wine's ntdll.dll, in no lock or heap routine (named by the nearest exported
#     routine at or below each address: their own statics lie between them);
#   - every frame from the fault outward in a system module, in no lock or heap routine, up to
#     ntdll's RtlExitUserProcess or LdrShutdownProcess (the process's exit), with no frame of
#     ours in between.
# Anything else fails as it stands: a fault in our modules, in a lock or heap routine (our exit
# code reaches them too: a destroyed lock, a damaged heap), at an address in no module, a death
# without Wine's line or without a backtrace. Each rerun is printed with its backtrace and, when
# VEK_RERUN_LOG names a file, logged there for the run's closing count (ctest-in-prefix.sh fails
# the run from the second rerun on). What the second run gives is the result.
set -uo pipefail

# A test that needs a machine to itself (VEK_MACHINE_TEST=1, tests/CMakeLists.txt) runs on the one
# ctest gave it from the pool of scripts/wine-machines.sh, and holds the machine's lock file while
# it runs: another test found holding it means the pool gave one machine to two, and this one fails
# at once. Run by a ctest without the pool, such tests take turns on the one prefix by that lock.
# The lock is held by flock, not by the test's processes: one that Wine's desktop process inherited
# would outlive the test.
if [ "${VEK_MACHINE_TEST:-0}" = 1 ] && [ -z "${VEK_MACHINE_HELD:-}" ]; then
  wait_for_it=""
  machine="the prefix"
  if [ -n "${CTEST_RESOURCE_GROUP_0_MACHINE:-}" ]; then
    machine=${CTEST_RESOURCE_GROUP_0_MACHINE#id:}
    machine=${machine%%,*}
    for part in PREFIX HOME DISPLAY; do
      var="VEK_MACHINE_${machine}_$part"
      [ -n "${!var:-}" ] || { echo "wine-test.sh: no $var for machine '$machine'" >&2; exit 2; }
      declare "machine_$part=${!var}"
    done
    export WINEPREFIX="$machine_PREFIX" HOME="$machine_HOME" DISPLAY="$machine_DISPLAY"
    machine="machine $machine"
    wait_for_it=-n
  fi
  status=0
  VEK_MACHINE_HELD=1 flock -o $wait_for_it -E 75 "${WINEPREFIX:-$HOME/.wine}/.vek-machine.lock" bash "$0" "$@" || status=$?
  if [ "$status" = 75 ] && [ -n "$wait_for_it" ]; then
    echo "wine-test.sh: $machine ($WINEPREFIX) is in use by another test" >&2
  fi
  exit "$status"
fi

out=$(mktemp)
started="$out.started"
trap 'rm -f "$out" "$started"' EXIT

# The program's earliest code creates the file VEK_STARTED_FILE names (tests/support/Started.cpp).
run() {
  rm -f "$started"
  VEK_STARTED_FILE="Z:${started//\//\\}" "${VEK_WINE:-wine}" "$@" >"$out" 2>&1
  local status=$?
  cat "$out"
  [ -s "$out" ] || echo "wine-test.sh: $1 ended with status $status and printed nothing"
  return "$status"
}

# The name of the test for the messages: the program and its filter.
test_name() {
  local name arg
  name=$(basename "$1")
  for arg in "${@:2}"; do
    case "$arg" in --gtest_filter=*) name="$name ${arg#--gtest_filter=}" ;; esac
  done
  echo "$name"
}

# The lock and heap routines of ntdll: critical sections, SRW locks, condition variables, resources,
# address waits, the run-once and the heap.
lock_or_heap='(CriticalSection|SRWLock|ConditionVariable|Resource|WaitOnAddress|WakeAddress|RunOnce|Heap|PebLock)'

# Whether the backtrace in the output shows a fault in Wine's exit code, as described above.
# Frame lines: "backtrace: #<n> <address> <module> <sys|own|none> <routine>+0x<offset>".
exit_fault() {
  awk -v lockheap="$lock_or_heap" '
    /^backtrace: #[0-9]+ / {
      sub(/\r$/, ""); n++; module = tolower($4); kind = $5; routine = $6; sub(/\+0x[0-9a-fA-F]+$/, "", routine)
      if (n == 1 && module != "ntdll.dll") exit 1
      if (kind != "sys" || routine ~ lockheap) exit 1
      if (module == "ntdll.dll" && (routine == "RtlExitUserProcess" || routine == "LdrShutdownProcess")) { found = 1; exit 0 }
    }
    END { exit found ? 0 : 1 }' "$out"
}

run "$@"
rc=$?
# Wine now and then fails to start a process at all (CreateProcess gives 1359 for about 1 in 2,400
# parallel starts; a program started from Linux ends with status 1 and prints nothing, or only
# Wine's own debug lines where WINEDEBUG turns them on: "0024:err:virtual:virtual_alloc_first_teb
# ..."): where none of the program's code ran, it is started once more, and that is counted apart.
only_wine_lines() {
  ! grep -qavE '^[0-9a-f]{4}:(err|warn|fixme|trace):' "$out"
}
if [ "$rc" -ne 0 ] && [ ! -e "$started" ] && only_wine_lines; then
  name=$(test_name "$@")
  echo "rerun after Wine did not start the program (exit status $rc, none of its code ran): $name"
  [ -n "${VEK_RERUN_LOG:-}" ] && echo "start: $name (exit status $rc)" >>"$VEK_RERUN_LOG"
  run "$@"
  rc=$?
fi
if [ "$rc" -gt 1 ] && grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; then
  wine_line=$(grep -aE '^wine: Unhandled ' "$out" | tail -n1)
  if [ -n "$wine_line" ] && exit_fault; then
    name=$(test_name "$@")
    echo "rerun after a fault in Wine's process exit (exit status $rc): $name"
    grep -a '^backtrace: ' "$out" | sed 's/^/   /'
    if [ -n "${VEK_RERUN_LOG:-}" ]; then
      { echo "fault: $name (exit status $rc, $wine_line)"; grep -a '^backtrace: ' "$out" | sed 's/^/   /'; } >>"$VEK_RERUN_LOG"
    fi
    run "$@"
    rc=$?
  else
    echo "no rerun: the process died (exit status $rc) after its tests passed, and the backtrace does not show the fault in Wine's process exit with no frame of ours above it${wine_line:+ ($wine_line)}"
  fi
fi
exit "$rc"

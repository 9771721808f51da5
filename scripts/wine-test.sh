#!/usr/bin/env bash
# Runs one test program under Wine: the emulator ctest starts every test through, and the
# whole-binary pass of ctest-in-prefix.sh.
#   wine-test.sh <program.exe> [arguments...]
#
# No test is retried for failing. Now and then the Wine loader itself dies as a test process
# exits, after every test in it has passed. Only that case is run once more: the output holds
# GoogleTest's closing "[  PASSED  ]" line and no "[  FAILED  ]" line, and the exit status is
# neither of GoogleTest's own (0 passed, 1 failed) but a signal (128+n) or the low byte of a
# Windows exception code (0xC0000005 ends as 5). The rerun is printed and, when VEK_RERUN_LOG
# names a file, logged there for the closing count. What the second run gives is the result.
set -uo pipefail

out=$(mktemp)
trap 'rm -f "$out"' EXIT

run() {
  "${VEK_WINE:-wine}" "$@" 2>&1 | tee "$out"
  return "${PIPESTATUS[0]}"
}

run "$@"
rc=$?
if [ "$rc" -gt 1 ] && grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; then
  name=$(basename "$1")
  for arg in "${@:2}"; do
    case "$arg" in --gtest_filter=*) name="$name ${arg#--gtest_filter=}" ;; esac
  done
  echo "rerun after loader crash (exit status $rc): $name"
  [ -n "${VEK_RERUN_LOG:-}" ] && echo "$name (exit status $rc)" >>"$VEK_RERUN_LOG"
  run "$@"
  rc=$?
fi
exit "$rc"

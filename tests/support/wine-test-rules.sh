#!/usr/bin/env bash
# The rerun rule of scripts/wine-test.sh on a stand-in program that passes and then ends each way
# (tests/support/exit_fault.cpp); runs inside the suite's Wine prefix.
#   wine-test-rules.sh <wine-test.sh> <exit_fault.exe>
# A stand-in given a marker file ends cleanly when started again, so a rerun passes.
set -uo pipefail
rules="$1" standin="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $kind: $*"
  failed=1
}

# kind, whether it is rerun, and the exit status wine-test.sh gives (- for any but 0 and 1).
while read -r kind rerun status; do
  log="$work/$kind.reruns" out="$work/$kind.out"
  : >"$log"
  VEK_RERUN_LOG="$log" bash "$rules" "$standin" "$kind" "Z:${work//\//\\}\\$kind.marker" >"$out" 2>&1
  got=$?
  echo "== $kind: exit status $got"
  sed 's/^/   /' "$out"
  if [ "$rerun" = yes ]; then
    grep -q "^rerun after a fault in Wine's process exit" "$out" || fail "not rerun"
    # The rerun is printed with its backtrace, and logged with it for the run's count.
    sed -n "/^rerun after/,\$p" "$out" | grep -q '^   backtrace: #0 .* ntdll.dll sys ' || fail "rerun printed without its backtrace"
    [ "$(grep -c '^[^ ]' "$log")" = 1 ] || fail "the log holds $(grep -c '^[^ ]' "$log") reruns, not 1"
    grep -q '^   backtrace: ' "$log" || fail "the log holds no backtrace"
  else
    ! grep -q '^rerun after' "$out" || fail "rerun"
    [ -s "$log" ] && fail "a rerun was logged"
  fi
  case "$status" in
    -) [ "$got" -gt 1 ] || fail "exit status $got, not a fault's" ;;
    *) [ "$got" = "$status" ] || fail "exit status $got, not $status" ;;
  esac
done <<'TABLE'
pass    no  0
fail    no  1
loader  yes 0
lock    no  -
heap    no  -
ours    no  -
nowhere no  -
TABLE

# A child that keeps the program's standard error open long after it ended (as the desktop process
# Wine starts does) holds no one up: the child sleeps 30 s, the run ends long before.
kind=linger
start=$SECONDS
bash "$rules" "$standin" linger >"$work/linger.out" 2>&1
got=$?
echo "== linger: exit status $got after $((SECONDS - start)) s"
[ "$got" = 0 ] || fail "exit status $got"
[ $((SECONDS - start)) -lt 20 ] || fail "waited $((SECONDS - start)) s for the child"
grep -q '^\[  PASSED  \]' "$work/linger.out" || fail "the program's output was lost"
exit $failed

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
    grep -q '^fault: ' "$log" || fail "the rerun is not logged as one after a fault"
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
silent  no  1
TABLE

# Wine failing to start the program (a stand-in starter ends with 1 the first time, printing
# nothing, or only a line of Wine's own as WINEDEBUG=warn+heap shows it): none of its code ran, so
# it is started once more, and the log counts it as a start.
real_wine="${VEK_WINE:-wine}"
for said in "" "0024:err:virtual:virtual_alloc_first_teb wine: failed to allocate the first TEB"; do
  kind=start${said:+-with-wine-line}
  rm -f "$work/started-once"
  printf '#!/bin/sh\n[ -e "%s/started-once" ] || { : >"%s/started-once"; [ -z "%s" ] || echo "%s" >&2; exit 1; }\nexec "%s" "$@"\n' \
    "$work" "$work" "$said" "$said" "$real_wine" >"$work/wine"
  chmod +x "$work/wine"
  : >"$work/start.reruns"
  VEK_WINE="$work/wine" VEK_RERUN_LOG="$work/start.reruns" bash "$rules" "$standin" pass >"$work/start.out" 2>&1
  got=$?
  echo "== $kind: exit status $got"
  sed 's/^/   /' "$work/start.out"
  [ "$got" = 0 ] || fail "exit status $got"
  grep -q '^rerun after Wine did not start the program' "$work/start.out" || fail "not rerun"
  [ "$(grep -c '^start: ' "$work/start.reruns")" = 1 ] || fail "not logged once as a start"
  grep -q '^fault: ' "$work/start.reruns" && fail "logged as a fault"
done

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
# The machines of scripts/wine-machines.sh: a test that needs one runs on the one ctest gave it,
# fails at once when another test holds that machine, and without the pool takes turns with the
# others on the one prefix. The stand-in starter prints where it runs, and notes its start and end.
# The suite's own pool (VEK_MACHINE_<k>_*) stays out of these runs: they name machines of their own.
while read -r var; do unset "$var"; done < <(compgen -e | grep '^VEK_MACHINE')
mkdir -p "$work/m1" "$work/m2"
printf '#!/bin/sh\necho "prefix=$WINEPREFIX home=$HOME display=$DISPLAY"\necho begin >>"%s/turns"\nsleep 1\necho end >>"%s/turns"\necho "[  PASSED  ] 1 test."\n' \
  "$work" "$work" >"$work/show"
chmod +x "$work/show"
on_machine() {
  VEK_WINE="$work/show" VEK_MACHINE_TEST=1 VEK_MACHINE_2_PREFIX="$work/m2" VEK_MACHINE_2_HOME="$work/h2" \
    VEK_MACHINE_2_DISPLAY=:77 bash "$rules" "$standin" pass
}
# given <machine id> <kind>: a run that ctest gave that machine; prints its status, time and
# output, and leaves them in $got, $took and $out.
given() {
  kind=$2
  local start=$SECONDS
  out=$(CTEST_RESOURCE_GROUP_0_MACHINE=id:$1,slots:1 on_machine 2>&1)
  got=$?
  took=$((SECONDS - start))
  echo "== $kind: exit status $got after $took s"
  echo "$out" | sed 's/^/   /'
}
given 2 machine-given
[ "$got" = 0 ] || fail "exit status $got"
grep -qx "prefix=$work/m2 home=$work/h2 display=:77" <<<"$out" || fail "not run on machine 2"
given 3 machine-unknown
[ "$got" = 2 ] || fail "exit status $got, not 2"
grep -q "^prefix=" <<<"$out" && fail "ran without a machine"
# The holder's output goes nowhere: a sleeper on ctest's pipe would hold the test up.
flock "$work/m2/.vek-machine.lock" sleep 5 </dev/null >/dev/null 2>&1 &
holder=$!
sleep 0.5
given 2 machine-busy
kill "$holder" 2>/dev/null
[ "$got" != 0 ] || fail "ran on a machine another test held"
grep -q "machine 2 ($work/m2) is in use by another test" <<<"$out" || fail "no message naming the machine"
[ "$took" -lt 4 ] || fail "waited for the machine"
kind=machine-turns
: >"$work/turns"
WINEPREFIX="$work/m1" on_machine >"$work/turns1.out" 2>&1 &
first=$!
WINEPREFIX="$work/m1" on_machine >"$work/turns2.out" 2>&1
got=$?
wait "$first" || got=$?
echo "== $kind: exit status $got; starts and ends: $(tr '\n' ' ' <"$work/turns")"
[ "$got" = 0 ] || fail "exit status $got"
[ "$(tr '\n' ' ' <"$work/turns")" = "begin end begin end " ] || fail "two tests ran on the prefix at once"
exit $failed

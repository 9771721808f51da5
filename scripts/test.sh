#!/usr/bin/env bash
# Installs what is missing, builds both architectures, and runs the whole test suite under Wine:
# the x64 build on a 64-bit Windows (win64 prefix), and where this host runs 32-bit code, the x86
# build on a 64-bit and on a 32-bit Windows (win64 and win32 prefixes) and the comparison of the two
# builds' answers. Where it does not, the x86 suite is not run, and one line says so.
#   test.sh [--only x86-win64|x86-win32|x64] [ctest arguments...]
# --only runs one of the three suites; further arguments go to ctest, e.g.
#   test.sh --only x64 -R 'CfgFileSave\.'    (the tests matching a pattern)
#   test.sh --only x64 -R '^Whole\.config_tests$'    (one test program whole)
# At the end it prints each suite's time after the build, the build's and the whole run's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
only=""
if [ "${1:-}" = --only ]; then
  only="${2:-}"
  case "$only" in
    x86-win64 | x86-win32 | x64) ;;
    *) echo "test.sh: --only takes x86-win64, x86-win32 or x64, not '$only'" >&2; exit 2 ;;
  esac
  shift 2
fi
started=$SECONDS
bash "$here/install-deps.sh"
source "$here/build.sh"
source "$here/host-arch.sh"
host_arch "$build"
built=$SECONDS

# m:ss of a number of seconds.
duration() {
  printf '%d:%02d' $(($1 / 60)) $(($1 % 60))
}

# Every suite goes on when one before it failed; the whole fails when any did.
rc=0
times=()
# suite <name> <build tree> <win64|win32> [ctest arguments...]: runs one suite unless --only
# names another, and keeps its time and its reruns for the closing lines.
suite() {
  local name="$1" tree="$2" arch="$3" start=$SECONDS status=0
  shift 3
  [ -z "$only" ] || [ "$only" = "$name" ] || return 0
  echo "== $name tests ($(basename "$tree") build on $arch)"
  xvfb-run -a -s "-screen 0 1024x768x24" bash "$here/ctest-in-prefix.sh" "$tree" "$arch" "$@" || status=1
  [ "$status" = 0 ] || rc=1
  local log="$tree/test-output/test-$arch/reruns.txt" reruns=0 starts=0
  [ "$(basename "$tree")" = x64 ] && log="$tree/test-output/test-x64/reruns.txt"
  [ -f "$log" ] && reruns=$(grep -c '^fault: ' "$log" || true) && starts=$(grep -c '^start: ' "$log" || true)
  times+=("$name suite $(duration $((SECONDS - start))) ($([ "$status" = 0 ] && echo passed || echo FAILED), reruns: $reruns after a fault, $starts after a failed start)")
}

if [ "$VEK_HOST_X86" = 1 ]; then
  suite x86-win64 "$build_x86" win64 "$@"
  suite x86-win32 "$build_x86" win32 "$@"
  # The x64 suite's comparison with the x86 build runs only when the x86 programs can run.
  export VEK_X86_TREE="$build_x86"
elif [ -n "$only" ] && [ "$only" != x64 ]; then
  echo "$only suite: not run: $VEK_X86_REASON"
  rc=1
fi
suite x64 "$build_x64" win64 "$@"
if [ "$VEK_HOST_X86" != 1 ]; then
  echo "x86 suite: not run: $VEK_X86_REASON"
fi
echo "== times: build $(duration $((built - started)))"
for line in "${times[@]}"; do
  echo "   $line"
done
echo "   whole run $(duration $((SECONDS - started)))"
exit $rc

#!/usr/bin/env bash
# Runs ctest of one architecture's build tree inside one Wine prefix; expects to run inside an X
# session.
#   ctest-in-prefix.sh <build tree> <win64|win32> [ctest arguments...]
# An x86 tree runs in the prefix test-win64 or test-win32, an x64 tree in test-x64 (a win64 prefix)
# and is started with Wine's 64-bit loader.
set -uo pipefail
build=$(cd "$1" && pwd) arch="$2"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-prefix.sh"
tree=$(wine_tree_arch "$build")
if [ "$tree" = x64 ]; then
  export VEK_WINE="${VEK_WINE64:-/usr/lib/wine/wine64}"
  prefix=test-x64
else
  export VEK_WINE=wine
  prefix="test-$arch"
fi
source "$here/wine-machines.sh"
# Tests that use the machine (the prefix's registry, the shared edition block, the desktop) each
# get a machine of their own for their run: one of a pool of copies of the prefix, each with its
# own wine server and X display, which ctest hands out as the resource "machine"
# (tests/CMakeLists.txt) and wine-test.sh points the test at. The other tests run side by side on
# the prefix itself. More machines shorten the one-at-a-time path the machine tests make; each
# costs a wine server and a display.
# VEK_TEST_MACHINES sets how many the pool holds (at least 1); else a third of the cores, 2 to 4.
machines=$(($(nproc) / 3))
[ "$machines" -ge 2 ] || machines=2
[ "$machines" -le 4 ] || machines=4
machines="${VEK_TEST_MACHINES:-$machines}"
case "$machines" in
  '' | *[!0-9]* | 0) echo "ctest-in-prefix.sh: VEK_TEST_MACHINES is '$machines', not a number of machines" >&2; exit 2 ;;
esac
wine_machines_start "$(dirname "$build")" "$prefix" "$arch" "$machines" "$build/tools/vekinfo.exe"
trap wine_machines_stop EXIT
out="$build/test-output/$prefix"
rm -rf "$out" && mkdir -p "$out"
export VEK_TEST_OUTPUT="$(winepath -w "$out" 2>/dev/null)"
export VEK_TEST_ARCH="$arch"
# Every test runs once, through scripts/wine-test.sh: a failing test fails the run. Only a test
# that passed and whose process then faulted in Wine's own process-exit code (by the backtrace of
# the fault) is run once more; each such rerun is logged here with its backtrace and counted at
# the end, and a second one in the run fails it: once is Wine's exit path, twice is a pattern to
# look at. Each test program also runs whole, as the test Whole.<program>, beside the single tests.
# Further arguments go to ctest (e.g. -R <pattern>).
export VEK_RERUN_LOG="$out/reruns.txt"
: >"$VEK_RERUN_LOG"
# Most of a test's time is Wine starting processes and waiting on its server, not computing:
# twice as many tests as cores keep the cores busy.
jobs="${VEK_TEST_JOBS:-$(($(nproc) * 2))}"
ctest --test-dir "$build" -j"$jobs" --timeout 180 --output-on-failure \
  --resource-spec-file "$VEK_MACHINES_RESOURCES" "${@:3}"
rc=$?
wine_machines_stop
trap - EXIT

reruns=$(grep -c '^fault: ' "$VEK_RERUN_LOG")
starts=$(grep -c '^start: ' "$VEK_RERUN_LOG")
echo "== reruns after a fault in Wine's process exit ($tree on $arch): $reruns; after Wine did not start a program: $starts"
sed 's/^/   /' "$VEK_RERUN_LOG"
if [ "$reruns" -ge 2 ]; then
  echo "   FAILED: $reruns reruns after a fault in one run (one is tolerated)"
  rc=1
fi
# Screenshots the tests saved as bitmaps, as PNG beside them.
for f in "$out"/*.bmp; do
  [ -e "$f" ] && convert "$f" "${f%.bmp}.png" 2>/dev/null && rm -f "$f"
done
exit $rc

#!/usr/bin/env bash
# Runs ctest inside one Wine prefix; expects to run inside an X session.
#   ctest-in-prefix.sh <build dir> <win64|win32>
set -uo pipefail
build="$1" arch="$2"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-prefix.sh"
wine_prefix "$build" "test-$arch" "$arch"
# A server started outside this X session cannot create windows: start a fresh one here.
wine_stop
wine_start "$build/tools/vekinfo.exe"
out="$build/test-output/$arch"
rm -rf "$out" && mkdir -p "$out"
export VEK_TEST_OUTPUT="$(winepath -w "$out" 2>/dev/null)"
export VEK_TEST_ARCH="$arch"
# Now and then the Wine loader itself dies with SIGSEGV as a test process exits, after the test
# has passed; a test that fails is therefore run again, up to three times in all.
ctest --test-dir "$build" -j"$(nproc)" --timeout 180 --output-on-failure --repeat until-pass:3
rc=$?
wine_stop
# Screenshots the tests saved as bitmaps, as PNG beside them.
for f in "$out"/*.bmp; do
  [ -e "$f" ] && convert "$f" "${f%.bmp}.png" 2>/dev/null && rm -f "$f"
done
exit $rc

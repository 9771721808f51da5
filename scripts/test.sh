#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under Wine twice: on a 64-bit
# Windows (win64 prefix) and on a 32-bit Windows (win32 prefix).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/install-deps.sh"
source "$here/build.sh"
# Both prefixes run even when the first fails; the run fails when either did.
rc=0
for arch in win64 win32; do
  echo "== tests on $arch"
  xvfb-run -a -s "-screen 0 1024x768x24" bash "$here/ctest-in-prefix.sh" "$build" "$arch" || rc=1
done
exit $rc

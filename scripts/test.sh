#!/usr/bin/env bash
# Installs what is missing, builds both architectures, and runs the whole test suite under Wine:
# the x64 build on a 64-bit Windows (win64 prefix), and where this host runs 32-bit code, the x86
# build on a 64-bit and on a 32-bit Windows (win64 and win32 prefixes) and the comparison of the two
# builds' answers. Where it does not, the x86 suite is not run, and one line says so.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/install-deps.sh"
source "$here/build.sh"
source "$here/host-arch.sh"
host_arch "$build"
# Every run goes on when one before it failed; the whole fails when any did.
rc=0
if [ "$VEK_HOST_X86" = 1 ]; then
  for arch in win64 win32; do
    echo "== x86 tests on $arch"
    xvfb-run -a -s "-screen 0 1024x768x24" bash "$here/ctest-in-prefix.sh" "$build_x86" "$arch" || rc=1
  done
  # The x64 suite's comparison with the x86 build runs only when the x86 programs can run.
  export VEK_X86_TREE="$build_x86"
fi
echo "== x64 tests on win64"
xvfb-run -a -s "-screen 0 1024x768x24" bash "$here/ctest-in-prefix.sh" "$build_x64" win64 || rc=1
if [ "$VEK_HOST_X86" != 1 ]; then
  echo "x86 suite: not run: $VEK_X86_REASON"
fi
exit $rc

#!/usr/bin/env bash
# Installs what is missing, builds, and starts the serial number dialog under Wine: the 32-bit
# program where this host runs 32-bit code, else its x64 build. Without a display it runs under
# Xvfb: saves a screenshot of the dialog window, prints what it shows, presses OK.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/install-deps.sh"
source "$here/build.sh"
source "$here/host-arch.sh"
host_arch "$build"
if [ "$VEK_HOST_X86" = 1 ]; then
  tree="$build_x86"
  export VEK_WINE=wine
else
  echo "x86 dialog: not run: $VEK_X86_REASON; showing the x64 build"
  tree="$build_x64"
  export VEK_WINE="$VEK_WINE64"
fi
if [ -n "${DISPLAY:-}" ]; then
  source "$here/wine-prefix.sh"
  wine_prefix "$build" run-win64 win64
  wine_stop
  "$VEK_WINE" "$tree/VekTessarySerienummer.exe"
  exit 0
fi
xvfb-run -a -s "-screen 0 1024x768x24" bash "$here/dialog-under-xvfb.sh" "$tree"

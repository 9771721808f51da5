#!/usr/bin/env bash
# Installs what is missing, builds, and starts the serial number dialog under Wine. Without a
# display it runs under Xvfb: saves a screenshot of the dialog window, prints what it shows, presses OK.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/install-deps.sh"
source "$here/build.sh"
if [ -n "${DISPLAY:-}" ]; then
  source "$here/wine-prefix.sh"
  wine_prefix "$build" run-win64 win64
  wine_stop
  wine "$build/VekTessarySerienummer.exe"
  exit 0
fi
xvfb-run -a -s "-screen 0 1024x768x24" bash "$here/dialog-under-xvfb.sh" "$build"

#!/usr/bin/env bash
# Shows the dialog of one architecture's build tree on the current (virtual) display, reports it
# and closes it with OK; the screenshot goes beside the tree (<build>/dialog.png).
#   dialog-under-xvfb.sh <build tree>     (VEK_WINE: the Wine loader to start it with)
set -euo pipefail
build="$1"
here=$(cd "$(dirname "$0")" && pwd)
wine="${VEK_WINE:-wine}"
source "$here/wine-prefix.sh"
wine_prefix "$(dirname "$build")" run-win64 win64
wine_stop
wine_start "$build/tools/vekinfo.exe"
caption="Vek Tessary 2020 Seriennummer"
"$wine" "$build/VekTessarySerienummer.exe" </dev/null >/dev/null 2>&1 &
app=$!
driver="$build/tests/support/dialog_driver.exe"
timeout 60 "$wine" "$driver" wait "$caption" 20000
shot="$(dirname "$build")/dialog.png"
# The dialog window alone: the screen cropped to the window's rectangle (the virtual desktop
# sits at the screen's origin, so window and screen coordinates agree).
rect=$(timeout 60 "$wine" "$driver" rect "$caption" 10000 2>/dev/null | tr -d '\r' || true)
if [[ "$rect" =~ ^[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+$ ]]; then
  import -window root -crop "$rect" +repage "$shot" 2>/dev/null && echo "screenshot=$shot"
else
  import -window root "$shot" 2>/dev/null && echo "screenshot=$shot (whole screen: no window rectangle)"
fi
timeout 60 "$wine" "$driver" ok "$caption" 10000
timeout 60 tail --pid="$app" -f /dev/null || kill "$app" 2>/dev/null || true
wine_stop

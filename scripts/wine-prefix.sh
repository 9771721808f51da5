# Sourced: points Wine at a prefix of the build folder, creating it on first use.
#   wine_prefix <build dir> <name> <win64|win32>
# The prefixes live in <build dir>/wine, beside the two architectures' trees.
# Never touches ~/.wine; HOME goes to a scratch folder, since a prefix links its user folders there.
wine_prefix() {
  local build="$1" name="$2" arch="$3"
  export WINEPREFIX="$build/wine/$name"
  export WINEARCH="$arch"
  export HOME="$build/wine/home-$name"
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  mkdir -p "$HOME"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "creating Wine prefix $WINEPREFIX ($arch)" >&2
    timeout 300 wineboot -i </dev/null >/dev/null 2>&1 || true
    # A virtual desktop gives windows real frames and captions without a window manager.
    timeout 60 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1 || true
    timeout 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 800x600 /f </dev/null >/dev/null 2>&1 || true
    timeout 120 wineserver -w || true
  fi
  # A crashing program would wait in the automatic debugger until killed: name one that does not
  # exist, so that a crash ends the process at once (exit status 5 for an access violation).
  if ! grep -q 'no-debugger.exe' "$WINEPREFIX/system.reg"; then
    local view
    for view in 32 64; do
      [ "$arch" = win32 ] && [ "$view" = 64 ] && continue
      timeout 60 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
        /d no-debugger.exe /f "/reg:$view" </dev/null >/dev/null 2>&1 || true
    done
    timeout 120 wineserver -w || true
  fi
}

# Stops the prefix's wine server and waits until it is gone.
wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
  timeout 60 wineserver -w >/dev/null 2>&1 || true
}

# Starts the wine server detached from our output (ctest would wait for its inherited pipes).
wine_start() {
  wineserver -p </dev/null >/dev/null 2>&1
  "${VEK_WINE:-wine}" "$1" </dev/null >/dev/null 2>&1 || true
}

# The architecture a build tree was configured for: x86 or x64.
wine_tree_arch() {
  if grep -qx 'VEK_ARCH:INTERNAL=x64' "$1/CMakeCache.txt" 2>/dev/null; then echo x64; else echo x86; fi
}

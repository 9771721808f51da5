# Sourced (after wine-prefix.sh): Windows machines for the tests. Machine 1 is the prefix itself on
# the X display this runs in, where the tests that need no machine to themselves run side by side.
# Machines 2 to n+1 are the pool for the tests that do: copies of the prefix, <name>-<k>, each with
# a HOME of its own, its own wine server and its own X display (the clipboard and the desktop's
# windows belong to a display). A wine server keeps the registry, the named objects (the shared
# edition block) and the desktop of its prefix, so a test on a machine of the pool never sees what
# another test does, nor what the side-by-side tests of machine 1 hold open.
#   wine_machines_start <build dir> <name> <win64|win32> <n> <program to start once on each>
# Leaves Wine pointed at machine 1 and exports, for wine-test.sh, VEK_MACHINE_<k>_PREFIX,
# VEK_MACHINE_<k>_HOME and VEK_MACHINE_<k>_DISPLAY, and VEK_MACHINES_RESOURCES: the ctest
# resource file that offers the n machines of the pool as the resource "machine", one test on
# each at a time.
#   wine_machines_stop
# Stops every machine's wine server and the displays started here.
wine_machines_start() {
  local build="$1" name="$2" arch="$3" n="$4" program="$5" k
  VEK_MACHINES_PIDS=()
  VEK_MACHINES_COUNT=$((n + 1))
  wine_prefix "$build" "$name" "$arch"
  # A copy is taken from a stopped server: the registry files are then whole.
  wine_stop
  local source_prefix="$WINEPREFIX" source_home="$HOME" prefix="$WINEPREFIX" home="$HOME" display="$DISPLAY"
  local resources='{"version": {"major": 1, "minor": 0}, "local": [{"machine": ['
  for ((k = 1; k <= n + 1; k++)); do
    if [ "$k" -gt 1 ]; then
      prefix="$build/wine/$name-$k" home="$build/wine/home-$name-$k"
      wine_machine_copy "$source_prefix" "$source_home" "$prefix" "$home" || return 1
      wine_display_start || return 1
      display="$VEK_DISPLAY_STARTED"
      resources+="$([ "$k" = 2 ] || echo ', '){\"id\": \"$k\", \"slots\": 1}"
    fi
    export "VEK_MACHINE_${k}_PREFIX=$prefix" "VEK_MACHINE_${k}_HOME=$home" "VEK_MACHINE_${k}_DISPLAY=$display"
  done
  resources+=']}]}'
  VEK_MACHINES_RESOURCES="$build/wine/machines-$name.json"
  echo "$resources" >"$VEK_MACHINES_RESOURCES"
  export VEK_MACHINES_RESOURCES
  # Each machine's server is started in this X session (one started outside it could not create
  # windows), with the first program, which brings up the machine's services; all at once.
  local starting=()
  for ((k = 1; k <= n + 1; k++)); do
    (
      wine_machine_use "$k"
      wine_start "$program"
    ) &
    starting+=($!)
  done
  wait "${starting[@]}"
  wine_machine_use 1
}

# wine_machine_use <k>: points Wine at machine k.
wine_machine_use() {
  local prefix="VEK_MACHINE_$1_PREFIX" home="VEK_MACHINE_$1_HOME" display="VEK_MACHINE_$1_DISPLAY"
  export WINEPREFIX="${!prefix}" HOME="${!home}" DISPLAY="${!display}"
}

wine_machines_stop() {
  local k
  for ((k = 1; k <= ${VEK_MACHINES_COUNT:-0}; k++)); do
    (
      wine_machine_use "$k"
      wine_stop
    )
  done
  local pid
  for pid in "${VEK_MACHINES_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  VEK_MACHINES_PIDS=()
  VEK_MACHINES_COUNT=0
}

# wine_machine_copy <prefix> <its HOME> <copy> <the copy's HOME>: makes the copy afresh, so that
# every machine of a run starts as the prefix is. The system's modules (system32, syswow64, winsxs:
# 1.2 of the 1.3 GB of a 64-bit prefix), which Windows programs only read, are hard links to the
# prefix's: full copies for every machine of every suite filled a disk. The rest (registry, users,
# programs) is copied. The user's folders (Documents, Desktop, ...) link to HOME, and the copy's to
# its own.
wine_machine_copy() {
  local from="$1" from_home="$2" to="$3" to_home="$4" shared=(system32 syswow64 winsxs) dir
  rm -rf "$to" "$to.part"
  mkdir -p "$to.part"
  local excluded=()
  for dir in "${shared[@]}"; do
    excluded+=("--exclude=./drive_c/windows/$dir")
  done
  (cd "$from" && tar "${excluded[@]}" -cf - .) | (cd "$to.part" && tar -xf -) || return 1
  for dir in "${shared[@]}"; do
    if [ -d "$from/drive_c/windows/$dir" ]; then
      cp -al "$from/drive_c/windows/$dir" "$to.part/drive_c/windows/$dir" || return 1
    fi
  done
  mkdir -p "$to_home"
  local link
  while IFS= read -r -d '' link; do
    [ "$(readlink "$link")" = "$from_home" ] && ln -sfn "$to_home" "$link"
  done < <(find "$to.part/drive_c/users" -maxdepth 2 -type l -print0)
  mv "$to.part" "$to"
}

# Starts an X server on a free display: VEK_DISPLAY_STARTED names it, and wine_machines_stop ends it.
wine_display_start() {
  local fifo number
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
  VEK_MACHINES_PIDS+=($!)
  read -r -t 30 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    echo "wine-machines: an X server did not start" >&2
    return 1
  fi
  VEK_DISPLAY_STARTED=":$number"
}

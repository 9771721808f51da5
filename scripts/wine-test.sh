#!/usr/bin/env bash
# Runs one test program under Wine: the emulator ctest starts every test through, and the
# whole-binary pass of ctest-in-prefix.sh.
#   wine-test.sh <program.exe> [arguments...]
#
# No test is retried for failing. Now and then the Wine loader itself dies as a test process
# exits, after every test in it has passed. Only that case is run once more, and only when Wine's
# own message says so: the output holds GoogleTest's closing "[  PASSED  ]" line and no
# "[  FAILED  ]" line, the exit status is neither of GoogleTest's own (0 passed, 1 failed), and
# the last "wine: Unhandled ... at address <hex>" line Wine printed for the process names an
# address inside the image of Wine's ntdll.dll (the loader), as its PE header gives it. A crash in
# our own code, in another system module or at an address in no module is a failure as it
# stands, and so is a process that died without that line (a signal). The line is printed under
# WINEDEBUG=-all too: that setting hides only the debugger lines after it. The rerun is printed
# and, when VEK_RERUN_LOG names a file, logged there for the closing count (ctest-in-prefix.sh
# fails the run from the second rerun on). What the second run gives is the result.
set -uo pipefail

out=$(mktemp)
trap 'rm -f "$out"' EXIT

run() {
  wine "$@" 2>&1 | tee "$out"
  return "${PIPESTATUS[0]}"
}

# The 32-bit ntdll.dll Wine loads (every test program is 32-bit), searched where Wine's builds
# install it; empty when there is none.
loader_image() {
  local dir
  for dir in /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/wine/i386-windows \
    /usr/local/lib/wine/i386-windows /opt/wine*/lib/wine/i386-windows; do
    [ -f "$dir/ntdll.dll" ] && { echo "$dir/ntdll.dll"; return; }
  done
}

# Reads a little-endian 32-bit number at offset $2 of file $1.
le32() {
  od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '
}

# Whether address $1 (hexadecimal) lies in the loader's image: its preferred base and size from
# the optional header (Wine's builtin ntdll is loaded at its preferred base).
in_loader() {
  local image pe base size address
  image=$(loader_image)
  [ -n "$image" ] || return 1
  pe=$(le32 "$image" 60)
  [ "$(od -An -c -j "$pe" -N2 "$image" | tr -d ' ')" = "PE" ] || return 1
  base=$(le32 "$image" $((pe + 24 + 28)))
  size=$(le32 "$image" $((pe + 24 + 56)))
  address=$((16#$1))
  [ "$address" -ge "$base" ] && [ "$address" -lt $((base + size)) ]
}

# The faulting address of Wine's last unhandled-exception message in the output, if any.
fault_address() {
  grep -aE '^wine: Unhandled .* at address [0-9A-Fa-f]+' "$out" | tail -n1 |
    sed -E 's/.* at address ([0-9A-Fa-f]+).*/\1/'
}

run "$@"
rc=$?
if [ "$rc" -gt 1 ] && grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; then
  address=$(fault_address)
  if [ -n "$address" ] && in_loader "$address"; then
    name=$(basename "$1")
    for arg in "${@:2}"; do
      case "$arg" in --gtest_filter=*) name="$name ${arg#--gtest_filter=}" ;; esac
    done
    echo "rerun after loader crash (exit status $rc, fault at $address in ntdll.dll): $name"
    [ -n "${VEK_RERUN_LOG:-}" ] && echo "$name (exit status $rc, fault at $address)" >>"$VEK_RERUN_LOG"
    run "$@"
    rc=$?
  else
    where="no fault line from Wine"
    [ -n "$address" ] && where="fault at $address"
    echo "no rerun: the process died (exit status $rc) after its tests passed, not in the loader ($where)"
  fi
fi
exit "$rc"

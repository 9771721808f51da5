#!/usr/bin/env bash
# Runs one test program under Wine: the emulator ctest starts every test through, and the
# whole-binary pass of ctest-in-prefix.sh.
#   wine-test.sh <program.exe> [arguments...]
#
# No test is retried for failing. Now and then the Wine loader itself dies as a test process
# exits, after every test in it has passed. Only that case is run once more, and only when the way
# the process died shows it: the output holds GoogleTest's closing "[  PASSED  ]" line and no
# "[  FAILED  ]" line, the exit status is neither of GoogleTest's own (0 passed, 1 failed), and
# either the last "wine: Unhandled ... at address <hex>" line Wine printed for the process names
# an address inside the image of Wine's ntdll.dll of the program's architecture (the loader), as
# its PE header gives it, or there is no such line and a Linux signal ended the process (status
# 128+n): Wine catches every fault of Windows code, ours included, prints that line and ends the
# process with the exception's low byte (5 for an access violation), so a bare signal comes from
# Wine's own Unix side. A crash in our own code, in another system module or at an address in no
# module is a failure as it stands. The line is printed under WINEDEBUG=-all too: that setting
# hides only the debugger lines after it. The rerun is printed and, when VEK_RERUN_LOG names a
# file, logged there for the closing count (ctest-in-prefix.sh fails the run from the second rerun
# on). What the second run gives is the result.
set -uo pipefail

out=$(mktemp)
trap 'rm -f "$out"' EXIT

run() {
  "${VEK_WINE:-wine}" "$@" 2>&1 | tee "$out"
  return "${PIPESTATUS[0]}"
}

# Reads a little-endian 16-, 32- or 64-bit number ($3 bytes) at offset $2 of file $1.
le() {
  od -An -tu"$3" -j "$2" -N"$3" "$1" | tr -d ' '
}

# The ntdll.dll Wine loads into a program of the architecture of $1 (its PE header's machine:
# 0x8664 x64, else x86), searched where Wine's builds install it; empty when there is none.
loader_image() {
  local pe machine cpu dir
  pe=$(le "$1" 60 4)
  machine=$(le "$1" $((pe + 4)) 2)
  cpu=i386
  [ "$machine" = $((16#8664)) ] && cpu=x86_64
  for dir in /usr/lib/$cpu-linux-gnu/wine/$cpu-windows /usr/lib/wine/$cpu-windows \
    /usr/local/lib/wine/$cpu-windows /opt/wine*/lib/wine/$cpu-windows; do
    [ -f "$dir/ntdll.dll" ] && { echo "$dir/ntdll.dll"; return; }
  done
}

# Whether address $2 (hexadecimal) lies in the image of the loader of program $1: its preferred
# base and size from the optional header (Wine's builtin ntdll is loaded at its preferred base;
# a PE32+ header holds a 64-bit base at offset 24, a PE32 header a 32-bit one at 28).
in_loader() {
  local image pe base size address
  image=$(loader_image "$1")
  [ -n "$image" ] || return 1
  pe=$(le "$image" 60 4)
  [ "$(od -An -c -j "$pe" -N2 "$image" | tr -d ' ')" = "PE" ] || return 1
  if [ "$(le "$image" $((pe + 24)) 2)" = $((16#20b)) ]; then
    base=$(le "$image" $((pe + 24 + 24)) 8)
  else
    base=$(le "$image" $((pe + 24 + 28)) 4)
  fi
  size=$(le "$image" $((pe + 24 + 56)) 4)
  address=$((16#$2))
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
  # Wine catches every fault of Windows code, ours included, and prints its line first; a process
  # that a Linux signal ended (status 128+n) without that line died in Wine's own Unix side.
  unix_side=0
  [ -z "$address" ] && [ "$rc" -gt 128 ] && unix_side=1
  if { [ -n "$address" ] && in_loader "$1" "$address"; } || [ "$unix_side" = 1 ]; then
    name=$(basename "$1")
    for arg in "${@:2}"; do
      case "$arg" in --gtest_filter=*) name="$name ${arg#--gtest_filter=}" ;; esac
    done
    where="fault at $address in ntdll.dll"
    [ "$unix_side" = 1 ] && where="signal $((rc - 128)) in Wine's Unix side, no Windows fault"
    echo "rerun after loader crash (exit status $rc, $where): $name"
    [ -n "${VEK_RERUN_LOG:-}" ] && echo "$name (exit status $rc, $where)" >>"$VEK_RERUN_LOG"
    run "$@"
    rc=$?
  else
    where="fault at $address"
    echo "no rerun: the process died (exit status $rc) after its tests passed, not in the loader ($where)"
  fi
fi
exit "$rc"

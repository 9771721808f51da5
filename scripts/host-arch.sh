# Sourced: finds out whether this host runs 32-bit x86 code natively, and sets up Wine for it.
#   host_arch <work folder>
# Sets VEK_HOST_X86 to 1 or 0 and, for 0, VEK_X86_REASON. VEK_WINE64 is Wine's 64-bit loader,
# which 64-bit programs are started with on every host. On a host without 32-bit code the plain
# `wine` starter (which wineboot and winepath call too) tries the 32-bit loader first and fails,
# so a `wine` that starts the 64-bit loader goes first on PATH there.
# VEK_NO_X86=1 takes the path of a host without 32-bit code on any host.
host_arch() {
  local work="$1/host"
  export VEK_WINE64=/usr/lib/wine/wine64
  mkdir -p "$work"
  VEK_HOST_X86=1
  VEK_X86_REASON=""
  if [ "${VEK_NO_X86:-0}" = 1 ]; then
    VEK_HOST_X86=0
    VEK_X86_REASON="VEK_NO_X86=1 asks to run as on a host without 32-bit code"
  else
    # Ask the CPU, not the kernel's name: under a user-mode emulator a 32-bit program starts but
    # runs about a hundred times slower.
    local src here
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    src="$here/x86-probe.c"
    if [ ! -x "$work/x86-probe" ] || [ "$src" -nt "$work/x86-probe" ]; then
      cc -O1 -no-pie -o "$work/x86-probe" "$src"
    fi
    # Bash reports a child that a signal ended on its own standard error, outside the child's
    # redirections: the braces send that report away too, since the fault is the expected answer.
    local status=0
    { "$work/x86-probe" >/dev/null 2>&1; } 2>/dev/null || status=$?
    if [ "$status" -ne 0 ]; then
      VEK_HOST_X86=0
      VEK_X86_REASON="this host does not run 32-bit x86 code (a far call into the 32-bit code segment ended with status $status)"
    fi
  fi
  if [ "$VEK_HOST_X86" = 0 ]; then
    mkdir -p "$work/bin"
    printf '#!/bin/sh\nexport WINELOADER=%s\nexec %s "$@"\n' "$VEK_WINE64" "$VEK_WINE64" >"$work/bin/wine"
    chmod +x "$work/bin/wine"
    case ":$PATH:" in *":$work/bin:"*) ;; *) export PATH="$work/bin:$PATH" ;; esac
  fi
  export VEK_HOST_X86 VEK_X86_REASON
}

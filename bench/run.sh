#!/usr/bin/env bash
# Builds and runs the benchmarks under Wine in the build folder's benchmark prefix, for every
# architecture this host runs (x64 always, x86 where the host runs 32-bit code), then prints the
# goal rows that the benchmarks reported as one Markdown table per architecture.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# SimpleIni, for the side-by-side rows (header-only; used by bench_simpleini alone).
if [ ! -f /usr/include/SimpleIni.h ]; then
  apt-get install -y libsimpleini-dev >/dev/null || echo "libsimpleini-dev not installed: no SimpleIni rows" >&2
fi
source "$here/scripts/build.sh"
source "$here/scripts/host-arch.sh"
source "$here/scripts/wine-prefix.sh"
host_arch "$build"
wine_prefix "$build" bench-win64 win64
arches=(x64)
if [ "$VEK_HOST_X86" = 1 ]; then
  arches=(x86 x64)
else
  echo "x86 benchmarks: not run: $VEK_X86_REASON"
fi
for arch in "${arches[@]}"; do
  tree="$build/$arch"
  if [ "$arch" = x64 ]; then export VEK_WINE="$VEK_WINE64"; else export VEK_WINE=wine; fi
  wine_start "$tree/tools/vekinfo.exe"
  log="$tree/bench.log"
  : >"$log"
  for b in "$tree"/bench/bench_*.exe; do
    echo "== $arch $(basename "$b")" | tee -a "$log"
    "$VEK_WINE" "$b" </dev/null | tee -a "$log"
  done
  wine_stop
done
for arch in "${arches[@]}"; do
  echo
  echo "Measured on $arch ($(nproc) cores):"
  echo
  echo "| key | work | ours | reference | ratio | goal | holds |"
  echo "|---|---|---|---|---|---|---|"
  grep -E '^\| [a-z0-9-]+ \|' "$build/$arch/bench.log" | tr -d '\r'
done

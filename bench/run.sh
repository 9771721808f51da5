#!/usr/bin/env bash
# Builds and runs the benchmarks under Wine in the build folder's benchmark prefix, for every
# architecture this host runs (x64 always, x86 where the host runs 32-bit code), then prints the
# goal rows that the benchmarks reported as one Markdown table per architecture.
#   bench/run.sh [--markdown <file>]
# --markdown also writes those tables into <file>, headed by the date, the host and its load, for
# README to link (docs/benchmarks.md).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
markdown=""
if [ "${1:-}" = --markdown ]; then
  [ -n "${2:-}" ] || { echo "usage: bench/run.sh [--markdown <file>]" >&2; exit 2; }
  markdown=$(realpath -m "$2")
elif [ $# -ne 0 ]; then
  echo "usage: bench/run.sh [--markdown <file>]" >&2
  exit 2
fi
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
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
tables() {
  for arch in "${arches[@]}"; do
    echo
    echo "Measured on $arch ($(nproc) cores):"
    echo
    echo "| key | work | ours | reference | ratio | goal | holds |"
    echo "|---|---|---|---|---|---|---|"
    grep -E '^\| [a-z0-9-]+ \|' "$build/$arch/bench.log" | tr -d '\r'
  done
}
tables
if [ -n "$markdown" ]; then
  mkdir -p "$(dirname "$markdown")"
  {
    echo "# Benchmarks"
    echo
    echo "Written by \`bash bench/run.sh --markdown $(realpath --relative-to="$here" "$markdown")\`; each ratio is ours"
    echo "divided by the reference, the median of several rounds of this one run."
    echo
    echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "- host: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores, $(uname -m)," \
         "load average $load_before before the run and $(cut -d' ' -f1-3 /proc/loadavg) after it"
    echo "- architectures: ${arches[*]}; $("$VEK_WINE64" --version 2>/dev/null || echo Wine)"
    echo "- source: $(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo unknown)"
    tables
  } >"$markdown"
  echo
  echo "written: $markdown"
fi

#!/usr/bin/env bash
# Builds and runs the benchmarks under Wine in the build folder's benchmark prefix.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/build.sh"
source "$here/scripts/wine-prefix.sh"
wine_prefix "$build" bench-win64 win64
wine_start "$build/tools/vekinfo.exe"
for b in "$build"/bench/bench_*.exe; do
  echo "== $(basename "$b")"
  wine "$b" </dev/null
done
wine_stop

#!/usr/bin/env bash
# Builds and runs the benchmarks under Wine in the build folder's benchmark prefix, then prints
# the goal rows that the benchmarks reported as one Markdown table.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/build.sh"
source "$here/scripts/wine-prefix.sh"
wine_prefix "$build" bench-win64 win64
wine_start "$build/tools/vekinfo.exe"
log="$build/bench.log"
: >"$log"
for b in "$build"/bench/bench_*.exe; do
  echo "== $(basename "$b")" | tee -a "$log"
  wine "$b" </dev/null | tee -a "$log"
done
wine_stop
echo
echo "| key | work | ours | reference | ratio | goal | holds |"
echo "|---|---|---|---|---|---|---|"
grep -E '^\| [a-z0-9-]+ \|' "$log" | tr -d '\r'

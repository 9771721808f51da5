#!/usr/bin/env bash
# Builds and runs the benchmarks under Wine in the build folder's benchmark prefix, then prints
# the goal rows that the benchmarks reported as one Markdown table.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# SimpleIni, for the side-by-side rows (header-only; used by bench_simpleini alone).
if [ ! -f /usr/include/SimpleIni.h ]; then
  apt-get install -y libsimpleini-dev >/dev/null || echo "libsimpleini-dev not installed: no SimpleIni rows" >&2
fi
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

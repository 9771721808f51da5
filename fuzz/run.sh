#!/usr/bin/env bash
# Builds the libFuzzer targets natively (clang, AddressSanitizer and UndefinedBehaviorSanitizer)
# from the same sources as the Windows build, runs each for the given number of seconds and prints
# one line per target. A crash is kept under fuzz/crashes/ and makes the script fail.
#   bash fuzz/run.sh <seconds a target>
set -euo pipefail
seconds="${1:-20}"
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build="${VEK_FUZZ_BUILD_DIR:-$root/build/fuzz}"

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for p in clang libclang-rt-14-dev zlib1g-dev cmake make; do have_pkg "$p" || need+=("$p"); done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DVEK_ROOT="${VEK_ROOT:-$root}" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

# Seed corpora come from the seed maker, never from third-party files.
rm -rf "$build/seeds"
"$build/make_seeds" "$build/seeds"

crashdir="$here/crashes"
mkdir -p "$crashdir"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Inputs stay small so that each target gets through its million inputs; ZIP packages need room
# for a directory and a deflated part.
max_len() { case "$1" in zip | cuixparts) echo 2048 ;; index) echo 128 ;; merge) echo 160 ;; pathvars) echo 192 ;; lines) echo 256 ;; regedit) echo 384 ;; *) echo 512 ;; esac; }
# Targets run side by side, a few at a time (VEK_FUZZ_JOBS, default 2).
jobs="${VEK_FUZZ_JOBS:-2}"

run_one() {
  local name=$1 exe=$2
  local corpus="$build/corpus/$name" log="$build/$name.log"
  mkdir -p "$corpus" "$build/found/$name"
  find "$build/found/$name" -type f -delete
  set +e
  "$exe" -max_total_time="$seconds" -max_len="$(max_len "$name")" -print_final_stats=1 -timeout=10 \
         -rss_limit_mb=2048 -artifact_prefix="$build/found/$name/$name-" "$corpus" "$build/seeds/$name" >"$log" 2>&1
  echo $? >"$build/$name.rc"
  set -e
}

names=()
for exe in "$build"/fuzz_*; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe"); name=${name#fuzz_}
  names+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$name" "$exe" &
done
wait

failed=0
for name in "${names[@]}"; do
  log="$build/$name.log"
  rc=$(cat "$build/$name.rc")
  execs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' | tail -1)
  crashes=$(find "$build/found/$name" -type f | wc -l)
  find "$build/found/$name" -type f -exec cp {} "$crashdir/" \;
  if [ "$rc" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  echo "target=$name execs=${execs:-0} crashes=$crashes"
  if [ "$crashes" -ne 0 ]; then
    failed=1
    grep -E 'fuzz check failed|ERROR|SUMMARY|runtime error' "$log" | head -5 >&2 || true
  fi
done
exit $failed

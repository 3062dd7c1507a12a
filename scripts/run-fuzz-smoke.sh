#!/usr/bin/env bash
# Builds the fuzz targets with clang in their own tree (build/fuzz) and runs
# each for a short while (FUZZ_SECONDS, default 30), all at once. Any crash,
# leak or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH="${FUZZ_SECONDS:-30}"
BUILD=build/fuzz
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
LAUNCHER=()
if command -v ccache >/dev/null; then LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=()
names=()
for exe in "$BUILD"/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=$(basename "$exe")
  corpus="$BUILD/corpus/${name#fuzz_}"
  mkdir -p "$corpus" "$BUILD/artifacts"
  seeds="fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=""
  "$exe" -max_total_time="$SECONDS_EACH" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$BUILD/artifacts/$name-" "$corpus" $seeds >"$BUILD/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done

status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD/${names[$i]}.log" || echo done)"
  else
    echo "fuzz ${names[$i]} FAILED; log:"
    tail -40 "$BUILD/${names[$i]}.log"
    status=1
  fi
done
exit $status

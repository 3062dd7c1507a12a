#!/usr/bin/env bash
# Builds the fuzz targets with clang in their own tree (build/fuzz), or takes
# them from FUZZ_TREE, and runs each for a short while (FUZZ_SECONDS, default
# 5; set it higher for a real fuzzing run), FUZZ_JOBS (default 4) at a time. Any crash, hang (one input
# running over FUZZ_INPUT_TIMEOUT seconds, default 60), leak, sanitizer report,
# failed check or allocation beyond the memory limit fails the run.
#
# The per-input limit only catches real hangs: a slow seed on a loaded machine
# (instrumented code, four targets at once, other builds beside them) can take
# ten times its usual time and must not fail the smoke. It does not lengthen
# the run: each target stops after FUZZ_SECONDS as before, and an input already
# running then finishes first.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH="${FUZZ_SECONDS:-5}"
JOBS_AT_ONCE="${FUZZ_JOBS:-4}"
INPUT_TIMEOUT="${FUZZ_INPUT_TIMEOUT:-60}"
# A smoke run builds the targets unoptimised (about 70 % of the -O1 build's
# compile time; a few seconds of fuzzing gain little from speed); a longer
# run builds them with -O1. FUZZ_OPT chooses.
if [ -z "${FUZZ_OPT:-}" ]; then
  if [ "$SECONDS_EACH" -le 60 ]; then FUZZ_OPT=-O0; else FUZZ_OPT=-O1; fi
fi
# FUZZ_TREE names a tree that has built the targets already (the sanitised
# Clang test tree builds them in its fuzz/ folder): they run from there.
if [ -n "${FUZZ_TREE:-}" ]; then
  BUILD="$FUZZ_TREE"
else
  BUILD=build/fuzz
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  LAUNCHER=()
  if command -v ccache >/dev/null; then LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
  cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTAVEX_FUZZ_OPT="$FUZZ_OPT" "${LAUNCHER[@]}" >/dev/null
  cmake --build "$BUILD"
fi

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The font library keeps caches (per thread, too) until the process ends:
# the same leaks the tests leave out.
# The path quoted: a space or a colon in the checkout's path would end it.
SUPPRESSIONS="$PWD/tests/lsan.supp"
case "$SUPPRESSIONS" in
  *'"'*) export LSAN_OPTIONS="suppressions='$SUPPRESSIONS':print_suppressions=0" ;;
  *) export LSAN_OPTIONS="suppressions=\"$SUPPRESSIONS\":print_suppressions=0" ;;
esac
names=()
for exe in "$BUILD"/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=$(basename "$exe")
  corpus="$BUILD/corpus/${name#fuzz_}"
  mkdir -p "$corpus" "$BUILD/artifacts"
  seeds="fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=""
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS_AT_ONCE" ]; do sleep 0.2; done
  rm -f "$BUILD/$name.rc"
  ( "$exe" -max_total_time="$SECONDS_EACH" -timeout="$INPUT_TIMEOUT" -max_len=4096 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
      -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$name-" "$corpus" $seeds \
      >"$BUILD/$name.log" 2>&1
    echo $? >"$BUILD/$name.rc" ) &
  names+=("$name")
done
wait

status=0
for name in "${names[@]}"; do
  if [ "$(cat "$BUILD/$name.rc" 2>/dev/null)" = 0 ]; then
    echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD/$name.log" || echo done)"
  else
    echo "fuzz $name FAILED; log:"
    tail -40 "$BUILD/$name.log"
    status=1
  fi
done
exit $status

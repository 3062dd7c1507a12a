#!/usr/bin/env bash
# Builds the benchmarks in their own unsanitised Release tree and runs every one
# of them (each prints its ratios with their goals and whether this run met
# them). Fails only when a benchmark fails to run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# ImageMagick is only the resampler benchmark's reference: the test run does
# not need it.
if ! dpkg-query -W -f='${Status}' libmagick++-dev 2>/dev/null | grep -q 'install ok installed'; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends libmagick++-dev
fi
BUILD=build/bench
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVEX_BUILD_TESTS=OFF -DTAVEX_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
# Each benchmark runs a few times; the ratios use the median of the runs. The
# runs of a program's benchmarks are interleaved in random order, so that a
# slow spell of a shared machine falls on both sides of a ratio rather than on
# one benchmark. Arguments given to this script go to every benchmark instead.
if [ $# -eq 0 ]; then
  set -- --benchmark_repetitions="${BENCH_REPETITIONS:-3}" --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true
fi
failed=()
ran=0
# Only the programs: the build also leaves bench_*_autogen directories here.
for b in "$BUILD"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  ran=$((ran + 1))
  echo "=== $(basename "$b")"
  status=0
  "$b" "$@" || status=$?
  [ "$status" -eq 0 ] || failed+=("$(basename "$b") (exit $status)")
done
if [ "$ran" -eq 0 ]; then
  echo "No benchmark programs in $BUILD/bench" >&2
  exit 1
fi
if [ "${#failed[@]}" -gt 0 ]; then
  echo "Benchmarks that failed to run: ${failed[*]}" >&2
  exit 1
fi

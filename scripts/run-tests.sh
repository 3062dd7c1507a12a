#!/usr/bin/env bash
# Builds the sanitised test tree and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

JOBS="${JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Clang, unoptimised, little debug information (line tables: all the
# sanitisers' reports need), precompiled Qt and GoogleTest headers and the
# LLVM linker keep a clean sanitised build short on small machines; the tree
# also builds the fuzz targets from its own libraries, so the fuzz smoke
# compiles nothing twice. Warnings are errors here (and so in CI).
# TAVEX_TEST_COMPILER=gcc builds the same with GCC instead, in build/test-gcc;
# the fuzz smoke then builds its own Clang tree.
FUZZ_TREE=""
if [ "${TAVEX_TEST_COMPILER:-clang}" = gcc ]; then
  BUILD="${BUILD:-build/test-gcc}"
  COMPILER=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DTAVEX_FUZZ_TARGETS=OFF)
  DEBUGINFO=-g1
else
  BUILD="${BUILD:-build/test}"
  COMPILER=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTAVEX_FUZZ_TARGETS=ON)
  DEBUGINFO=-gline-tables-only
  FUZZ_TREE="$BUILD/fuzz"
fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVEX_SANITIZE=ON -DTAVEX_WERROR=ON "${COMPILER[@]}" \
  -DCMAKE_CXX_FLAGS_DEBUG="$DEBUGINFO -O0" -DCMAKE_C_FLAGS_DEBUG="$DEBUGINFO -O0" \
  -DCMAKE_EXE_LINKER_FLAGS="-fuse-ld=lld" -DCMAKE_SHARED_LINKER_FLAGS="-fuse-ld=lld" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fuse-ld=lld" >/dev/null
cmake --build "$BUILD" -j "$JOBS"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# A full run first also gives the fuzz targets a short smoke run.
if [ $# -eq 0 ] || [ "${TAVEX_FUZZ:-0}" = 1 ]; then
  FUZZ_TREE="$FUZZ_TREE" scripts/run-fuzz-smoke.sh
fi

# The test summary closes the run. Labels pick a part: `scripts/run-tests.sh -L unit`
# (seconds), -L window, -L e2e, or a subsystem (-L platform, devlink, model, zcs, q9).
ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --timeout 600 "$@"

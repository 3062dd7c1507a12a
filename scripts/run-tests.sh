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

# The tests run as users run the programs: as an ordinary user. The kernel
# lets root past checks that users meet (a serial port marked exclusive among
# them), so a run started as root builds as root, then runs the fuzz smoke and
# the tests as the user TAVEX_TEST_USER (default tavex-tests, made where it is
# missing), with a home and a runtime folder of their own; the build tree
# becomes that user's, as the tests write into it (screenshots, ctest's log,
# the fuzz corpus). Tests that also run their control as root start a
# process of root themselves (tests/support/OrdinaryUser.h): run ctest as
# root for those.
AS_USER=()
if [ "$(id -u)" -eq 0 ]; then
  TEST_USER="${TAVEX_TEST_USER:-tavex-tests}"
  if ! id -u "$TEST_USER" >/dev/null 2>&1; then
    useradd --create-home --user-group --shell /bin/sh "$TEST_USER"
  fi
  TEST_UID=$(id -u "$TEST_USER")
  TEST_GID=$(id -g "$TEST_USER")
  TEST_HOME=$(getent passwd "$TEST_USER" | cut -d: -f6)
  mkdir -p "$TEST_HOME"
  chown "$TEST_UID:$TEST_GID" "$TEST_HOME"
  # Short paths: the runtime folder holds local sockets (108 bytes at most).
  USER_DIR=$(mktemp -d /tmp/tavex-run-XXXXXX)
  trap 'rm -rf "$USER_DIR"' EXIT
  mkdir -m 700 "$USER_DIR/runtime" "$USER_DIR/tmp"
  chown -R "$TEST_UID:$TEST_GID" "$USER_DIR" "$BUILD"
  AS_USER=(setpriv --reuid="$TEST_UID" --regid="$TEST_GID" --init-groups
    env HOME="$TEST_HOME" USER="$TEST_USER" LOGNAME="$TEST_USER" XDG_RUNTIME_DIR="$USER_DIR/runtime"
    TMPDIR="$USER_DIR/tmp")
  # By absolute paths, as the programs' RPATH names their libraries: a
  # relative path from this folder would pass folders the user cannot enter.
  user_can_run() {
    "${AS_USER[@]}" sh -c 'test -r "$1/tests/lsan.supp" && test -x "$1/$2" && test -w "$1/$2"' sh "$PWD" "$BUILD"
  }
  if ! user_can_run; then
    # A checkout in a folder of root's (/root, or made with umask 077): the
    # test user is let through the folders above it and may read it, no more.
    echo "Letting $TEST_USER read $PWD (the tests run as that user)."
    dir="$PWD"
    while [ "$dir" != / ]; do
      setfacl -m "u:$TEST_UID:x" "$dir"
      dir=$(dirname "$dir")
    done
    setfacl -R -m "u:$TEST_UID:rX" "$PWD"
    if ! user_can_run; then
      echo "The user $TEST_USER cannot read $PWD or write $BUILD: the tests run as that user." >&2
      exit 1
    fi
  fi
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# A full run first also gives the fuzz targets a short smoke run.
if [ $# -eq 0 ] || [ "${TAVEX_FUZZ:-0}" = 1 ]; then
  # Without a tree of built targets (GCC) the smoke builds its own, as the
  # user that started the run.
  if [ -n "$FUZZ_TREE" ]; then
    FUZZ_TREE="$FUZZ_TREE" "${AS_USER[@]}" scripts/run-fuzz-smoke.sh
  else
    scripts/run-fuzz-smoke.sh
  fi
fi

# The test summary closes the run. Labels pick a part: `scripts/run-tests.sh -L unit`
# (seconds), -L window, -L e2e, or a subsystem (-L platform, devlink, model, zcs, q9).
"${AS_USER[@]}" ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --timeout 600 "$@"

# A full run started as root then runs the suites of port and program roads
# again as root: each runs its roads as the ordinary user in a process of its
# own and then the same steps as root, the control (tests/support/OrdinaryUser.h).
# Keep this list to the suites that use TAVEX_RUN_AS_ORDINARY_USER().
if [ "$(id -u)" -eq 0 ] && [ $# -eq 0 ]; then
  echo "The port and program roads as root, the control:"
  ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --timeout 600 \
    -R '^(devlink_transport_tests\.Transports|designer_buttonkeypad_transfer_window_tests\.SimulatedDevicePrograms|routermanager_window_tests\.SimRouterProgram)$'
  chown -R "$TEST_UID:$TEST_GID" "$BUILD"
fi

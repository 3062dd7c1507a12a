#!/usr/bin/env bash
# Builds the sanitised test tree and runs every test.
set -euo pipefail
# The checkout by its real path: reached through a linked folder, it is the
# folder the link names (what a run as root lends is found from there).
cd -P "$(dirname "$0")/.."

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
case "$BUILD" in
  /*) BUILD_ABS="$BUILD" ;;
  *) BUILD_ABS="$PWD/$BUILD" ;;
esac

# The tests run as users run the programs: as an ordinary user. The kernel
# lets root past checks that users meet (a serial port marked exclusive among
# them), so a run started as root builds as root, then runs the fuzz smoke and
# the tests as the user TAVEX_TEST_USER; unset, the user who started it
# through sudo, else tavex-tests. That is an ordinary user or an account of
# the run's own (a system account without a login shell or home, made where
# it is missing); any other account is refused. They get a home, runtime and
# temporary folder the run makes and removes, and a clean environment (none of
# the session of the user who started the run). A run started as root changes
# nothing it did not make: what it lends the test user (the build tree, read
# access to a checkout in a folder of root's) it gives back when it ends, also
# when a step fails or the run is interrupted.
AS_USER=()
if [ "$(id -u)" -eq 0 ]; then
  OWN_ACCOUNT="Tavex test runs"
  LOGIN_MIN=$(awk '$1 == "UID_MIN" { print $2 }' /etc/login.defs 2>/dev/null || true)
  LOGIN_MAX=$(awk '$1 == "UID_MAX" { print $2 }' /etc/login.defs 2>/dev/null || true)
  LOGIN_MIN="${LOGIN_MIN:-1000}"
  LOGIN_MAX="${LOGIN_MAX:-60000}"
  ordinary_uid() { [ "$1" -ge "$LOGIN_MIN" ] && [ "$1" -le "$LOGIN_MAX" ]; }
  # The account and the build folder are checked before anything changes
  # (before the packages are installed, too).
  if [ -n "${TAVEX_TEST_USER:-}" ]; then
    TEST_USER="$TAVEX_TEST_USER"
  elif [ -n "${SUDO_USER:-}" ] && [ -n "${SUDO_UID:-}" ] && ordinary_uid "$SUDO_UID"; then
    TEST_USER="$SUDO_USER"
  else
    TEST_USER=tavex-tests
  fi
  MAKE_ACCOUNT=()
  if getent passwd "$TEST_USER" >/dev/null; then
    IFS=: read -r _ _ TEST_UID TEST_GID TEST_COMMENT _ TEST_SHELL < <(getent passwd "$TEST_USER")
    if ! ordinary_uid "$TEST_UID" &&
      ! { [ "$TEST_COMMENT" = "$OWN_ACCOUNT" ] && [ "${TEST_SHELL##*/}" = nologin ]; }; then
      echo "The tests cannot run as $TEST_USER: a system account (uid $TEST_UID) this script did not make." \
        "Name an ordinary user (uid $LOGIN_MIN to $LOGIN_MAX) in TAVEX_TEST_USER," \
        "or leave it unset (tavex-tests). Nothing was changed." >&2
      exit 1
    fi
  elif [ "$TEST_USER" != tavex-tests ]; then
    # Only the run's own account is made: a name mistyped makes no account.
    echo "The tests cannot run as $TEST_USER: there is no such account. Name an existing ordinary user" \
      "in TAVEX_TEST_USER, or leave it unset (the run makes its own account, tavex-tests)." \
      "Nothing was changed." >&2
    exit 1
  elif getent group "$TEST_USER" >/dev/null; then
    # A group of the name whose user was removed (userdel left it): the
    # account is made in it.
    MAKE_ACCOUNT=(--gid "$TEST_USER")
  else
    MAKE_ACCOUNT=(--user-group)
  fi
  # The test user gets the build folder until the run ends, and it goes back
  # to one owner: the checkout, a folder above it or / would be the test
  # user's, and then everything in it one owner's.
  BUILD_ABS=$(realpath -m -- "$BUILD_ABS")
  if [ "$BUILD_ABS" = / ] || [ "$BUILD_ABS" = "$PWD" ] || [[ "$PWD" == "$BUILD_ABS"/* ]]; then
    echo "The build folder $BUILD_ABS is the checkout or a folder above it: a run as root lends its" \
      "build folder to the test user. Name a folder of the build's own in BUILD (by default build/test)." \
      "Nothing was changed." >&2
    exit 1
  fi

  # What a run lends is written down in STATE/lent before it is lent, and
  # given back from there when the run ends, also when a step fails or it is
  # interrupted; a run killed outright (SIGKILL, a machine switched off)
  # leaves the record, and the next run as root gives it back before it
  # starts. One run as root at a time on a machine: a second one waits for
  # the first to end (the lock STATE/lock; the commands that may leave
  # processes behind do not hold it).
  STATE=/var/lib/tavex-tests
  LENT="$STATE/lent"
  mkdir -p "$STATE"
  chmod 700 "$STATE"
  exec 9>>"$STATE/lock"
  if ! flock -n 9; then
    echo "Another test run as root is running on this machine: this one waits until it ends."
    flock 9
  fi
  # The ACLs saved, the latest first (a file lent twice gets its first ACL
  # back), the trees to their owners, the run's folder in /tmp; then the
  # record goes.
  give_back_lent() {
    local rc=0 saved top owner dir
    local acls=()
    mapfile -t acls < <(find "$LENT" -maxdepth 1 -name 'acl-[0-9]*[0-9]' | sort -r)
    for saved in "${acls[@]}"; do
      setfacl --restore="$saved" || rc=1
    done
    if [ -f "$LENT/trees" ]; then
      while IFS= read -r -d '' top && IFS= read -r -d '' owner; do
        if [ -e "$top" ]; then chown -R -P -h "$owner" "$top" || rc=1; fi
      done <"$LENT/trees"
    fi
    if [ -f "$LENT/tmp" ]; then
      dir=$(cat "$LENT/tmp")
      case "$dir" in /tmp/tavex-run-*) rm -rf -- "$dir" ;; esac
    fi
    rm -rf -- "$LENT"
    return "$rc"
  }
  if [ -d "$LENT" ]; then
    echo "An earlier test run as root ended before it gave back what it lent the test user" \
      "(it was killed): giving it back now."
    trap '' INT TERM HUP
    give_back_lent || echo "Not all of it could be given back (see above)." >&2
    trap - INT TERM HUP
  fi

  # The folders the run writes and lends the test user go back to the owner
  # found before it: the folder's, or where the run makes it, that of the
  # folder it is made in. A folder that holds files of other owners is not
  # the build's own: it is refused.
  GIVE_BACK=()
  give_back_later() {
    local top="$1" up="$1" owner other
    while [ ! -e "$up" ]; do
      top="$up"
      up=$(dirname "$up")
    done
    owner=$(stat -c %u:%g "$up")
    if [ "$top" = "$up" ]; then
      other=$(find "$top" \( ! -uid "${owner%:*}" -o ! -gid "${owner#*:}" \) -print -quit)
      if [ -n "$other" ]; then
        echo "The build folder $top holds files of other owners than its own ($owner), $other among them:" \
          "a run as root gives its build folder back to one owner. Name a folder of the build's own" \
          "in BUILD (by default build/test). Nothing in it was changed." >&2
        exit 1
      fi
    fi
    GIVE_BACK+=("$top" "$owner")
  }
  give_back_later "$BUILD_ABS"
  # Without a tree of built targets (GCC) the fuzz smoke builds its own, as root.
  if [ -z "$FUZZ_TREE" ]; then give_back_later "$PWD/build/fuzz"; fi
fi

scripts/install-deps.sh 9>&-

if [ "$(id -u)" -eq 0 ]; then
  if [ ${#MAKE_ACCOUNT[@]} -gt 0 ]; then
    echo "Making the system account $TEST_USER (no login) for the tests."
    useradd --system "${MAKE_ACCOUNT[@]}" --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
      --comment "$OWN_ACCOUNT" "$TEST_USER"
    IFS=: read -r _ _ TEST_UID TEST_GID _ < <(getent passwd "$TEST_USER")
  fi

  mkdir -m 700 "$LENT"
  for ((i = 0; i < ${#GIVE_BACK[@]}; i += 2)); do
    printf '%s\0%s\0' "${GIVE_BACK[i]}" "${GIVE_BACK[i + 1]}" >>"$LENT/trees"
  done
  give_back() {
    local rc=$?
    # A second Ctrl+C (TERM, HUP) does not stop the give-back: it runs to its
    # end, and so do the commands it starts (they inherit the ignored signals).
    trap '' INT TERM HUP
    set +e
    give_back_lent || rc=1
    exit "$rc"
  }
  trap give_back EXIT
  trap 'trap "" INT TERM HUP; exit 130' INT
  trap 'trap "" INT TERM HUP; exit 143' TERM
  trap 'trap "" INT TERM HUP; exit 129' HUP
  # Short paths: the runtime folder holds local sockets (108 bytes at most).
  USER_DIR=$(mktemp -d /tmp/tavex-run-XXXXXX)
  printf '%s' "$USER_DIR" >"$LENT/tmp"
  chmod 755 "$USER_DIR"
  mkdir -m 700 "$USER_DIR/home" "$USER_DIR/runtime" "$USER_DIR/tmp"
  # The tests that also run their control as root name themselves here
  # (tests/support/OrdinaryUser.h); the run ends with them run as root.
  : >"$USER_DIR/root-runs"
  chown "$TEST_UID:$TEST_GID" "$USER_DIR/home" "$USER_DIR/runtime" "$USER_DIR/tmp" "$USER_DIR/root-runs"
fi

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVEX_SANITIZE=ON -DTAVEX_WERROR=ON -DTAVEX_BUILD_BENCH=ON \
  "${COMPILER[@]}" \
  -DCMAKE_CXX_FLAGS_DEBUG="$DEBUGINFO -O0" -DCMAKE_C_FLAGS_DEBUG="$DEBUGINFO -O0" \
  -DCMAKE_EXE_LINKER_FLAGS="-fuse-ld=lld" -DCMAKE_SHARED_LINKER_FLAGS="-fuse-ld=lld" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fuse-ld=lld" >/dev/null 9>&-
cmake --build "$BUILD" -j "$JOBS" 9>&-

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
# The suppressions file's path quoted: unquoted, a space or a colon in the
# checkout's path would end the value there.
SUPPRESSIONS="$PWD/tests/lsan.supp"
case "$SUPPRESSIONS" in
  *'"'*) export LSAN_OPTIONS="suppressions='$SUPPRESSIONS':print_suppressions=0" ;;
  *) export LSAN_OPTIONS="suppressions=\"$SUPPRESSIONS\":print_suppressions=0" ;;
esac
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

if [ "$(id -u)" -eq 0 ]; then
  # The test user's environment: what the tests and the fuzz smoke need, the
  # settings of this run (TAVEX_*, FUZZ_*, CTEST_*) and the locale.
  AS_USER=(setpriv --reuid="$TEST_UID" --regid="$TEST_GID" --init-groups env -i PATH="$PATH")
  for name in $(compgen -e); do
    case "$name" in
      TAVEX_ROOT_RUNS) ;;
      TAVEX_* | FUZZ_* | CTEST_* | LANG | LANGUAGE | LC_* | TZ) AS_USER+=("$name=${!name}") ;;
    esac
  done
  AS_USER+=(HOME="$USER_DIR/home" USER="$TEST_USER" LOGNAME="$TEST_USER"
    XDG_RUNTIME_DIR="$USER_DIR/runtime" TMPDIR="$USER_DIR/tmp"
    QT_QPA_PLATFORM="$QT_QPA_PLATFORM" ASAN_OPTIONS="$ASAN_OPTIONS" LSAN_OPTIONS="$LSAN_OPTIONS"
    UBSAN_OPTIONS="$UBSAN_OPTIONS" TAVEX_TEST_USER="$TEST_USER")
  # Only a full run ends with the run as root.
  if [ $# -eq 0 ]; then AS_USER+=(TAVEX_ROOT_RUNS="$USER_DIR/root-runs"); fi
  # The tests write into the build tree (screenshots, ctest's log, the fuzz
  # corpus): it is the test user's until the run ends.
  chown -R -P -h "$TEST_UID:$TEST_GID" "$BUILD_ABS"
  # By absolute paths, as the programs' RPATH names their libraries: a
  # relative path from this folder would pass folders the user cannot enter.
  user_can_run() {
    "${AS_USER[@]}" sh -c 'test -r "$1/tests/lsan.supp" && test -x "$2" && test -w "$2"' sh "$PWD" "$BUILD_ABS"
  }
  # Adds the test user's entry to the ACL of each file given on the standard
  # input (NUL-separated; no links: their targets may be anywhere), whose ACL
  # is written down first for the run's end.
  lend_acl() {
    local list="$LENT/list" saved
    saved=$(printf '%s/acl-%04d' "$LENT" "$(find "$LENT" -maxdepth 1 -name 'acl-[0-9]*[0-9]' | wc -l)")
    cat >"$list"
    if [ -s "$list" ]; then
      xargs -0 getfacl --absolute-names -- <"$list" >"$saved.part"
      mv "$saved.part" "$saved"
      xargs -0 setfacl -m "u:$TEST_UID:$1" -- <"$list"
    fi
  }
  if ! user_can_run; then
    # A checkout in a folder of root's (/root, or made with umask 077): until
    # the run ends, the test user may pass the folders above it and above the
    # build tree that it cannot pass, and if need be read the checkout (not
    # its history nor other build trees) but not what its links name, no more.
    echo "Letting $TEST_USER read $PWD until the run ends (the tests run as that user)."
    for start in "$PWD" "$BUILD_ABS"; do
      dir=$(dirname "$start")
      while [ "$dir" != / ]; do
        printf '%s\n' "$dir"
        dir=$(dirname "$dir")
      done
    done | sort -u | while IFS= read -r dir; do
      if ! "${AS_USER[@]}" test -x "$dir"; then printf '%s\0' "$dir"; fi
    done | lend_acl x
    if ! user_can_run; then
      find "$PWD" \( -path "$PWD/.git" -o -path "$PWD/build" -o -path "$BUILD_ABS" \) -prune -o ! -type l -print0 |
        lend_acl rX
    fi
    if ! user_can_run; then
      echo "The user $TEST_USER cannot read $PWD or write $BUILD_ABS: the tests run as that user." >&2
      exit 1
    fi
  fi
fi

# A full run first also gives the fuzz targets a short smoke run.
if [ $# -eq 0 ] || [ "${TAVEX_FUZZ:-0}" = 1 ]; then
  # Without a tree of built targets (GCC) the smoke builds its own, as the
  # user that started the run.
  if [ -n "$FUZZ_TREE" ]; then
    "${AS_USER[@]}" env FUZZ_TREE="$FUZZ_TREE" scripts/run-fuzz-smoke.sh 9>&-
  else
    scripts/run-fuzz-smoke.sh 9>&-
  fi
fi

# The test summary closes the run. Labels pick a part: `scripts/run-tests.sh -L unit`
# (seconds), -L window, -L e2e, or a subsystem (-L platform, devlink, model, zcs, q9).
"${AS_USER[@]}" ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --timeout 600 "$@" 9>&-

# A full run started as root then runs again, as root, the tests that named
# themselves for it: each runs its steps as the ordinary user in a process of
# its own and then the same steps as root, the control
# (tests/support/OrdinaryUser.h); tests that need root run only here.
if [ "$(id -u)" -eq 0 ] && [ $# -eq 0 ]; then
  mapfile -t ROOT_RUNS < <(grep -E '^[A-Za-z0-9_./-]+$' "$USER_DIR/root-runs" | sort -u)
  if [ ${#ROOT_RUNS[@]} -eq 0 ]; then
    echo "No test named itself for a run as root."
  else
    echo "The tests with a control as root, as root:"
    pattern=$(printf '%s\n' "${ROOT_RUNS[@]}" | sed 's/\./[.]/g' | paste -sd '|')
    TAVEX_TEST_USER="$TEST_USER" ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --timeout 600 \
      -R "^($pattern)\$" 9>&-
  fi
fi

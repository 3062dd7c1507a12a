#!/usr/bin/env bash
# Builds the programs (release tree) and starts the designer. The designer
# runs in the caller's folder and gets the arguments as the caller gave them,
# so a file named relative to that folder is the file it opens (and one that
# does not exist is named by the designer).
#
# TAVEX_DESIGNER_PROGRAM names a program to start in the designer's place,
# with the same arguments, folder and environment, and nothing is installed
# or built: the tests check the script's handling of its arguments with it.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build/release"

if [ -n "${TAVEX_DESIGNER_PROGRAM:-}" ]; then
  DESIGNER="$TAVEX_DESIGNER_PROGRAM"
else
  "$ROOT/scripts/install-deps.sh"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVEX_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j "$(nproc)"
  DESIGNER="$BUILD/designer/zdm"
fi

if [ -x "$DESIGNER" ]; then
  # The machine-wide designer settings of the build tree come first: their
  # [Packages] lists the run-time packages built here, and the installed
  # versions are this build's.
  export XDG_CONFIG_DIRS="$BUILD/etc/xdg:${XDG_CONFIG_DIRS:-/etc/xdg}"
  # Its starter galleries and examples come first among the data folders.
  export XDG_DATA_DIRS="$BUILD/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
  exec "$DESIGNER" "$@"
fi
echo "The designer (zdm) is not built yet: everything that exists was built in $BUILD."
for p in ampcontrol/forms/ZCS routermanager/Q9Manager; do
  [ -x "$BUILD/$p" ] && echo "  available: $BUILD/$p"
done
exit 0

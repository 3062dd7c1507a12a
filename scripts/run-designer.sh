#!/usr/bin/env bash
# Builds the programs (release tree) and starts the designer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)"

if [ -x "$BUILD/designer/zdm" ]; then
  # The machine-wide designer settings of the build tree come first: their
  # [Packages] lists the run-time packages built here, and the installed
  # versions are this build's.
  export XDG_CONFIG_DIRS="$PWD/$BUILD/etc/xdg:${XDG_CONFIG_DIRS:-/etc/xdg}"
  # Its starter galleries and examples come first among the data folders.
  export XDG_DATA_DIRS="$PWD/$BUILD/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
  exec "$BUILD/designer/zdm" "$@"
fi
echo "The designer (zdm) is not built yet: everything that exists was built in $BUILD."
for p in ampcontrol/forms/ZCS routermanager/Q9Manager; do
  [ -x "$BUILD/$p" ] && echo "  available: $BUILD/$p"
done
exit 0

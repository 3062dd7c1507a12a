#!/usr/bin/env bash
# Builds the programs (release tree) and starts the designer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)"

if [ -x "$BUILD/designer/zdm" ]; then
  exec "$BUILD/designer/zdm" "$@"
fi
echo "The designer (zdm) is not built yet: everything that exists was built in $BUILD."
for p in ampcontrol/forms/ZCS routermanager/Q9Manager; do
  [ -x "$BUILD/$p" ] && echo "  available: $BUILD/$p"
done
exit 0

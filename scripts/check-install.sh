#!/usr/bin/env bash
# Installs a build tree into a temporary root and checks what lands there:
# each program, its desktop entry (naming the installed program and icon) and
# its icons; an installed program must find every library it needs.
# Usage: check-install.sh <build-dir> [bindir] [datadir]
set -euo pipefail
BUILD=$1
BINDIR=${2:-bin}
DATADIR=${3:-share}
ROOT=$(mktemp -d)
trap 'rm -rf "$ROOT"' EXIT
PREFIX=/opt/tavex
# DESTDIR also catches the absolute destination of the udev rules.
DESTDIR="$ROOT" cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
TOP="$ROOT$PREFIX"

fail=0
problem() { echo "install_layout: $*" >&2; fail=1; }

for entry in zcs:ZCS q9manager:Q9Manager zdm:zdm; do
  icon=tavex-${entry%%:*}
  program=${entry#*:}
  [ -x "$TOP/$BINDIR/$program" ] || problem "$BINDIR/$program missing or not executable"
  desktop="$TOP/$DATADIR/applications/$icon.desktop"
  if [ -f "$desktop" ]; then
    grep -qxE "Exec=$program( %[fF])?" "$desktop" || problem "$icon.desktop does not start $program"
    grep -qx "Icon=$icon" "$desktop" || problem "$icon.desktop does not name $icon"
    grep -qx "Type=Application" "$desktop" || problem "$icon.desktop is no application entry"
    if command -v desktop-file-validate >/dev/null; then
      desktop-file-validate "$desktop" || problem "$icon.desktop does not validate"
    fi
  else
    problem "$DATADIR/applications/$icon.desktop missing"
  fi
  png="$TOP/$DATADIR/icons/hicolor/128x128/apps/$icon.png"
  [ -f "$png" ] || problem "128x128 icon $icon.png missing"
  if [ -f "$png" ] && [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
    problem "$icon.png is no PNG file"
  fi
  grep -q '<svg' "$TOP/$DATADIR/icons/hicolor/scalable/apps/$icon.svg" 2>/dev/null ||
    problem "scalable icon $icon.svg missing"
  # The installed program resolves its libraries from the installed tree.
  if [ -x "$TOP/$BINDIR/$program" ] && ldd "$TOP/$BINDIR/$program" | grep -q 'not found'; then
    problem "$program misses libraries: $(ldd "$TOP/$BINDIR/$program" | grep 'not found' | tr -s ' \t' ' ')"
  fi
done
[ -f "$ROOT/etc/udev/rules.d/70-tavex-usb.rules" ] || problem "udev rules missing"

[ $fail = 0 ] && echo "install_layout: programs, desktop entries and icons installed"
exit $fail

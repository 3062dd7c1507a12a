#!/usr/bin/env bash
# Installs a build tree into a temporary root and checks what lands there:
# each program, its desktop entry (naming the installed program by its path,
# and its icon) and its icons; an installed program must find every library it needs; the
# starter galleries and examples, the help files and the installed versions.
# Usage: check-install.sh <build-dir> [bindir] [datadir]
set -euo pipefail
BUILD=$1
BINDIR=${2:-bin}
DATADIR=${3:-share}
ROOT=$(mktemp -d)
trap 'rm -rf "$ROOT"' EXIT
PREFIX=/opt/tavex
# Machine-wide designer settings already there: installing keeps them.
mkdir -p "$ROOT/etc/xdg/Tavex"
printf '[General]\nUpdateServer=https://updates.example.com\n\n[Packages]\nOther=/opt/other/other.so\n' \
  >"$ROOT/etc/xdg/Tavex/ZDM.conf"
# DESTDIR also catches the absolute destinations of the udev rules and the package list.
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
    # Exec names the installed program by its absolute path: a menu starts
    # it whether or not the prefix is on PATH.
    grep -qxE "Exec=$PREFIX/$BINDIR/$program( %[fF])?" "$desktop" ||
      problem "$icon.desktop does not start $PREFIX/$BINDIR/$program"
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$ROOT$exec" ] || problem "$icon.desktop starts $exec, which is no installed executable"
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

# Run-time plug-in packages: in lib/tavex, resolving their libraries, listed
# with their installed paths in [Packages] beside the values found there.
conf="$ROOT/etc/xdg/Tavex/ZDM.conf"
for pkg in avrplugins_4_2 mediaplugins_4_2 lightplugins_4_2; do
  file=$(find "$TOP" -path "*/tavex/lib$pkg.so" | head -1)
  if [ -z "$file" ]; then
    problem "package $pkg missing from lib/tavex"
    continue
  fi
  ldd "$file" | grep -q 'not found' && problem "$pkg misses libraries: $(ldd "$file" | grep 'not found' | tr -s ' \t' ' ')"
  grep -qx "$pkg=${file#"$ROOT"}" "$conf" || problem "$pkg is not listed in /etc/xdg/Tavex/ZDM.conf"
done
grep -qx "UpdateServer=https://updates.example.com" "$conf" || problem "ZDM.conf lost its [General] value"
grep -qx "Other=/opt/other/other.so" "$conf" || problem "ZDM.conf lost a listed package"
[ "$(grep -c '^\[Packages\]$' "$conf")" = 1 ] || problem "ZDM.conf has not exactly one [Packages] group"

# The starter content in the common application data folder of the prefix.
content="$TOP/$DATADIR/Tavex/Tavex Vovure Vozozuz"
for file in Standard.gallery Standard.sounds "Examples/Colour keypad.keycfg" "Examples/Amplifier display.keycfg" \
            "Examples/Display keypad.keycfg" "Examples/Web app.keycfg" "Examples/Button keypad.keycfg"; do
  [ -s "$content/$file" ] || problem "starter content $file missing from $DATADIR/Tavex"
done
grep -q '<gallery' "$content/Standard.gallery" 2>/dev/null || problem "Standard.gallery is no gallery"
# The applet programs (one per program name of the applet classes) and the panels' firmware.
for file in Applets/clock.tpx Applets/vx_play_ctrl.tpx Applets/clock_pnd.tpx Firmware/VX-PNC.fw Firmware/VX-PND.fw; do
  [ -s "$content/$file" ] || problem "panel program $file missing from $DATADIR/Tavex"
done
for example in "$content"/Examples/*.keycfg; do
  grep -q '<keypad_configuration' "$example" 2>/dev/null || problem "$(basename "$example") is no configuration"
done
# Each program's help file beside it.
for program in zdm ZCS Q9Manager; do
  pdf="$TOP/$BINDIR/$program Help.pdf"
  [ "$(head -c 5 "$pdf" 2>/dev/null)" = "%PDF-" ] || problem "$BINDIR/$program Help.pdf missing or no PDF"
done
# The installed versions the update check compares with (absolute destination).
versions="$ROOT/etc/xdg/Tavex/InstalledVersions.conf"
for part in major minor micro; do
  grep -qE "^TavexSuite_version_$part=[0-9]+$" "$versions" 2>/dev/null ||
    problem "InstalledVersions.conf lacks TavexSuite_version_$part"
done

[ $fail = 0 ] && echo "install_layout: programs, desktop entries, icons, plug-in packages, content, help and versions installed"
exit $fail

#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: when everything is present it only runs dpkg queries.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-serialport-dev
  libgl-dev
  # Sounds play on the desktop's sound server (PipeWire or PulseAudio)
  # through libpulse's simple API.
  libpulse-dev
  # The sound tests start their own PulseAudio daemon with a null sink and
  # record its monitor with parec.
  pulseaudio pulseaudio-utils
  # The window tests whose order of events matters also run on an X server
  # with a window manager that they start (Xvfb, openbox), drive it with
  # xdotool and xprop, and switch to another program (xmessage).
  xvfb openbox xdotool x11-utils
  libpugixml-dev zlib1g-dev libusb-1.0-0-dev libsndfile1-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-dejavu-core
  # A test run started as root runs the tests as an ordinary user (setpriv),
  # which it lets read a checkout in a folder of root's (setfacl).
  util-linux acl
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs every Debian package Tonvale needs to build, run, test and benchmark.
# Idempotent: packages already present are skipped, so a second run does nothing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev fonts-dejavu-core xdg-utils
  libsoxr-dev libcurl4-openssl-dev nlohmann-json3-dev
  libicu-dev   # the catalogue's search and sorts in the user's locale
  ca-certificates   # the authorities the HTTP client verifies servers against
  libfluidsynth-dev fluid-soundfont-gm fluidsynth   # the renderer's benchmark peer
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev llvm-14   # the fuzzers and ThreadSanitizer; llvm-14's symbolizer names a report's functions
  xvfb xauth libx11-dev   # the window test closes the window as a window manager would
  python3 python3-mido python3-numpy sox
  libopenal-dev
  librtmidi-dev   # MIDI controllers
  nginx-light     # serves a published catalogue to the end-to-end test
  openttd-openmsx planetblupi-music-midi   # real-world MIDI files written elsewhere, for the reader's tests
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt_get=(apt-get)
else
  apt_get=(sudo apt-get)
fi
export DEBIAN_FRONTEND=noninteractive
"${apt_get[@]}" update -q
"${apt_get[@]}" install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs every Debian package Serpentine needs to build, test and play.
# Idempotent: apt-get skips what is already installed. Uses sudo when not root.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev
  nlohmann-json3-dev libspdlog-dev libfmt-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-quicksand  # the interface face and the fallback for glyphs it lacks
  xdg-utils
  sox  # level checks of the synthesised sounds (sox --i, sox FILE -n stat)
  xvfb xauth xdotool  # bench/report: the window under a virtual display, a key press into it
  clang libclang-rt-dev  # the clang sanitizer build and the libFuzzer targets (scripts/fuzz.sh)
  python3  # the level designer and the level checker (tools/), standard library only
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages already installed"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
echo "+ $SUDO apt-get update -qq && $SUDO apt-get install -y --no-install-recommends ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs what playing needs, builds the game and plays it in a window. Extra arguments go to serpentine.
# Without a display it says so before anything is installed or built.
set -euo pipefail
cd "$(dirname "$0")"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --headless "* ]]; then
  echo "serpentine: no display found (DISPLAY and WAYLAND_DISPLAY are unset); nothing was installed or built." >&2
  echo "Without a window: ./play.sh --headless --frames 600 --screenshot shot.png (builds, then draws ten" >&2
  echo "seconds of the game into shot.png)" >&2
  exit 1
fi
./tools/install-deps.sh --play
cmake --preset play >/dev/null
cmake --build build -j"$(nproc)" --target serpentine
exec build/serpentine "$@"

#!/usr/bin/env bash
# Installs what is needed, builds the game and plays it in a window. Extra arguments go to serpentine.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build build -j"$(nproc)" --target serpentine
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --headless "* ]]; then
  echo "serpentine: no display found; to run without one, try: build/serpentine --headless --frames 600 --screenshot shot.png" >&2
  exit 1
fi
exec build/serpentine "$@"

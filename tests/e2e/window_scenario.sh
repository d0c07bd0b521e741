#!/usr/bin/env bash
# Runs a scenario script in the game's window under a private virtual display (the script names its own
# levels) and exits with the script's exit code.
# Usage: window_scenario.sh BINARY SOURCE_DIR SCRIPT [WIDTH HEIGHT]
set -euo pipefail
binary=$1 source=$2 script=$3 width=${4:-540} height=${5:-960}

. "$(dirname "$0")/virtual_display.sh"
start_virtual_display 1280 1024
mkdir -p "$work/data"

set +e
DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
  "$binary" --resources "$source/Resources" --data-dir "$work/data" --width "$width" --height "$height" \
  --scenario "$script" >"$work/game.log" 2>&1
code=$?
set -e
if [ "$code" -ne 0 ]; then
  tail -n 40 "$work/game.log" >&2
fi
exit "$code"

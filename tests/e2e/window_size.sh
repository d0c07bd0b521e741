#!/usr/bin/env bash
# Opens the game's window at an asked size on a private virtual display exactly that size and checks the
# window got it: its screenshot (the window's own pixels) has the asked width and height.
# Usage: window_size.sh BINARY WIDTH HEIGHT
set -euo pipefail
binary=$1 width=$2 height=$3

. "$(dirname "$0")/virtual_display.sh"
start_virtual_display "$width" "$height"

DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
  "$binary" --data-dir "$work/data" --width "$width" --height "$height" --frames 10 \
  --screenshot "$work/shot.png" >"$work/game.log" 2>&1 || { cat "$work/game.log" >&2; exit 1; }
# A PNG's width and height are the two big-endian words after its signature and header tag.
size=$(od -An -tu1 -j16 -N8 "$work/shot.png" | awk '{printf "%d %d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
if [ "$size" != "$width $height" ]; then
  echo "asked for ${width} x ${height}, the window has $size" >&2
  exit 1
fi
echo "window ${width} x ${height} as asked"

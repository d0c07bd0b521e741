#!/usr/bin/env bash
# Runs a scenario script in the game's window under a private virtual display (the script names its own
# levels) and exits with the script's exit code.
# Usage: window_scenario.sh BINARY SOURCE_DIR SCRIPT [WIDTH HEIGHT]
set -euo pipefail
binary=$1 source=$2 script=$3 width=${4:-540} height=${5:-960}

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/data"

# The server picks a free display itself and writes its number, so parallel runs never collide.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb gave no display number" >&2; exit 1; }
display=":$(tr -d '[:space:]' <"$work/display")"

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

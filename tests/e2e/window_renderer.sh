#!/usr/bin/env bash
# On a display whose X server offers no direct rendering (the virtual display), OpenGL could only draw on
# the CPU: the window draws in software into its own image and never loads an OpenGL driver (Mesa's
# software rasteriser would bring LLVM and window-sized buffers of its own). A renderer named in
# SDL_RENDER_DRIVER is still the one SDL makes.
# Usage: window_renderer.sh BINARY SOURCE_DIR
set -euo pipefail
binary=$1 source=$2

. "$(dirname "$0")/virtual_display.sh"
start_virtual_display 540 960
game_pid=
stop_game() { if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; wait "$game_pid" 2>/dev/null || true; fi; }
trap 'stop_game; cleanup' EXIT

# Runs the game until its first frame is shown; prints the OpenGL driver libraries it has mapped then.
gl_libraries_of_a_run() {
  local log=$1
  shift
  env DISPLAY="$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$@" \
    "$binary" --resources "$source/Resources" --data-dir "$work/data" --width 540 --height 960 >"$log" 2>&1 &
  game_pid=$!
  for _ in $(seq 200); do
    grep -q "First frame shown" "$log" && break
    kill -0 "$game_pid" 2>/dev/null || { cat "$log" >&2; echo "the game ended before showing a frame" >&2; exit 1; }
    sleep 0.05
  done
  grep -q "First frame shown" "$log" || { cat "$log" >&2; echo "no frame shown" >&2; exit 1; }
  grep -oE '[^/ ]*(_dri\.so|libLLVM)[^/ ]*$' "/proc/$game_pid/maps" | sort -u || true
  stop_game
  game_pid=
}

loaded=$(gl_libraries_of_a_run "$work/software.log")
grep -q "drawing in software into the window" "$work/software.log" || {
  cat "$work/software.log" >&2
  echo "the window did not choose software drawing on a display without direct rendering" >&2
  exit 1
}
if [ -n "$loaded" ]; then
  echo "drawing in software, the game still loaded: $loaded" >&2
  exit 1
fi

loaded=$(gl_libraries_of_a_run "$work/opengl.log" SDL_RENDER_DRIVER=opengl)
if grep -q "drawing in software into the window" "$work/opengl.log" || [ -z "$loaded" ]; then
  cat "$work/opengl.log" >&2
  echo "SDL_RENDER_DRIVER=opengl did not give an OpenGL renderer (loaded: ${loaded:-nothing})" >&2
  exit 1
fi
echo "software on the virtual display, nothing of OpenGL loaded; OpenGL when asked for ($(echo $loaded | tr '\n' ' '))"

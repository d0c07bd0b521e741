#!/usr/bin/env bash
# Draws the README's row of screenshots from the game itself, headless at 540 x 960: the home screen, a
# level, the win screen and the largest board, into docs/screenshots/. Builds the game first when needed.
#   tools/screenshots.sh [BINARY=build/serpentine]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/serpentine}
if [ "$#" -eq 0 ]; then
  [ -f build/build.ninja ] || cmake --preset play >/dev/null
  cmake --build build --target serpentine >/dev/null
fi
out=docs/screenshots
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each script plays the shipped levels with its own fresh save.
cat >"$work/home.scenario" <<SCRIPT
set-store CurrentLevel 12
set-store Coin 480
wait 1.5
screenshot $out/home.png
SCRIPT
cat >"$work/level.scenario" <<SCRIPT
set-store CurrentLevel 37
key R
wait 1.5
screenshot $out/level.png
SCRIPT
cat >"$work/win.scenario" <<SCRIPT
set-store CurrentLevel 1
set-store Coin 120
key R
expect state Play
tap-object BoardManager/BoardContainer/Snake_0/Renderer/Head
wait-until state LevelClear timeout 5
wait 2
screenshot $out/win.png
SCRIPT
cat >"$work/large.scenario" <<SCRIPT
set-store CurrentLevel 850
key R
wait 1.5
screenshot $out/large.png
SCRIPT

for shot in home level win large; do
  SDL_AUDIODRIVER=dummy "$binary" --headless --width 540 --height 960 --seed 1 --log-level error \
    --scenario "$work/$shot.scenario"
  echo "screenshots: $out/$shot.png"
done

#!/usr/bin/env bash
# The daily boards of a year, made by the desktop build and by the same source compiled to WebAssembly and
# run in Node.js (as the browser build is compiled), must be the same boards. Skips (exit 77) where the
# browser build's compiler or Node.js is not installed (tools/install-deps.sh --web brings them).
#   same_board_in_browser.sh NATIVE_DAILY_BOARDS SOURCE_DIR
set -euo pipefail
native="$1"
src="$2"
if ! command -v em++ >/dev/null || ! command -v node >/dev/null; then
  echo "same_board_in_browser: em++ or node not installed; skipped"
  exit 77
fi
# emcc's own JavaScript tools need Debian's node modules (acorn and friends) when node is not Debian's.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The JSON header the level records include is header-only and the same for every target.
mkdir -p "$work/include"
ln -s /usr/include/nlohmann "$work/include/nlohmann"
em++ -std=c++20 -O2 -fexceptions -I"$src" -isystem "$work/include" -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sSINGLE_FILE=1 \
  "$src/tools/daily_boards/daily_boards.cpp" "$src/Scripts/DailyLevel.cpp" -o "$work/daily_boards.js"
"$native" 2027-01-01 365 >"$work/desktop.txt"
node "$work/daily_boards.js" 2027-01-01 365 >"$work/browser.txt"
if ! diff -u "$work/desktop.txt" "$work/browser.txt" | head -20; then
  echo "same_board_in_browser: the browser build makes other boards than the desktop (first differences above)"
  exit 1
fi
if [ "$(wc -l <"$work/browser.txt")" -ne 365 ]; then
  echo "same_board_in_browser: the WebAssembly run printed $(wc -l <"$work/browser.txt") days, not 365"
  exit 1
fi
if grep -q REFUSED "$work/desktop.txt"; then
  echo "same_board_in_browser: a daily board failed its check"
  exit 1
fi
echo "same_board_in_browser: $(wc -l <"$work/desktop.txt") days, the same boards on the desktop and in WebAssembly"

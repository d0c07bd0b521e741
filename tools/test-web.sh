#!/usr/bin/env bash
# The browser test: builds the web version (tools/build-web.sh), serves it on loopback on a free port and
# plays it in headless Chromium at a phone's size with touch (web/test/play.mjs): home, level 1 by taps,
# the win screen, a reload that keeps the progress. Screenshots and the page's console go to
# build-web/test/.
#
#   tools/test-web.sh               build, then the play test
#   tools/test-web.sh --measure     build, then frames a second on level 1 standing with its tutorial
#                                   hand, and frame times on the largest board (lv850)
#   tools/test-web.sh --screens     build, then screenshots of home, a level, pause and win at 412 x 915,
#                                   915 x 412 and 360 x 640 into build-web/test/screens/
#   tools/test-web.sh --phone       build, then the same page on a throttled phone profile (CPU slowed 4
#                                   times): start-up times, lv850's frame intervals, the gzip download
#   WEB_TEST_NO_BUILD=1 ...         use build-web/www as it is
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
web="$root/build-web"
if [ -z "${WEB_TEST_NO_BUILD:-}" ]; then
  "$root/tools/build-web.sh"
else
  "$root/tools/install-deps.sh" --web
fi

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')"
python3 "$root/tools/serve_web.py" "$port" 127.0.0.1 "$web/www" >"$web/http.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
up=0
for _ in $(seq 100); do
  if python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/', timeout=2)" 2>/dev/null; then
    up=1
    break
  fi
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ "$up" -eq 0 ]; then
  echo "test-web: the page server did not answer on 127.0.0.1:$port; its log:" >&2
  cat "$web/http.log" >&2
  exit 1
fi

# A hung browser ends the test instead of the run (the whole play takes about two minutes).
rc=0
PUPPETEER_DIR="$web/node" timeout --kill-after=10 "${WEB_TEST_TIMEOUT:-900}" \
  node "$root/web/test/play.mjs" "http://127.0.0.1:$port/" "$web/test" "$@" || rc=$?
if [ "$rc" -ne 0 ]; then
  [ "$rc" -eq 124 ] && echo "test-web: the browser test did not finish within ${WEB_TEST_TIMEOUT:-900} s" >&2
  for f in "$web/test/console.log" "$web/http.log"; do
    if [ -f "$f" ]; then
      echo "test-web: the last lines of ${f#"$root"/}:" >&2
      tail -n 40 "$f" >&2
    fi
  done
  echo "test-web: failed (exit $rc); screenshots and the page's console are in build-web/test/" >&2
fi
exit "$rc"

#!/usr/bin/env bash
# The browser test: builds the web version (tools/build-web.sh), serves it on loopback on a free port and
# plays it in headless Chromium at a phone's size with touch (web/test/play.mjs): home, level 1 by taps,
# the win screen, a reload that keeps the progress. Screenshots and the page's console go to
# build-web/test/.
#
#   tools/test-web.sh               build, then the play test
#   tools/test-web.sh --measure     build, then frame times on the largest board (lv850)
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
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done

PUPPETEER_DIR="$web/node" node "$root/web/test/play.mjs" "http://127.0.0.1:$port/" "$web/test" "$@"

#!/usr/bin/env bash
# Serves the browser build (build-web/www, made by tools/build-web.sh) over HTTP.
#
#   tools/serve-web.sh [PORT]              on this machine only: http://127.0.0.1:PORT/ (default 8080)
#   SERVE_ADDRESS=0.0.0.0 tools/serve-web.sh [PORT]
#                                            on every network this machine is on, for a phone on the
#                                            same network (opt-in: anyone who can reach the machine can
#                                            load the page)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
www="$root/build-web/www"
port="${1:-8080}"
address="${SERVE_ADDRESS:-127.0.0.1}"

if [ ! -f "$www/index.html" ]; then
  echo "serve-web: no build in build-web/www; run tools/build-web.sh first" >&2
  exit 1
fi
case "$port" in
  '' | *[!0-9]*) echo "serve-web: the port must be a number, not '$port'" >&2; exit 2 ;;
esac
if [ "$address" != "127.0.0.1" ]; then
  echo "serve-web: serving on $address:$port (reachable from the network)"
fi
echo "serve-web: http://$address:$port/ (Ctrl-C stops it)"
# The precompressed copies go out where the browser accepts them; .wasm as application/wasm, which the
# browser needs to compile it while loading.
exec python3 "$root/tools/serve_web.py" "$port" "$address" "$www"

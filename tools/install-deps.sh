#!/usr/bin/env bash
# Installs the Debian packages Serpentine needs, in three sets. Tried on Debian 12 (bookworm).
# Idempotent: apt-get skips what is already installed. Needs root, or sudo when not root.
#
#   tools/install-deps.sh --play   what building and playing the game needs (./play.sh)
#   tools/install-deps.sh          that and what the tests, benchmarks and sanitizer builds add (./test.sh,
#                                  .ci/run, tools/soak.sh, tools/fuzz.sh, bench/report)
#   tools/install-deps.sh --web    only what the browser build and its test add (tools/build-web.sh,
#                                  tools/test-web.sh call it): Emscripten, the tools that unpack Debian
#                                  source packages, Chromium; puppeteer-core from npm into build-web/node
set -euo pipefail

PLAY_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev
  nlohmann-json3-dev libspdlog-dev libfmt-dev libcli11-dev
  fonts-dejavu-core fonts-quicksand  # the interface face and the fallback for glyphs it lacks
  xdg-utils  # opens the privacy policy and store pages in the desktop's browser
)

TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  libvorbis-dev  # tools/sounds/make_sounds: the synthesiser writes Resources/Sounds as Ogg Vorbis
  sox  # level checks of the sound files (sox --i, sox FILE -n stat)
  xvfb xauth xdotool  # bench/report: the window under a virtual display, a key press into it
  clang libclang-rt-dev  # the clang sanitizer build and the libFuzzer targets (tools/fuzz.sh)
  clang-format  # tools/check-format.sh: changed lines in the style of .clang-format (git clang-format)
  python3  # the level designer and the level checker (tools/), standard library only
)

WEB_PACKAGES=(
  emscripten ninja-build cmake  # the WebAssembly compiler (its system libraries come prebuilt)
  dpkg-dev                      # apt-get source: unpacks the libraries' Debian source packages
  patch                         # applies web/patches/ to those sources
  debian-archive-keyring        # checks the source lists fetched with build-web.sh's own apt configuration
  chromium                      # the real browser the web test drives (headless)
  python3                       # tools/serve-web.sh serves the page with python3 -m http.server
  fonts-dejavu-core fonts-quicksand  # bundled into the page, with their licences
  fonttools                     # pyftsubset: the page carries only the fallback face's glyphs the game can show
)
PUPPETEER_VERSION=24.10.0

WEB=0
case "${1:-}" in
  --play) PACKAGES=("${PLAY_PACKAGES[@]}") ;;
  "") PACKAGES=("${PLAY_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  --web) WEB=1; PACKAGES=("${WEB_PACKAGES[@]}") ;;
  *) echo "install-deps: unknown set '$1' (--play, --web, or nothing for the build and its tests)" >&2; exit 2 ;;
esac
if [ "$WEB" -eq 1 ]; then
  # emcc runs on node and npm installs puppeteer-core; a node that is already there (from any source) will do
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    PACKAGES+=(nodejs npm)
  fi
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages already installed"
else
  if [ -n "$SUDO" ] && ! command -v sudo >/dev/null; then
    echo "install-deps: installing ${missing[*]} needs root: run this as root, or install sudo" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  echo "+ $SUDO apt-get update -qq && $SUDO apt-get install -y --no-install-recommends ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# puppeteer-core drives the system's Chromium; it downloads no browser of its own.
if [ "$WEB" -eq 1 ]; then
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  node_dir="$root/build-web/node"
  if [ ! -f "$node_dir/node_modules/puppeteer-core/package.json" ]; then
    mkdir -p "$node_dir"
    echo "+ npm install --prefix $node_dir puppeteer-core@$PUPPETEER_VERSION"
    PUPPETEER_SKIP_DOWNLOAD=1 npm install --prefix "$node_dir" --no-audit --no-fund --silent \
      "puppeteer-core@$PUPPETEER_VERSION"
  fi
fi

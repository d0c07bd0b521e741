#!/usr/bin/env bash
# Builds the browser version of Serpentine into build-web/www/ (index.html, serpentine.js, serpentine.wasm,
# serpentine.data with the Resources and the fonts; the app manifest, its icons and the service worker
# that keeps the offline copy).
#
# The libraries the desktop build takes from Debian's -dev packages (SDL2, SDL2_image, SDL2_ttf, SDL2_mixer,
# freetype, Box2D, fmt, spdlog, nlohmann-json) are compiled to WebAssembly from Debian's own source packages,
# fetched with apt-get source through a private apt configuration under build-web/apt (the system's apt
# configuration and lists are left alone; the mirror is the one the system already uses). They are built
# once into build-web/deps; delete that folder to build them again.
#
#   tools/build-web.sh            the libraries (first run only) and the game
#   tools/build-web.sh --deps     only the libraries
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
web="$root/build-web"
deps="$web/deps"
jobs="${WEB_JOBS:-6}"

"$root/tools/install-deps.sh" --web

# emcc's own JavaScript tools need Debian's node modules (acorn and friends) when node is not Debian's.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

log() { echo "build-web: $*"; }

# ---------------------------------------------------------------- sources

SOURCE_PACKAGES=(libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype box2d fmtlib spdlog nlohmann-json3)

fetch_sources() {
  local apt="$web/apt"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$web/src"
  # The system's own Debian mirror, suite and keyring; only the source index is fetched, into our folder.
  local uri suite keyring
  uri="$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)"
  if [ -z "$uri" ]; then
    uri="$(awk '$1 == "deb" && $2 !~ /^\[/ {print $2; exit} $1 == "deb" && $2 ~ /^\[/ {print $3; exit}' \
      /etc/apt/sources.list 2>/dev/null || true)"
  fi
  if [ -z "$uri" ]; then
    echo "build-web: cannot tell which Debian mirror this system uses (no URIs in its apt sources);" >&2
    echo "build-web: set DEBIAN_MIRROR to one" >&2
    exit 1
  fi
  uri="${DEBIAN_MIRROR:-$uri}"
  suite="${DEBIAN_SUITE:-bookworm}"
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  cat >"$apt/sources.list.d/debian-src.sources" <<EOF
Types: deb-src
URIs: $uri
Suites: $suite
Components: main
Signed-By: $keyring
EOF
  local opts=(
    -o Dir::Etc::SourceList=/dev/null
    -o Dir::Etc::SourceParts="$apt/sources.list.d"
    -o Dir::State::Lists="$apt/lists"
    -o Dir::Cache="$apt/cache"
    -o Dir::State::Status=/var/lib/dpkg/status
    -o APT::Sandbox::User=root
    -o Debug::NoLocking=1
  )
  if [ ! -f "$apt/updated" ]; then
    log "fetching the source index ($suite, main) into build-web/apt"
    apt-get "${opts[@]}" -qq update
    touch "$apt/updated"
  fi
  local missing=()
  for p in "${SOURCE_PACKAGES[@]}"; do
    [ -f "$web/src/.$p.unpacked" ] || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    log "apt-get source ${missing[*]}"
    (cd "$web/src" && apt-get "${opts[@]}" -qq source "${missing[@]}" >/dev/null)
    for p in "${missing[@]}"; do touch "$web/src/.$p.unpacked"; done
  fi
}

# The unpacked source folder of a source package (NAME-VERSION).
src_dir() {
  local d
  d="$(find "$web/src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | sort | tail -1)"
  if [ -z "$d" ]; then
    echo "build-web: no unpacked source of $1 under build-web/src" >&2
    exit 1
  fi
  echo "$d"
}

# ---------------------------------------------------------------- libraries

# Configures, builds and installs one CMake project into the prefix. CMAKE_FIND_ROOT_PATH makes CMake find
# our libraries instead of Emscripten's own SDL2 configuration (which asks for a downloaded port).
cmake_lib() {
  local name="$1" dir="$2"
  shift 2
  # The stamp holds the options the library was built with: changed options build it again.
  local stamp="$deps/.built-$name" options="$*"
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$options" ] && return 0
  log "building $name"
  local b="$web/deps-build/$name"
  rm -rf "$b"
  local preload=() checks=""
  if [ "$name" = SDL2 ]; then checks="$(sdl_checks "$dir")"; fi
  if [ -n "$checks" ]; then preload=(-C "$checks"); fi
  emcmake cmake "${preload[@]}" -S "$dir" -B "$b" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_INSTALL_PREFIX="$deps" -DCMAKE_FIND_ROOT_PATH="$deps" -DCMAKE_PREFIX_PATH="$deps" "$@" \
    >"$web/deps-build/$name.log" 2>&1 || { tail -30 "$web/deps-build/$name.log"; exit 1; }
  cmake --build "$b" -j"$jobs" >>"$web/deps-build/$name.log" 2>&1 || { tail -30 "$web/deps-build/$name.log"; exit 1; }
  cmake --install "$b" >>"$web/deps-build/$name.log" 2>&1 || { tail -30 "$web/deps-build/$name.log"; exit 1; }
  printf '%s' "$options" >"$stamp"
}

# SDL2's configure checks of the C library, recorded once (web/cmake/sdl2-emscripten-checks.cmake): the
# file when it was recorded from this SDL2 source with this Emscripten, nothing otherwise (or with
# WEB_SDL_CHECKS=full), so any other pair is configured in full.
sdl_checks() {
  local file="$root/web/cmake/sdl2-emscripten-checks.cmake" version
  [ "${WEB_SDL_CHECKS:-}" = full ] && return 0
  version="$(emcc --version 2>/dev/null | head -1 | grep -oE '[0-9]+\.[0-9]+\.[0-9]+' | head -1)"
  if grep -qxF "# source: $(basename "$1")" "$file" && grep -qxF "# emscripten: $version" "$file"; then
    log "SDL2: its configure checks preloaded from web/cmake/$(basename "$file")" >&2
    echo "$file"
  fi
}

# Applies one of our patches (web/patches/) to an unpacked source once; the library it belongs to is built
# again after a patch is applied.
patch_source() {
  local package="$1" lib="$2" file="$root/web/patches/$3" dir
  dir="$(src_dir "$package")"
  if patch -d "$dir" -p1 -R -f -s --dry-run <"$file" >/dev/null 2>&1; then return 0; fi  # already in
  log "patching $package: $3"
  patch -d "$dir" -p1 -f -s <"$file" || { echo "build-web: $3 does not apply to $dir" >&2; exit 1; }
  rm -f "$deps/.built-$lib"
}

build_deps() {
  mkdir -p "$deps" "$web/deps-build"
  fetch_sources
  patch_source libsdl2 SDL2 libsdl2-webgl-target-without-status-query.patch
  patch_source libsdl2 SDL2 libsdl2-webgl2-no-empty-vertex-upload.patch
  patch_source libsdl2 SDL2 libsdl2-events-carry-the-pages-own-times.patch
  cmake_lib SDL2 "$(src_dir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  cmake_lib freetype "$(src_dir freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  # The art is all SVG (SDL2_image's own rasteriser); no other image format is needed.
  cmake_lib SDL2_image "$(src_dir libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_PNG=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF \
    -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF \
    -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF \
    -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
  cmake_lib SDL2_ttf "$(src_dir libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
  # The sounds are Ogg Vorbis files (Resources/Sounds), decoded by the mixer's own stb_vorbis.
  cmake_lib SDL2_mixer "$(src_dir libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=ON
  cmake_lib box2d "$(src_dir box2d)" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
  # The game catches exceptions (a broken level file, a bad format string): the C++ libraries that throw
  # are built with exceptions on, as the game is.
  cmake_lib fmt "$(src_dir fmtlib)" -DFMT_TEST=OFF -DFMT_DOC=OFF -DCMAKE_CXX_FLAGS=-fexceptions
  cmake_lib spdlog "$(src_dir spdlog)" -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS=-fexceptions
  cmake_lib nlohmann_json "$(src_dir nlohmann-json3)" -DJSON_BuildTests=OFF
}

# ---------------------------------------------------------------- the game

build_game() {
  local b="$web/game"
  log "building the game"
  emcmake cmake -S "$root/web" -B "$b" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_FIND_ROOT_PATH="$deps" -DCMAKE_PREFIX_PATH="$deps" -DSERPENTINE_WEB_DEPS="$deps" >/dev/null
  cmake --build "$b" -j"$jobs"
  mkdir -p "$web/www"
  # The page is index.html; the script, module and data keep the names the script loads them by.
  cp "$b/serpentine.html" "$web/www/index.html"
  cp "$b/serpentine.js" "$b/serpentine.wasm" "$b/serpentine.data" "$web/www/"
  # The page carries the libraries compiled into it and the two fonts bundled with it: their licence
  # texts go with it, with ours (docs/THIRD_PARTY.md lists them).
  local licenses="$web/www/licenses"
  rm -rf "$licenses"
  mkdir -p "$licenses"
  cp "$root/LICENSE" "$licenses/serpentine-LICENSE.txt"
  cp "$root/docs/THIRD_PARTY.md" "$licenses/THIRD_PARTY.md"
  local p
  for p in "${SOURCE_PACKAGES[@]}"; do cp "$(src_dir "$p")/debian/copyright" "$licenses/$p.txt"; done
  cp /usr/share/doc/fonts-quicksand/copyright "$licenses/font-quicksand.txt"
  cp /usr/share/doc/fonts-dejavu-core/copyright "$licenses/font-dejavu.txt"
  # What makes the page an installable app that plays offline: its manifest, its icons (drawn from the
  # game's logo, again only when the logo or the drawing changed) and the service worker, whose version is
  # a hash of every file it caches, so each new build replaces the cached copy.
  cp "$root/web/app/manifest.webmanifest" "$web/www/"
  local icons="$web/www/icons"
  if [ ! -f "$icons/icon-512.png" ] || [ "$root/Resources/UI/logo.svg" -nt "$icons/icon-512.png" ] ||
    [ "$root/tools/web_icons.mjs" -nt "$icons/icon-512.png" ]; then
    PUPPETEER_DIR="$web/node" node "$root/tools/web_icons.mjs" "$icons" >/dev/null
  fi
  local version
  version="$(cd "$web/www" && cat index.html serpentine.js serpentine.wasm serpentine.data manifest.webmanifest \
    icons/icon-192.png icons/icon-512.png "$root/web/app/sw.js" | sha256sum | cut -c1-16)"
  sed "s/@VERSION@/$version/" "$root/web/app/sw.js" >"$web/www/sw.js"
  # Each file the page loads also goes out compressed beforehand (tools/serve_web.py sends the smaller
  # form a browser accepts): gzip always, brotli too where Debian's brotli tool is installed.
  local f
  for f in index.html serpentine.js serpentine.wasm serpentine.data; do
    gzip -9 -n -c "$web/www/$f" >"$web/www/$f.gz"
    rm -f "$web/www/$f.br"
    if command -v brotli >/dev/null; then brotli -q 11 -f -o "$web/www/$f.br" "$web/www/$f"; fi
  done
  log "build-web/www: offline copy version $version"
  log "build-web/www: serpentine.wasm $(stat -c %s "$web/www/serpentine.wasm") bytes" \
    "($(stat -c %s "$web/www/serpentine.wasm.gz") gzipped), serpentine.data $(stat -c %s "$web/www/serpentine.data")" \
    "bytes ($(stat -c %s "$web/www/serpentine.data.gz") gzipped)"
}

build_deps
[ "${1:-}" = "--deps" ] && exit 0
build_game

#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake --preset release -DSERPENTINE_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
cd build
SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen ctest -j"$(nproc)" --output-on-failure --timeout 600

#!/usr/bin/env bash
# Installs what is missing, builds a Release build with its packaged assets, and starts the game.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/app/bounce "$@"
fi
shot="$PWD/build/release/screenshot.png"
build/release/app/bounce --headless --frames 180 --screenshot "$shot" "$@"
echo "No display: ran headless, screenshot at $shot"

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
# No display: long enough for the launch to finish and the first screen after it to be up.
shot="$PWD/build/release/screenshot.png"
rm -f "$shot"
build/release/app/bounce --headless --frames 420 --screenshot "$shot" "$@"
if [ -f "$shot" ]; then
  echo "No display: ran headless, screenshot of the first screen at $shot"
else
  echo "No display: ran headless, but no screenshot was written" >&2
  exit 1
fi

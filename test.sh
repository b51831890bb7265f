#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
# The level bot's CI sample plays with an optimised build of the bot.
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)" --target level_bot
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DBOUNCE_SANITIZE=ON \
  -DBOUNCE_LEVEL_BOT="$PWD/build/release/tools/level_bot/level_bot" >/dev/null
cmake --build build/asan -j"$(nproc)"
# Tests never open a real window or sound device.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j"$(nproc)" --timeout 300

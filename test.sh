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
# Each test binary also runs whole in one process, in a shuffled order, so a test that leaves the
# process changed for a later one fails here (CTest runs one test per process). The order's seed
# is printed on a failure, so that the same order can be run again.
cd build/asan/tests
seed=$((RANDOM % 99999 + 1))
binaries=(engine_tests framework_tests game_tests app_tests)
pids=()
for binary in "${binaries[@]}"; do
  ./$binary --gtest_shuffle --gtest_random_seed=$seed --gtest_brief=1 >$binary.whole.log 2>&1 &
  pids+=($!)
done
status=0
for i in "${!binaries[@]}"; do
  binary=${binaries[$i]}
  if wait "${pids[$i]}"; then
    echo "$binary, run whole and shuffled: passed"
  else
    status=1
    echo "$binary, run whole and shuffled: FAILED (log: $PWD/$binary.whole.log, --gtest_random_seed=$seed)"
    grep -E "Randomizing|FAILED|Failure|ERROR|runtime error" $binary.whole.log | head -40
  fi
done
exit $status

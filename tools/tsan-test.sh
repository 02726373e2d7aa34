#!/usr/bin/env bash
# Builds the test of runs on parallel threads with ThreadSanitizer and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-tsan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARLOVEX_TSAN=ON >/dev/null
cmake --build "$build" --target history_runs_uRunsThreadTest
LC_ALL=C.UTF-8 TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  "$build/tests/history_runs_uRunsThreadTest"

#!/usr/bin/env bash
# The main window at a large table (default 1,000,000 rows): builds the generator and the window
# benchmark, generates two tables once, and runs the benchmark offscreen. A build folder that
# exists keeps its build type; a new one is configured as Release.
#   bench/window-stop.sh [BUILD_DIR] [ROWS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
rows="${2:-1000000}"
work="$build/window-stop-$rows"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLOVEX_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target parlovex-gen parlovex-window-stop
for t in a b; do
  table="$work/table-$t/Messages12345678.dbf"
  if [ ! -f "$table" ]; then
    seed=1
    [ "$t" = b ] && seed=2
    "$build/bench/parlovex-gen" table --rows "$rows" --contacts 200 --months 60 \
      --out "$work/table-$t" --seed "$seed"
  fi
done
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
  "$build/bench/parlovex-window-stop" "$work/table-a/Messages12345678.dbf" \
  "$work/table-b/Messages12345678.dbf" "$work"

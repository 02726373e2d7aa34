#!/usr/bin/env bash
# The main window at a large table (default 1,000,000 rows): builds the generator, the command
# line and the window benchmark in Release, generates two tables once, and runs the benchmark
# offscreen (QT_QPA_PLATFORM=offscreen; no X server needed), the command line's run of the same
# table beside the window's.
#   bench/window-stop.sh [BUILD_DIR] [ROWS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
rows="${2:-1000000}"
work="$build/window-stop-$rows"
if [ -f "$build/CMakeCache.txt" ] &&
  ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt"; then
  echo "$build is no Release build: give another folder" >&2
  exit 2
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLOVEX_TESTS=OFF >/dev/null
cmake --build "$build" --target parlovex-gen parlovex-cli parlovex-window-stop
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
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" LC_ALL=C.UTF-8 \
  "$build/bench/parlovex-window-stop" "$work/table-a/Messages12345678.dbf" \
  "$work/table-b/Messages12345678.dbf" "$work" "$build/cli/parlovex-cli"

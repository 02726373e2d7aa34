#!/usr/bin/env bash
# Builds a Release tree and runs the benchmark: bench/bench.sh [BUILD_DIR] [bench.py options]
# (bench/install-deps.sh installs pgdbf, which the table runs are compared with.)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
shift || true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLOVEX_TESTS=OFF >/dev/null
cmake --build "$build" --target parlovex-cli parlovex-gen parlovex-iofloor parlovex-nosync
exec /usr/bin/python3 "$root/bench/bench.py" --build "$build" "$@"

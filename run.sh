#!/usr/bin/env bash
# Installs what is missing and builds; with no arguments runs the demo on the bundled samples,
# otherwise passes the arguments to parlovex-cli.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"

"$root/tools/install-deps.sh"

build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLOVEX_TESTS=OFF >/dev/null
cmake --build "$build"

cli="$build/cli/parlovex-cli"
if (($#)); then
  exec "$cli" "$@"
fi
if [ -x "$root/samples/demo.sh" ]; then
  exec "$root/samples/demo.sh" "$cli"
fi
exec "$cli" --version

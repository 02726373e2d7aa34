#!/usr/bin/env bash
# Installs what is missing and builds. Then:
#   ./run.sh            opens the window when a display is there, else runs the demo
#   ./run.sh demo       runs the demo on the bundled samples (parlovex-cli)
#   ./run.sh cli ARGS   passes ARGS to parlovex-cli
#   ./run.sh ARGS       the same as "cli ARGS" (as before the window existed)
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"

"$root/tools/install-deps.sh"

build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLOVEX_TESTS=OFF >/dev/null
cmake --build "$build"

cli="$build/cli/parlovex-cli"
demo() {
  if [ -x "$root/samples/demo.sh" ]; then
    exec "$root/samples/demo.sh" "$cli"
  fi
  exec "$cli" --version
}

case "${1-}" in
  "")
    if [ -n "${DISPLAY-}" ] || [ -n "${WAYLAND_DISPLAY-}" ]; then
      exec "$build/app/parlovex"
    fi
    echo "No display (DISPLAY or WAYLAND_DISPLAY) for the window; running the demo instead."
    demo
    ;;
  demo) demo ;;
  cli)
    shift
    exec "$cli" "$@"
    ;;
  *) exec "$cli" "$@" ;;
esac

#!/usr/bin/env bash
# Installs what running needs when it is missing and builds. Then:
#   ./run.sh            opens the window when a display is there, else runs the demo
#   ./run.sh demo       runs the demo on the bundled samples (parlovex-cli)
#   ./run.sh cli ARGS   passes ARGS to parlovex-cli
#   ./run.sh ARGS       the same as "cli ARGS" (as before the window existed)
# Build lines go to standard error only when something is rebuilt, so the program's own output
# stays clean for pipes.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"

"$root/tools/install-deps.sh" run >&2

build="$root/build"
# Configuring once is enough: the build reconfigures itself when a CMakeLists.txt changes.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLOVEX_TESTS=OFF >&2
fi
# Ninja prints "no work to do" when nothing changed; only real build output is worth showing.
if ! log="$(cmake --build "$build" --target parlovex-cli parlovex-app 2>&1)"; then
  printf '%s\n' "$log" >&2
  exit 1
fi
grep -qv "no work to do" <<<"$log" && printf '%s\n' "$log" >&2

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

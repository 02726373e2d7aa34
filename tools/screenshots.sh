#!/usr/bin/env bash
# Renders the README's pictures (docs/*.png: the main window, its Options menu, the message
# dialog, the input dialog, the program's and the global options, About) under a real X server
# (xvfb-run) from a Debug build in build/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target parlovex-screenshots -j2
mkdir -p "$root/docs"
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
# The message dialog shows a made-up write error: only the picture, no file is touched.
XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime" LC_ALL=C.UTF-8 \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/app/parlovex-screenshots" "$root/samples" "$root/docs"
ls -l "$root/docs"/*.png

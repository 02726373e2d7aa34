#!/usr/bin/env bash
# Starts the window program under a real X server (xvfb-run) with a fresh settings folder and
# checks that it shows its window "Parlovex". Usage: tools/xvfb-start-test.sh PATH_TO_PARLOVEX
set -euo pipefail
program="${1:?usage: tools/xvfb-start-test.sh PATH_TO_PARLOVEX}"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
unset APPDATA WINEPREFIX ProgramFiles
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$0" 2>/dev/null & pid=$!
  for _ in $(seq 1 40); do
    if xwininfo -root -tree 2>/dev/null | grep -q "\"Parlovex\""; then
      kill "$pid"; wait "$pid" 2>/dev/null; echo "window shown"; exit 0
    fi
    kill -0 "$pid" 2>/dev/null || { echo "the program ended early"; exit 1; }
    sleep 0.5
  done
  kill "$pid"; echo "no window within 20 seconds"; exit 1' "$program"

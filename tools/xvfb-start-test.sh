#!/usr/bin/env bash
# Starts the window program under a real X server (xvfb-run) with a fresh home and checks what a
# user sees: on a first start the "Global Options" dialog, on a later start the window
# "Parlovex". Usage: tools/xvfb-start-test.sh PATH_TO_PARLOVEX
set -euo pipefail
program="${1:?usage: tools/xvfb-start-test.sh PATH_TO_PARLOVEX}"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime"
unset APPDATA WINEPREFIX ProgramFiles

# Waits for a top-level window of the given title, then ends the program.
expect_window() {
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$0" 2>/dev/null & pid=$!
    for _ in $(seq 1 60); do
      if xwininfo -root -tree 2>/dev/null | grep -q "\"$1\""; then
        kill "$pid"; wait "$pid" 2>/dev/null; echo "window \"$1\" shown"; exit 0
      fi
      kill -0 "$pid" 2>/dev/null || { echo "the program ended early"; exit 1; }
      sleep 0.5
    done
    kill "$pid"; echo "no window \"$1\" within 30 seconds"; exit 1' "$program" "$1"
}

# A first start offers the global options.
expect_window "Global Options"

# A later start: the settings folder exists; no splash, no update check.
settings="$XDG_CONFIG_HOME/Tarvok/Parlovex"
mkdir -p "$settings"
printf '[Global Options]\nShowSplashScreenWhenApplicationStarts=0\nAutomaticallyCheckForUpdate=0\n' \
  >"$settings/Parlovex.ini"
expect_window "Parlovex"

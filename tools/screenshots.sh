#!/usr/bin/env bash
# Renders the README's pictures (docs/screenshots/*.png: the first start with Find Histories, a
# preview, the main window after three runs, the message dialog, the program's and the global
# options, the main window in Czech) under a real X server (xvfb-run) from a build in build/
# (BUILD=folder for another). The window is shown a home folder made for the pictures,
# /home/jana (HOME_FOR_PICTURES=folder for another), with the samples where ICQ and QIP keep
# their histories in a Wine prefix, so that no path of the build machine shows. The folder must
# not exist yet (creating it in /home needs root) and is removed afterwards.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
home="${HOME_FOR_PICTURES:-/home/jana}"
if [[ -e "$home" ]]; then
  echo "screenshots.sh: $home exists already; it is not touched (HOME_FOR_PICTURES=folder)" >&2
  exit 1
fi
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target parlovex-screenshots -j2
runtime="$(mktemp -d)"
mkdir -p "$home"
trap 'rm -rf "$runtime" "$home"' EXIT
samples="$root/samples"
files="$home/.wine/drive_c/Program Files"
history="$home/.wine/drive_c/users/jana/AppData/Roaming/ICQLite/HistoryDB"
mkdir -p "$files/ICQ/2003b" "$files/QIP/Users/123456789/History" "$history/12345678" \
  "$home/Documents/ICQ 6 backup/12345678" "$home/Documents/QIP backup/History"
cp -a "$samples/ICQ/12345678/." "$files/ICQ/2003b/"
cp -a "$samples/qip/target/." "$files/QIP/Users/123456789/History/"
cp -a "$samples/xml/target/." "$history/12345678/"
cp -a "$samples/xml/source/." "$home/Documents/ICQ 6 backup/12345678/"
cp -a "$samples/qip/source/." "$home/Documents/QIP backup/History/"
cp -a "$samples/Contact List/12345678.clb" "$home/Documents/"
# The times of an old computer's files, not of the checkout ("Last change" in Find Histories).
find "$home/.wine" -exec touch -h -d "2009-11-21 19:42" {} +
find "$home/Documents" -exec touch -h -d "2011-03-06 10:15" {} +
mkdir -p "$root/docs/screenshots"
# The message dialog shows a made-up write error: only the picture, no file is touched.
env -u WINEPREFIX -u APPDATA -u ProgramFiles HOME="$home" USER=jana LOGNAME=jana \
  XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$home/.config" LC_ALL=C.UTF-8 \
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" \
  xvfb-run -a -s "-screen 0 1440x900x24" \
  "$build/app/parlovex-screenshots" "$home" "$root/docs/screenshots"
ls -l "$root/docs/screenshots"/*.png

#!/usr/bin/env bash
# Installs a build folder into a fresh prefix and checks what a user gets: a working
# bin/parlovex-cli, a manual page that groff renders without a warning, the bash completion, and
# (when the build has the window program) bin/parlovex leading to the program with its data.
# Usage: tests/cli/install-test.sh BUILD_FOLDER
set -euo pipefail
build="${1:?usage: install-test.sh BUILD_FOLDER}"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

cli="$prefix/bin/parlovex-cli"
[ -x "$cli" ] || { echo "missing: $cli"; exit 1; }
# Captured whole: grep -q would close the pipe early, which the program rightly reports.
version="$("$cli" --version)"
[[ $version =~ ^parlovex-cli\ [0-9] ]] || { echo "bin/parlovex-cli --version fails"; exit 1; }
help="$("$cli" --help)"
[[ $help == *--dry-run* ]] || { echo "bin/parlovex-cli --help fails"; exit 1; }

man="$prefix/share/man/man1/parlovex-cli.1"
[ -f "$man" ] || { echo "missing: $man"; exit 1; }
warnings="$(groff -man -Tutf8 -ww -z "$man" 2>&1)"
[ -z "$warnings" ] || { echo "groff warns on $man:"; echo "$warnings"; exit 1; }
rendered="$(groff -man -Tutf8 "$man" 2>/dev/null)"
[[ $rendered == *"convert and merge ICQ and QIP chat history"* ]] || { echo "man page renders empty"; exit 1; }

completion="$prefix/share/bash-completion/completions/parlovex-cli"
[ -f "$completion" ] || { echo "missing: $completion"; exit 1; }
# The completion offers the commands, and each command's own options.
result="$(bash -c '
  source "$1"
  COMP_WORDS=(parlovex-cli me); COMP_CWORD=1; _parlovex_cli; echo "${COMPREPLY[*]}"
  COMP_WORDS=(parlovex-cli convert-dbf-xml --ta); COMP_CWORD=2; _parlovex_cli; echo "${COMPREPLY[*]}"
  complete -p parlovex-cli
' _ "$completion")"
expected="merge-xml merge-qip
--target --table-time-zone
complete -F _parlovex_cli parlovex-cli"
[ "$result" = "$expected" ] || { echo "completion gives:"; echo "$result"; exit 1; }
if [ -x "$build/app/parlovex" ]; then
  app="$prefix/bin/parlovex"
  [ -L "$app" ] || { echo "missing link: $app"; exit 1; }
  real="$(readlink -f "$app")"
  [ -x "$real" ] || { echo "bin/parlovex leads nowhere: $(readlink "$app")"; exit 1; }
  [[ $(readlink "$app") != /* ]] || { echo "bin/parlovex is an absolute link"; exit 1; }
  folder="$(dirname "$real")"
  for data in Languages/Czech.csv Graphics/Images/Exit.png; do
    [ -f "$folder/$data" ] || { echo "missing beside the window program: $data"; exit 1; }
  done
fi
echo "install OK"

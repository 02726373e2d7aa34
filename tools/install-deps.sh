#!/usr/bin/env bash
# Installs the Debian packages a set needs; a no-op when all are present.
#   tools/install-deps.sh run    what building and running parlovex-cli needs
#   tools/install-deps.sh test   that, and what the tests need (the default)
#   tools/install-deps.sh fuzz   clang with its libFuzzer and sanitizer runtimes, and the build tools
set -euo pipefail

run_packages=(cmake ninja-build ccache g++ tzdata qt6-base-dev fonts-dejavu-core libcanberra0)
fuzz_packages=(clang libclang-rt-14-dev cmake ninja-build)
test_packages=(libgtest-dev libgmock-dev python3-dbf python3-dbfread python3-html5lib python3-jsonschema libxml2-utils time groff-base xvfb x11-utils desktop-file-utils libglib2.0-bin)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  fuzz) packages=("${fuzz_packages[@]}") ;;
  *)
    echo "usage: $0 [run|test|fuzz]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

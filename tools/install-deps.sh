#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; a no-op when all are present.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev
          python3-dbf python3-dbfread libxml2-utils time
          qt6-base-dev fonts-dejavu-core xvfb x11-utils libcanberra0)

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

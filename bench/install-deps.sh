#!/usr/bin/env bash
# Installs what the benchmarks use beyond the build: pgdbf (the table runs are compared with it),
# GNU time and findmnt (peak memory, the file system's mount options) and xmllint (the window
# benchmark checks stopped targets). Not needed for building or testing.
set -euo pipefail
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get install -y pgdbf time util-linux libxml2-utils

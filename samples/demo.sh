#!/usr/bin/env bash
# The demo: converts the sample ICQ 2003b table to XML and to QIP text, then merges the sample
# XML and QIP trees, all into ./out/ of the repository. Usage: samples/demo.sh PATH_TO_CLI
set -uo pipefail
cli="${1:?usage: samples/demo.sh PATH_TO_PARLOVEX_CLI}"
root="$(cd "$(dirname "$0")/.." && pwd)"
samples="$root/samples"
out="$root/out"
table="$samples/ICQ/12345678/Messages12345678.dbf"

rm -rf "$out"
mkdir -p "$out/xml" "$out/qip" "$out/xml-merge" "$out/qip-merge"
# The merge targets are copies of the sample targets, so the samples stay as they are.
cp -a "$samples/xml/target/." "$out/xml-merge/"
cp -a "$samples/qip/target/." "$out/qip-merge/"

status=0
step() {
  echo
  echo "== $1"
  shift
  "$cli" "$@"
  local rc=$?
  ((rc > status)) && status=$rc
  return 0
}

step "Convert Source DBF to Target XML" convert-dbf-xml --dbf "$table" --target "$out/xml"
step "Convert Source DBF to QIP TXT" convert-dbf-qip --dbf "$table" --target "$out/qip" \
  --user-name Me --contact-list auto
step "Merge Source XML to Target XML" merge-xml --source "$samples/xml/source" \
  --target "$out/xml-merge"
step "Merge Source QIP TXT to Target QIP TXT" merge-qip --source "$samples/qip/source" \
  --target "$out/qip-merge" --user-name Me --contact-list "$samples/Contact List/12345678.clb"

echo
echo "Results in $out:"
(cd "$out" && find . -type f | sort)
exit "$status"

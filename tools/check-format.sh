#!/usr/bin/env bash
# Fails when a tracked C++ source differs from the layout .clang-format asks for.
# Usage: tools/check-format.sh [CLANG_FORMAT]
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format="${1:-clang-format}"
git ls-files -z -- '*.h' '*.cpp' | xargs -0 -r "$clang_format" --dry-run --Werror

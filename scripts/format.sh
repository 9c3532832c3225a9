#!/usr/bin/env bash
# Formats every C++ file of the repository the one way .clang-format says.
#
# Usage: bash scripts/format.sh           rewrites the files that differ
#        bash scripts/format.sh --check   only names them; exits 1 when any does
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || bash scripts/install-deps.sh
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  unformatted=()
  for f in "${files[@]}"; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
  done
  if [ ${#unformatted[@]} -gt 0 ]; then
    echo "Not formatted as .clang-format says (bash scripts/format.sh rewrites them):"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
  fi
  echo "format: all ${#files[@]} C++ files as .clang-format says"
else
  clang-format -i "${files[@]}"
fi

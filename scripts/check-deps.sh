#!/usr/bin/env bash
# Checks that what only reads other processes is built without the window
# system: the named targets of a configured build directory, and everything
# they link, reach neither SDL2 nor X11 (CMake's own dependency graph).
#
# Usage: bash scripts/check-deps.sh BUILD_DIR TARGET...
set -euo pipefail
build=$1
shift
graph=$(mktemp -d)
trap 'rm -rf "$graph"' EXIT
cmake --graphviz="$graph/deps.dot" "$build" >/dev/null
status=0
for target in "$@"; do
  dot="$graph/deps.dot.$target"
  if ! grep -q "label = \"$target\"" "$graph/deps.dot"; then
    echo "check-deps: $target is not a target of $build"
    status=1
  elif [ -f "$dot" ] && grep -qE 'label = "(SDL2|X11)' "$dot"; then
    echo "check-deps: $target depends on the window system:"
    grep -E -- '->' "$dot" | sed 's#.*// #  #'
    status=1
  fi
done
[ $status -eq 0 ] && echo "check-deps: $* built without SDL2 and X11"
exit $status

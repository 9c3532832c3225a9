#!/usr/bin/env bash
# Checks two rules of the dependency graph of a configured build directory
# (CMake's own graph, and the built programs' symbols):
#  - what only reads other processes is built without the window system: the
#    named targets, and everything they link, reach neither SDL2 nor X11;
#  - the program and overseer-inspect carry nothing of the demo emulator's
#    memory shapes: they reach no demo_layouts, and their binaries, when
#    built, define none of its names (MemoryShape, writeBlock, allocatorHeader).
#
# Usage: bash scripts/check-deps.sh BUILD_DIR [TARGET...]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: bash scripts/check-deps.sh BUILD_DIR [TARGET...]" >&2
  exit 2
fi
build=$1
shift
graph=$(mktemp -d)
trap 'rm -rf "$graph"' EXIT
cmake --graphviz="$graph/deps.dot" "$build" >/dev/null
status=0

# Whether a target reaches a library whose label matches the pattern.
reaches() {
  local dot="$graph/deps.dot.$1"
  [ -f "$dot" ] && grep -qE "label = \"($2)" "$dot"
}
isTarget() { grep -q "label = \"$1\"" "$graph/deps.dot"; }

for target in "$@"; do
  if ! isTarget "$target"; then
    echo "check-deps: $target is not a target of $build"
    status=1
  elif reaches "$target" 'SDL2|X11'; then
    echo "check-deps: $target depends on the window system:"
    grep -E -- '->' "$graph/deps.dot.$target" | sed 's#.*// #  #'
    status=1
  fi
done
[ $status -eq 0 ] && [ $# -gt 0 ] && echo "check-deps: $* built without SDL2 and X11"

programs=()
for program in overseer overseer-inspect; do
  isTarget "$program" || continue
  programs+=("$program")
  if reaches "$program" 'demo_layouts"'; then
    echo "check-deps: $program links the demo emulator's memory shapes (demo_layouts)"
    status=1
  fi
  # (the Windows program is Overseer.exe)
  for binary in "$build/bin/$program" "$build/bin/$program.exe" "$build/bin/${program^}.exe"; do
    [ -f "$binary" ] && command -v nm >/dev/null || continue
    if nm -C "$binary" 2>/dev/null | grep -E ' [TtWwRrDdBb] ' |
        grep -qE 'overseer::(MemoryShape::|writeBlock\(|allocatorHeader\()'; then
      echo "check-deps: $binary holds the demo emulator's memory shapes"
      status=1
    fi
  done
done
[ $status -eq 0 ] && [ ${#programs[@]} -gt 0 ] && echo "check-deps: ${programs[*]} built without demo_layouts"
exit $status

#!/usr/bin/env bash
# Makes the README's pictures of both windows from the demo: the demo emulator
# holds one step of its tour, and overseer-inspect reads it through the
# program's own link, as the program would, with a route to a far room.
#
# Usage: bash scripts/make-screenshots.sh   (writes docs/main-window.png and
# docs/monitor-window.png)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/demo-emulator.sh

# The step of the tour shown: the party on level 3, at the terminal it is
# about to use; the route leads to the last room of level 4.
frame=226
target=58,29

cmake --preset default >/dev/null
cmake --build --preset default -j2 --target steem_demo overseer-inspect
bin=build/default/bin
docs=$PWD/docs

ready=$(mktemp)
emulator=""
trap '[ -n "$emulator" ] && { kill "$emulator" 2>/dev/null || true; wait "$emulator" 2>/dev/null || true; }; rm -f "$ready"' EXIT
start_demo_emulator "$bin" "$ready" --frame "$frame"

# The link takes the first Steem.exe by process id: wait (a minute at most)
# until no other one comes before this one.
for _ in $(seq 1 120); do
  first=$(pgrep -x Steem.exe | sort -n | head -n 1)
  [ "$first" = "$emulator" ] && break
  sleep 0.5
done
if [ "$first" != "$emulator" ]; then
  echo "Another Steem.exe (process $first) runs before this one; stop it first." >&2
  exit 1
fi

(cd "$bin" && ./overseer-inspect --from-emulator --target "$target" --cursor "$target" \
  --main "$docs/main-window.png" --monitor "$docs/monitor-window.png")
echo "Wrote docs/main-window.png and docs/monitor-window.png"

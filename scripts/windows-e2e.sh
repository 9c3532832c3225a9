#!/usr/bin/env bash
# The Windows program end to end under Wine: starts the Windows demo emulator
# with a base scene and Overseer.exe beside it, waits for both windows, takes a
# picture of the main window and checks that the map is drawn, clicks a room
# and checks that the monitor window points the way. Runs inside a
# running X server and Wine server (scripts/windows-test.sh provides both).
# Overseer.exe serves the live view (--serve): /map.png fetched from this side
# must be the window's picture, and, given the Linux build's bin directory,
# the very picture the Linux overseer-inspect draws of the same RAM.
set -euo pipefail
bin=${1:?usage: windows-e2e.sh BIN_DIR [LINUX_BIN_DIR]}
linux_bin=
if [ -n "${2:-}" ] && [ -d "$2" ]; then linux_bin=$(cd "$2" && pwd); fi
cd "$bin"
out=$(mktemp -d)
# KEEP=1 keeps the pictures for a look.
[ -z "${KEEP:-}" ] || echo "kept in $out"
trap 'kill $overseer $steem 2>/dev/null || true; wait 2>/dev/null || true; [ -n "${KEEP:-}" ] || rm -rf "$out"' EXIT

wine ./Steem.exe --scenario base >"$out/steem.log" 2>&1 &
steem=$!
for _ in $(seq 1 100); do grep -q '^ready' "$out/steem.log" && break; sleep 0.1; done
grep -q '^ready' "$out/steem.log" || { echo "FAIL: the demo emulator did not start"; cat "$out/steem.log"; exit 1; }

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
xdotool mousemove 1279 1023
wine ./Overseer.exe --serve "127.0.0.1:$port" >"$out/overseer.log" 2>&1 &
overseer=$!
window() { xwininfo -root -tree | awk -v t="\"$1\":" '$2 == t || ($2 " " $3) == t {print $1; exit}'; }
main= monitor=
for _ in $(seq 1 150); do
  main=$(window Overseer); monitor=$(window "Overseer Monitor")
  [ -n "$main" ] && [ -n "$monitor" ] && break
  sleep 0.1
done
if [ -z "$main" ] || [ -z "$monitor" ]; then
  echo "FAIL: the windows did not both appear (main '$main', monitor '$monitor')"
  cat "$out/overseer.log"
  exit 1
fi

# The map is drawn once the first paints are through: many colours, not one.
colours=0
for _ in $(seq 1 50); do
  import -window "$main" "$out/main.png" 2>/dev/null || true
  colours=$(convert "$out/main.png" -format %k info: 2>/dev/null || echo 0)
  [ "$colours" -ge 8 ] && break
  sleep 0.2
done
# The main window's client area is kMainWidth x kMainHeight and its map the
# top kMapWidth x kMapHeight of it (views/ViewGeometry.h).
size=$(identify -format '%wx%h' "$out/main.png")
echo "main window $size with $colours colours; monitor window present"
[ "$size" = 1024x528 ] || { echo "FAIL: main window client size $size, not 1024x528"; exit 1; }
[ "$colours" -ge 8 ] || { echo "FAIL: the map is empty"; exit 1; }
# The live view: the map as served is the window's picture, once the map is
# drawn (the game's first tick; until then the map is black and only the strip
# below it has colours). The monitor, always on top, is moved off the main
# window first.
xdotool windowmove "$monitor" 1150 924 || true
served=none
for _ in $(seq 1 50); do
  if curl -sf -o "$out/served.png" "http://127.0.0.1:$port/map.png" &&
     import -window "$main" "$out/main.png" 2>/dev/null; then
    served=$(compare -metric AE "$out/served.png" "$out/main.png" null: 2>&1 || true)
    [ "$served" = 0 ] && [ "$(convert "$out/served.png" -crop 1024x512+0+0 -format %k info:)" -ge 8 ] && break
  fi
  sleep 0.2
done
echo "live view: /map.png differs from the window in $served pixels"
[ "$served" = 0 ] || { echo "FAIL: /map.png is not the window's picture"; cat "$out/overseer.log"; exit 1; }
if [ -n "$linux_bin" ] && [ -x "$linux_bin/overseer-inspect" ]; then
  (cd "$linux_bin" && ./overseer-inspect --from-emulator --main "$out/linux.png") >"$out/inspect.log" 2>&1 ||
    { echo "FAIL: the Linux overseer-inspect could not read the emulator"; cat "$out/inspect.log"; exit 1; }
  linux=$(compare -metric AE "$out/served.png" "$out/linux.png" null: 2>&1 || true)
  echo "live view: /map.png differs from the Linux picture in $linux pixels"
  [ "$linux" = 0 ] || { echo "FAIL: the Windows live view is not the Linux picture"; exit 1; }
fi
# A click on a room far from the party plans a route; the monitor window then
# points the way: its picture changes.
import -window "$monitor" "$out/before.png"
xdotool mousemove --window "$main" 600 300 click 1
moved() { [[ "${changed%% *}" =~ ^[1-9][0-9]*$ ]]; }
changed=0
for _ in $(seq 1 50); do
  import -window "$monitor" "$out/monitor.png" 2>/dev/null || true
  changed=$(compare -metric AE "$out/before.png" "$out/monitor.png" null: 2>&1 || true)
  moved && break
  sleep 0.2
done
echo "monitor window: $changed pixels changed after a click on the map"
moved || { echo "FAIL: the monitor shows no way after a click"; exit 1; }
kill -0 $overseer 2>/dev/null || { echo "FAIL: Overseer.exe ended"; cat "$out/overseer.log"; exit 1; }
echo "windows end-to-end: ok"

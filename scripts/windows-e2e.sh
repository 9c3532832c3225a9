#!/usr/bin/env bash
# The Windows program end to end under Wine: starts the Windows demo emulator
# with a base scene and Overseer.exe beside it, waits for both windows, takes a
# picture of the main window and checks that the map is drawn, clicks a room
# and checks that the monitor window points the way. Runs inside a
# running X server and Wine server (scripts/windows-test.sh provides both).
set -euo pipefail
bin=${1:?usage: windows-e2e.sh BIN_DIR}
cd "$bin"
out=$(mktemp -d)
trap 'kill $overseer $steem 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$out"' EXIT

wine ./Steem.exe --scenario base >"$out/steem.log" 2>&1 &
steem=$!
for _ in $(seq 1 100); do grep -q '^ready' "$out/steem.log" && break; sleep 0.1; done
grep -q '^ready' "$out/steem.log" || { echo "FAIL: the demo emulator did not start"; cat "$out/steem.log"; exit 1; }

wine ./Overseer.exe >"$out/overseer.log" 2>&1 &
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
size=$(identify -format '%wx%h' "$out/main.png")
echo "main window $size with $colours colours; monitor window present"
[ "$size" = 1024x528 ] || { echo "FAIL: main window client size $size, not 1024x528"; exit 1; }
[ "$colours" -ge 8 ] || { echo "FAIL: the map is empty"; exit 1; }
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

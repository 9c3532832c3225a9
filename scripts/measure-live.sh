#!/usr/bin/env bash
# Runs Overseer against the demo emulator under a private Xvfb server for a
# while, with the pointer moving over the map, and reports the program's CPU
# time as a share of the wall time (one core = 100 %) and its peak resident
# memory (VmHWM).
#
# Usage: bash scripts/measure-live.sh [--seconds N] [--dense | RAM_FILE | --scenario NAME]
#   default: 60 seconds of the demo tour (the party walks the demo base).
#   --dense: the dense indoor area the benchmarks use, with a route to its far
#            end (clicked at the start).
#
# Overseer attaches to the first Steem.exe in process-id order: when another
# one started earlier is running on this machine, Overseer reads that one and
# the script says so.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=60
dense=0
emulator_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --dense) dense=1; shift ;;
    *) emulator_args+=("$1"); shift ;;
  esac
done

if [ -z "${OVERSEER_MEASURE_INNER:-}" ]; then
  bash scripts/install-deps.sh
  cmake --preset default -DOVERSEER_BENCH=ON >/dev/null
  cmake --build --preset default -j "$(nproc)" --target overseer steem_demo write-dense-ram >/dev/null
  args=(--seconds "$seconds")
  [ "$dense" = 1 ] && args+=(--dense)
  OVERSEER_MEASURE_INNER=1 exec bash scripts/with-xvfb.sh bash scripts/measure-live.sh "${args[@]}" "${emulator_args[@]}"
fi

bin=$root/build/default/bin
work=$(mktemp -d)
emulator=""
overseer=""
mover=""
cleanup() {
  for p in $mover $overseer $emulator; do kill "$p" 2>/dev/null || true; done
  for p in $mover $overseer $emulator; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The emulator.
if [ "$dense" = 1 ]; then
  "$bin/write-dense-ram" "$work/dense.ram"
  emulator_args=("$work/dense.ram")
fi
"$bin/Steem.exe" "${emulator_args[@]}" >"$work/ready" &
emulator=$!
for _ in $(seq 1 200); do
  grep -q '^ready' "$work/ready" && break
  kill -0 "$emulator" 2>/dev/null || { echo "The demo emulator did not start." >&2; exit 1; }
  sleep 0.05
done
grep -q '^ready' "$work/ready" || { echo "The demo emulator did not get ready." >&2; exit 1; }
for p in $(pgrep -x Steem.exe || true); do
  if [ "$p" -lt "$emulator" ]; then
    echo "warning: Steem.exe $p started earlier is running: Overseer reads that one." >&2
  fi
done

# Overseer, from where its pictures are.
(cd "$bin" && exec ./overseer) &
overseer=$!
window=""
for _ in $(seq 1 200); do
  window=$(xdotool search --name '^Overseer$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$overseer" 2>/dev/null || { echo "Overseer ended at start-up." >&2; exit 1; }
  sleep 0.05
done
[ -n "$window" ] || { echo "Overseer's window did not appear." >&2; exit 1; }

# A route to the far end of the dense area: click its goal cell.
if [ "$dense" = 1 ]; then
  xdotool mousemove --window "$window" 24 408 click 1
fi

# The pointer sweeps the map row by row, a cell every 50 ms.
(
  while :; do
    for y in $(seq 8 48 504); do
      for x in $(seq 8 16 1016); do
        xdotool mousemove --window "$window" "$x" "$y" 2>/dev/null || exit 0
        sleep 0.05
      done
    done
  done
) &
mover=$!

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$overseer/stat"; }
start_cpu=$(cpu_ticks)
start_ns=$(date +%s%N)
sleep "$seconds"
kill -0 "$overseer" 2>/dev/null || { echo "Overseer ended during the measurement." >&2; exit 1; }
end_cpu=$(cpu_ticks)
end_ns=$(date +%s%N)
hwm_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$overseer/status")

awk -v c="$((end_cpu - start_cpu))" -v t="$ticks" -v ns="$((end_ns - start_ns))" -v hwm="$hwm_kib" '
  BEGIN {
    wall = ns / 1e9; cpu = c / t;
    printf "wall time:     %.1f s\n", wall;
    printf "CPU time:      %.2f s (%.3f %% of one core)\n", cpu, 100 * cpu / wall;
    printf "peak resident: %.1f MiB (VmHWM %d kB)\n", hwm / 1024, hwm;
  }'

#!/usr/bin/env bash
# Runs Overseer against the demo emulator under a private Xvfb server and
# reports the program's CPU time as a share of the wall time (one core =
# 100 %), per situation, and its peak resident memory (VmHWM):
#   idle:    the area is still and the pointer rests on the map;
#   moving:  the pointer moves to another cell ten times a second;
#   closed:  the emulator was closed and Overseer left open, with about
#            --processes processes running on the machine.
# The CPU time is the sum of the program's threads' run time from
# /proc/PID/task/*/schedstat (nanoseconds), read before and after each phase.
#
# With --viewers N Overseer serves the live view (--serve) and N viewers
# (curl on the push stream) watch it throughout; each phase then also gives
# the bytes a second each viewer received, and the tour gets an idle phase
# (the party walks, the pointer rests).
#
# With --page each viewer also asks for /status.json once a second, as the
# page does for its status line.
#
# Usage: bash scripts/measure-live.sh [--seconds N] [--area NAME]... [--processes N] [--viewers N] [--page]
#   --seconds N    length of each phase (default 30)
#   --area NAME    base (the demo's still indoor base, a route to its far cell),
#                  dense (the dense indoor area, a route to its far end),
#                  tour (the demo tour: the party walks; moving phase only) or
#                  a RAM file; may be given several times (default: base dense tour)
#   --processes N  how many processes the closed phase runs among (default 500)
# OVERSEER_MEASURE_PROGRAM_DIR names another directory holding an overseer and
# its pictures, to compare builds under the same conditions.
#
# Overseer attaches to the first Steem.exe in process-id order: when another
# one started earlier is running on this machine, Overseer reads that one and
# the script says so.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/demo-emulator.sh
root=$(pwd)

seconds=30
processes=500
viewers=0
page=0
areas=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --area) areas+=("$2"); shift 2 ;;
    --processes) processes=$2; shift 2 ;;
    --viewers) viewers=$2; shift 2 ;;
    --page) page=1; shift ;;
    --dense) areas+=(dense); shift ;;  # the old spelling
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
[ ${#areas[@]} -gt 0 ] || areas=(base dense tour)

if [ -z "${OVERSEER_MEASURE_INNER:-}" ]; then
  if [ -z "${OVERSEER_MEASURE_NO_BUILD:-}" ]; then
    bash scripts/install-deps.sh
    cmake --preset default -DOVERSEER_BENCH=ON >/dev/null
    cmake --build --preset default -j 2 --target overseer steem_demo write-dense-ram >/dev/null
  fi
  args=(--seconds "$seconds" --processes "$processes" --viewers "$viewers")
  [ "$page" -eq 0 ] || args+=(--page)
  for a in "${areas[@]}"; do args+=(--area "$a"); done
  OVERSEER_MEASURE_INNER=1 exec bash scripts/with-xvfb.sh bash scripts/measure-live.sh "${args[@]}"
fi

bin=$root/build/default/bin
work=$(mktemp -d)
emulator=""
overseer=""
mover=""
fillers=()
watchers=()
cleanup() {
  for p in $mover $overseer $emulator "${fillers[@]}" "${watchers[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in $mover $overseer $emulator; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# CPU time of a process in nanoseconds: its threads' run time.
cpu_ns() {
  local total=0 t v
  for t in /proc/"$1"/task/*/schedstat; do
    read -r v _ < "$t" 2>/dev/null || continue
    total=$((total + v))
  done
  echo "$total"
}
now_ns() { date +%s%N; }
process_count() { local p=(/proc/[0-9]*); echo "${#p[@]}"; }

# Measures process $1 for $seconds: prints its CPU share in percent.
measure() {
  local c0 t0 c1 t1
  c0=$(cpu_ns "$1"); t0=$(now_ns)
  sleep "$seconds"
  kill -0 "$1" 2>/dev/null || { echo "Overseer ended during the measurement." >&2; exit 1; }
  c1=$(cpu_ns "$1"); t1=$(now_ns)
  awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.4f", 100 * c / t }'
}

start_emulator() {
  start_demo_emulator "$bin" "$work/ready" "$@"
  for p in $(pgrep -x Steem.exe || true); do
    if [ "$p" -lt "$emulator" ]; then
      echo "warning: Steem.exe $p started earlier is running: Overseer reads that one." >&2
    fi
  done
}

start_overseer() {
  local serve=()
  [ "$viewers" -eq 0 ] || serve=(--serve 0)
  (cd "${OVERSEER_MEASURE_PROGRAM_DIR:-$bin}" && exec ./overseer --atlas "$work/atlas.json" "${serve[@]}" 2>"$work/overseer.err") &
  overseer=$!
  window=""
  for _ in $(seq 1 200); do
    window=$(xdotool search --name '^Overseer$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$overseer" 2>/dev/null || { echo "Overseer ended at start-up." >&2; exit 1; }
    sleep 0.05
  done
  [ -n "$window" ] || { echo "Overseer's window did not appear." >&2; exit 1; }
  watchers=()
  if [ "$viewers" -gt 0 ]; then
    local url
    url=$(sed -n 's/^overseer: the live view is at \(http[^ ]*\/\).*/\1/p' "$work/overseer.err" | head -n 1)
    [ -n "$url" ] || { echo "Overseer does not say where it serves." >&2; exit 1; }
    for i in $(seq 1 "$viewers"); do
      curl -sN "${url}events" >"$work/viewer$i" 2>/dev/null &
      watchers+=($!)
      if [ "$page" -eq 1 ]; then
        (while :; do curl -s "${url}status.json" >/dev/null 2>&1 || true; sleep 1; done) &
        watchers+=($!)
      fi
    done
  fi
}

# The bytes all viewers received so far.
viewer_bytes() {
  local total=0 i
  for i in $(seq 1 "$viewers"); do total=$((total + $(stat -c %s "$work/viewer$i"))); done
  echo "$total"
}

# Measures as measure does; with viewers, adds what each received a second.
measure_watched() {
  local b0 b1 share
  [ "$viewers" -gt 0 ] || { measure "$1"; return; }
  b0=$(viewer_bytes)
  share=$(measure "$1")
  b1=$(viewer_bytes)
  printf '%s|(%d viewers, %.1f KiB a second each)' "$share" "$viewers" \
    "$(awk -v b=$((b1 - b0)) -v s="$seconds" -v n="$viewers" 'BEGIN { print b / s / n / 1024 }')"
}

record_watched() {  # area phase "share|extra" extra
  record "$1" "$2" "${3%%|*}" "$([ "${3#*|}" = "$3" ] || echo "${3#*|} ")$4"
}

stop() {
  for p in "$@"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
}

# The pointer moves to another cell about ten times a second (a move takes
# xdotool some 20 ms on a busy machine), row by row, ten moves
# to one xdotool run (a process a move would not keep up on a busy machine);
# the moves made are counted in $work/moves.
start_mover() {
  : > "$work/moves"
  (
    cells=()
    for y in $(seq 8 48 504); do
      for x in $(seq 8 16 1016); do cells+=("$x $y"); done
    done
    i=0
    while :; do
      chain=()
      for _ in 1 2 3 4 5 6 7 8 9 10; do
        # shellcheck disable=SC2206
        chain+=(mousemove --window "$window" ${cells[$i]} sleep 0.08)
        i=$(( (i + 1) % ${#cells[@]} ))
      done
      xdotool "${chain[@]}" 2>/dev/null || exit 0
      printf '1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n' >> "$work/moves"
    done
  ) &
  mover=$!
}

results=()
record() {  # area phase share extra
  results+=("$(printf '%-8s %-8s %9s %%  %s' "$1" "$2" "$3" "$4")")
  printf '%-8s %-8s %9s %%  %s\n' "$1" "$2" "$3" "$4" >&2
}

for area in "${areas[@]}"; do
  goal=""
  case "$area" in
    base) start_emulator --scenario base; goal="952 472" ;;  # the far cell, (59, 29)
    dense) "$bin/write-dense-ram" "$work/dense.ram"; start_emulator "$work/dense.ram"; goal="24 408" ;;
    tour) start_emulator ;;
    *) start_emulator "$area" ;;
  esac
  start_overseer
  sleep 1
  if [ -n "$goal" ]; then
    # shellcheck disable=SC2086
    xdotool mousemove --window "$window" $goal click 1
  fi
  # The route appears at the next tick; then the pointer rests on a cell.
  sleep 1.5
  xdotool mousemove --window "$window" 520 264
  sleep 1

  if [ "$area" != tour ] || [ "$viewers" -gt 0 ]; then
    record_watched "$area" idle "$(measure_watched "$overseer")" ""
  fi

  start_mover
  share=$(measure_watched "$overseer")
  moves=$(wc -l < "$work/moves")
  stop "$mover"; mover=""
  rate=$(awk -v m="$moves" -v s="$seconds" 'BEGIN { printf "%.1f", m / s }')
  record_watched "$area" moving "$share" "(pointer: $rate new cells a second)"

  if [ "$area" != tour ]; then
    stop "$emulator"; emulator=""
    # As many processes as an ordinary desktop runs.
    running=$(process_count)
    fillers=()
    for _ in $(seq 1 $((processes - running))); do sleep 3600 & fillers+=($!); done
    sleep 2
    count=$(process_count)
    record_watched "$area" closed "$(measure_watched "$overseer")" "($count processes)"
    stop "${fillers[@]}"; fillers=()
  fi

  hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$overseer/status")
  results+=("$(printf '%-8s peak resident %.1f MiB (VmHWM %d kB)' "$area" "$(awk -v k="$hwm" 'BEGIN { print k / 1024 }')" "$hwm")")
  stop "$overseer" $emulator "${watchers[@]}"; overseer=""; emulator=""; watchers=()
done

echo
echo "Overseer's CPU time as a share of one core, $seconds s a phase (load average: $(cut -d' ' -f1-3 /proc/loadavg)):"
printf '%s\n' "${results[@]}"

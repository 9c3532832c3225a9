#!/usr/bin/env bash
# Emulator churn: the demo emulator is stopped and started again many times,
# at random moments, under a running Overseer on an X server. Checks that the
# program
#   - never exits,
#   - attaches to each new emulator within two ticks of its ready line,
#   - keeps its number of open file descriptors flat,
#   - holds the emulator's memory open for reading only,
#   - keeps showing the last map while the emulator is away.
#
#   scripts/churn.sh [preset] [cycles]      defaults: default 50
#
# As root it runs in a PID namespace of its own, so that no other Steem.exe on
# the machine can be picked up; otherwise it gives up when another one runs.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
cycles=${2:-50}
bin="$PWD/build/$preset/bin"
for program in overseer Steem.exe icons.png font.png; do
  if [ ! -e "$bin/$program" ]; then
    echo "churn: $bin/$program is missing; build the $preset preset first" >&2
    exit 1
  fi
done

if [ -z "${CHURN_INSIDE:-}" ]; then
  export CHURN_INSIDE=1
  if [ "$(id -u)" -eq 0 ] && unshare --pid --fork --mount-proc true 2>/dev/null; then
    exec unshare --pid --fork --mount-proc bash scripts/with-xvfb.sh bash "$0" "$@"
  fi
  if pgrep -x Steem.exe >/dev/null; then
    echo "churn: skipped: another Steem.exe runs and this user cannot isolate the test from it"
    exit 0
  fi
  exec bash scripts/with-xvfb.sh bash "$0" "$@"
fi

# A tick is 500 ms (kMazeTickPeriodMs in views/ViewGeometry.h): the program must attach to the new emulator at the next
# tick as a rule (the median, with time for the tick's work), and never later
# than two ticks with an allowance for a loaded machine.
typical_limit_ms=600
attach_limit_ms=1500
seed=${CHURN_SEED:-$(date +%s)}
RANDOM=$seed
echo "churn: $cycles cycles on the $preset build, seed $seed"

work=$(mktemp -d)
emulator_pid=
overseer_pid=
cleanup() {
  [ -n "$emulator_pid" ] && kill -KILL "$emulator_pid" 2>/dev/null || true
  [ -n "$overseer_pid" ] && kill -KILL "$overseer_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "churn: FAILED: $*" >&2
  echo "--- overseer's standard error:" >&2
  cat "$work/overseer.err" >&2 || true
  exit 1
}

now_ms() { date +%s%3N; }

start_emulator() {
  rm -f "$work/emulator.out"
  "$bin/Steem.exe" --scenario base >"$work/emulator.out" 2>>"$work/emulator.err" &
  emulator_pid=$!
  for _ in $(seq 1 500); do
    grep -q '^ready ' "$work/emulator.out" 2>/dev/null && return 0
    sleep 0.01
  done
  fail "the demo emulator did not get ready"
}

stop_emulator() {
  # Now a polite stop, now a kill: the program must cope with both.
  if [ $((RANDOM % 2)) -eq 0 ]; then kill -TERM "$emulator_pid"; else kill -KILL "$emulator_pid"; fi
  wait "$emulator_pid" 2>/dev/null || true
  emulator_pid=
}

overseer_alive() { kill -0 "$overseer_pid" 2>/dev/null; }
# Open descriptors: the least of a few looks 20 ms apart, so that the ones a
# search for the emulator holds for a moment (the process list, a process's
# map) do not count; one that leaks stays in every look.
fd_count() {
  local least=1000000 n
  for _ in 1 2 3; do
    n=$(ls "/proc/$overseer_pid/fd" | wc -l)
    [ "$n" -lt "$least" ] && least=$n
    sleep 0.02
  done
  echo "$least"
}

# True when the program holds the memory of the given emulator open.
attached_to() {
  ls -l "/proc/$overseer_pid/fd" 2>/dev/null | grep -q " -> /proc/$1/mem\$"
}

# Every descriptor the program holds on an emulator's memory is read-only.
check_read_only() {
  local fd target flags
  for fd in /proc/"$overseer_pid"/fd/*; do
    target=$(readlink "$fd" 2>/dev/null) || continue
    case "$target" in
      /proc/*/mem)
        flags=$(awk '/^flags:/ {print $2}' "/proc/$overseer_pid/fdinfo/${fd##*/}")
        [ $((8#$flags & 3)) -eq 0 ] || fail "$target is open with flags $flags, not read-only"
        ;;
    esac
  done
}

# The mean brightness of the map in the main window, 0 for all black.
# The map is the top kMapWidth x kMapHeight pixels of the main window
# (views/ViewGeometry.h). A capture that failed (the window not found, xwd or
# convert refusing) is no measurement: it is tried again a few times, and
# then "none" is printed with the reason, never a brightness.
map_brightness() {
  local window value reason
  for _ in 1 2 3 4 5; do
    window=$(xdotool search --name '^Overseer$' 2>"$work/capture.err" | head -1)
    if [ -z "$window" ]; then
      reason="no window named Overseer: $(tr '\n' ' ' <"$work/capture.err")"
    elif value=$(xwd -silent -id "$window" 2>"$work/capture.err" |
      convert xwd:- -crop 1024x512+0+0 -format '%[fx:mean]' info: 2>>"$work/capture.err") &&
      [[ "$value" =~ ^[0-9.e+-]+$ ]]; then
      echo "$value"
      return
    else
      reason="capture of window $window failed: $(tr '\n' ' ' <"$work/capture.err")"
    fi
    sleep 0.1
  done
  echo "none ($reason)"
}

# A brightness, not a failed capture.
measured() { [[ "$1" =~ ^[0-9.e+-]+$ ]] || fail "$2: could not capture the map: $1"; }

# Waits for the program to attach to the running emulator; sets latency to
# the milliseconds since the emulator was ready.
latency=0
wait_attached() {
  local started deadline
  started=$(now_ms)
  deadline=$((started + 10000))
  while ! attached_to "$emulator_pid"; do
    overseer_alive || fail "the program exited"
    [ "$(now_ms)" -lt "$deadline" ] || fail "the program did not attach to emulator $emulator_pid within 10 s"
    sleep 0.01
  done
  latency=$(( $(now_ms) - started ))
}

start_emulator
(cd "$bin" && exec ./overseer --atlas "$work/atlas.json") >"$work/overseer.out" 2>"$work/overseer.err" &
overseer_pid=$!
wait_attached
# Let the windows settle and the map show before the count is taken.
sleep 2
overseer_alive || fail "the program exited at start-up"
baseline=$(fd_count)
shown=$(map_brightness)
measured "$shown" "at the start"
awk -v b="$shown" 'BEGIN { exit !(b > 0) }' || fail "the map is black before the churn starts"
echo "churn: attached, $baseline descriptors open, map brightness $shown"

worst=0
latencies=()
for cycle in $(seq 1 "$cycles"); do
  # Stop at a random moment, anywhere in a tick or across two.
  sleep "0.$(printf %03d $((RANDOM % 1000)))"
  if [ $((cycle % 10)) -eq 0 ]; then
    # The map to be kept is the one on screen when the emulator stops. The
    # program may have attached while the new emulator's RAM was still all
    # zeros (a region is found before anything is in it), and then shows the
    # black of no game until its next tick reads the scene: wait for that tick.
    deadline=$(( $(now_ms) + 5000 ))
    until now=$(map_brightness) && measured "$now" "cycle $cycle" &&
      awk -v b="$now" -v s="$shown" 'BEGIN { exit !(b == s) }'; do
      [ "$(now_ms)" -lt "$deadline" ] || fail "cycle $cycle: the map did not show the scene again within 5 s"
      sleep 0.05
    done
  fi
  stop_emulator
  overseer_alive || fail "cycle $cycle: the program exited when the emulator stopped"

  # Away for up to 1.2 s: no tick, one tick or two go by.
  away_ms=$((RANDOM % 1200))
  sleep "$((away_ms / 1000)).$(printf %03d $((away_ms % 1000)))"
  overseer_alive || fail "cycle $cycle: the program exited while the emulator was away"
  away_fds=$(fd_count)
  [ "$away_fds" -le "$baseline" ] || fail "cycle $cycle: $away_fds descriptors open while away, $baseline at the start"
  if [ $((cycle % 10)) -eq 0 ]; then
    # A few ticks go by with nobody there; the last map stays on screen.
    sleep 1.2
    away=$(map_brightness)
    measured "$away" "cycle $cycle, the emulator away"
    awk -v a="$away" -v s="$shown" 'BEGIN { exit !(a > 0 && a == s) }' ||
      fail "cycle $cycle: the map changed (brightness $away, $shown before) while the emulator was away;" \
        "windows: $(xwininfo -root -tree 2>&1 | grep -i overseer | tr -s ' ' | tr '\n' ';')"
  fi

  start_emulator
  wait_attached
  latencies+=("$latency")
  [ "$latency" -gt "$worst" ] && worst=$latency
  [ "$latency" -le "$attach_limit_ms" ] ||
    fail "cycle $cycle: attached $latency ms after the emulator was ready (limit $attach_limit_ms ms)"
  check_read_only
  fds=$(fd_count)
  [ "$fds" -eq "$baseline" ] || fail "cycle $cycle: $fds descriptors open once attached again, $baseline at the start"
done

overseer_alive || fail "the program exited"
echo "churn: attach times (ms): ${latencies[*]}"
median=$(printf '%s\n' "${latencies[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
[ "$median" -le "$typical_limit_ms" ] || fail "the median attach took $median ms (limit $typical_limit_ms ms)"
echo "churn: $cycles cycles passed; attach median $median ms, slowest $worst ms; $(fd_count) descriptors open as at the start"

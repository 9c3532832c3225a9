#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo emulator (serving RAM_FILE
# when one is given, the demo tour otherwise), waits until it is ready and runs
# Overseer on it from the build's bin directory, where icons.png and font.png
# are; stops the emulator when Overseer ends.
#
# With --hatari it runs a real Hatari instead (Debian's package, booted with a
# small ROM made by overseer-hatari, with a window when there is a display),
# plays the demo tour into it through Hatari's command FIFO, runs Overseer
# beside it and stops Hatari and the player when Overseer ends.
#
# Usage: bash scripts/run.sh [--serve [ADDRESS:]PORT] [RAM_FILE | --scenario NAME | --speed STEPS]
#        bash scripts/run.sh --hatari [--serve [ADDRESS:]PORT] [--scenario NAME | --speed STEPS]
# (the arguments go to the demo emulator, or with --hatari to
# overseer-hatari play; Steem.exe --help and overseer-hatari play --help list
# them)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/demo-emulator.sh
bash scripts/install-deps.sh

hatari=false
if [ "${1:-}" = --hatari ]; then
  hatari=true
  shift
fi
# --serve [ADDRESS:]PORT goes to Overseer (the live view for browsers). The
# demo's areas go to an atlas of their own in the build tree, never into the
# player's.
overseer_args=(--atlas "$PWD/build/demo-atlas.json")
if [ "${1:-}" = --serve ] && [ $# -ge 2 ]; then
  overseer_args+=(--serve "$2")
  shift 2
fi

cmake --preset default >/dev/null
# Only the programs it runs; the pictures come with the configure step.
if $hatari; then
  cmake --build --preset default -j "$(nproc)" --target overseer overseer-hatari
else
  cmake --build --preset default -j "$(nproc)" --target overseer steem_demo
fi
bin=build/default/bin

if $hatari; then
  work=$(mktemp -d)
  emulator=
  player=
  stop() {
    # The player first (it would report Hatari gone), then Hatari: SIGTERM,
    # which ends it at once.
    [ -n "$player" ] && { kill "$player" 2>/dev/null || true; wait "$player" 2>/dev/null || true; }
    [ -n "$emulator" ] && { kill "$emulator" 2>/dev/null || true; wait "$emulator" 2>/dev/null || true; }
    rm -rf "$work"
  }
  trap stop EXIT
  "$bin/overseer-hatari" rom "$work/boot.rom"
  # A window for the player to see when there is a display; headless otherwise.
  env=()
  [ -z "${DISPLAY:-}" ] && env=(SDL_VIDEODRIVER=dummy)
  env "${env[@]}" SDL_AUDIODRIVER=dummy hatari -c /dev/null --tos "$work/boot.rom" --patch-tos off \
    --sound off --memsize 1 --confirm-quit no --cmd-fifo "$work/command.fifo" >"$work/hatari.log" 2>&1 &
  emulator=$!
  "$bin/overseer-hatari" play "$work/command.fifo" "$@" >"$work/player.out" &
  player=$!
  for _ in $(seq 1 600); do
    grep -q '^ready' "$work/player.out" && break
    kill -0 "$emulator" 2>/dev/null || { echo "Hatari did not start:" >&2; cat "$work/hatari.log" >&2; exit 1; }
    kill -0 "$player" 2>/dev/null || { echo "The tour player ended." >&2; exit 1; }
    sleep 0.05
  done
  grep -q '^ready' "$work/player.out" || { echo "Hatari did not boot." >&2; exit 1; }
  echo "Hatari running (process $emulator), the demo tour playing into it"
else
  ready=$(mktemp)
  emulator=""
  trap '[ -n "$emulator" ] && { kill "$emulator" 2>/dev/null || true; wait "$emulator" 2>/dev/null || true; }; rm -f "$ready"' EXIT
  start_demo_emulator "$bin" "$ready" "$@"
  echo "Demo emulator running: $(cat "$ready")"
fi

# Overseer opens its pictures from the working directory. It attaches to the
# first emulator in process-id order: another one started earlier wins.
cd "$bin"
status=0
./overseer "${overseer_args[@]}" || status=$?
exit $status

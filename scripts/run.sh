#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo emulator (serving RAM_FILE
# when one is given, the demo tour otherwise), waits until it is ready and runs
# Overseer on it from the build's bin directory, where icons.png and font.png
# are; stops the emulator when Overseer ends.
#
# Usage: bash scripts/run.sh [RAM_FILE | --scenario NAME | --speed STEPS]
# (the arguments go to the demo emulator; Steem.exe --help lists them)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake --preset default >/dev/null
# Only the two programs it runs; the pictures come with the configure step.
cmake --build --preset default -j "$(nproc)" --target overseer steem_demo
bin=build/default/bin

ready=$(mktemp)
"$bin/Steem.exe" "$@" >"$ready" &
emulator=$!
trap 'kill "$emulator" 2>/dev/null || true; wait "$emulator" 2>/dev/null || true; rm -f "$ready"' EXIT
for _ in $(seq 1 200); do
  grep -q '^ready' "$ready" && break
  kill -0 "$emulator" 2>/dev/null || { echo "The demo emulator did not start." >&2; exit 1; }
  sleep 0.05
done
grep -q '^ready' "$ready" || { echo "The demo emulator did not get ready." >&2; exit 1; }
echo "Demo emulator running: $(cat "$ready")"

# Overseer opens its pictures from the working directory. It attaches to the
# first Steem.exe in process-id order: another one started earlier wins.
cd "$bin"
status=0
./overseer || status=$?
exit $status

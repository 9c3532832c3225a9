#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo emulator (serving RAM_FILE
# when one is given, the demo tour otherwise) and runs the
# program on it; stops the emulator at the end.
#
# Usage: bash scripts/run.sh [RAM_FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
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

# Until the program's windows exist: what the emulator link finds. (Another
# Steem.exe with a lower process id, if one runs, comes first.)
"$bin/link-probe"

#!/usr/bin/env bash
# Builds the Windows program with the mingw-w64 cross compiler and runs its
# tests under Wine, with a Wine prefix inside the build tree (build/windows/
# wine-prefix) and a private X server; then runs Overseer.exe against the
# Windows demo emulator (scripts/windows-e2e.sh). Exits non-zero on any failure.
#   bash scripts/windows-test.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/windows-deps.sh

jobs=$(nproc)
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
# The Windows program, too, carries nothing of the demo emulator.
status=0
bash scripts/check-deps.sh build/windows || status=1

export WINEPREFIX=$PWD/build/windows/wine-prefix WINEDEBUG=-all
# One Wine server for the whole run, its background services started first with
# their output going nowhere: started by a test, they would keep the test's
# output pipe open after the test ends.
bash scripts/with-xvfb.sh bash -c '
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
  status=0
  ctest --preset windows "$@" || status=$?
  # With a Linux build beside, the live view is compared with its pictures.
  bash scripts/windows-e2e.sh build/windows/bin build/default/bin || status=1
  wineserver -k || true
  exit $status' windows-test "$@" || status=1
exit $status

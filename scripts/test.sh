#!/usr/bin/env bash
# Configures, builds and runs every test: once in the default configuration and
# once under AddressSanitizer and UndefinedBehaviorSanitizer, the tests of the
# program's threads (the live view, the program) under ThreadSanitizer, then the Windows
# build under Wine, then runs each benchmark, churns the emulator under the
# running program and fuzzes each fuzz target briefly. Installs what is
# missing first. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
status=0
# Everything is also kept in a log, so that the closing line can add up what
# every CTest run (plain, sanitizers, Windows) counted.
log=$(mktemp)
exec > >(tee "$log") 2>&1
# Every C++ file in the one format .clang-format writes.
echo "=== format"
bash scripts/format.sh --check || status=1

for preset in default asan; do
  echo "=== $preset"
  # The default build also builds the benchmarks, so that they cannot rot.
  bench=()
  [ "$preset" = default ] && bench=(-DOVERSEER_BENCH=ON)
  cmake --preset "$preset" "${bench[@]}" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  # What only reads other processes is built without the window system.
  if [ "$preset" = default ]; then
    bash scripts/check-deps.sh build/default emulator process process_fake link-probe bench_emulator || status=1
    # Each library includes headers only of the libraries it links.
    bash scripts/check-includes.sh || status=1
  fi
  bash scripts/with-xvfb.sh ctest --preset "$preset" -j "$jobs" || status=1
done

# The threads of the live view and of the program under ThreadSanitizer: only
# the two test programs that run them (their tests are labelled threads).
echo "=== tsan"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
bash scripts/with-xvfb.sh ctest --preset tsan -j "$jobs" || status=1

# The Windows program, cross-built with mingw-w64: its tests and an end-to-end
# run against the Windows demo emulator, under Wine.
echo "=== windows"
bash scripts/windows-test.sh -j "$jobs" || status=1

# Each benchmark once, briefly: they must still build and run, not time anything.
echo "=== bench"
for b in build/default/bin/bench_*; do
  bash scripts/with-xvfb.sh "$b" --benchmark_min_time=0.0001 >/dev/null || { echo "FAILED: $b"; status=1; }
done

# The emulator stopped and started again 50 times under a running program
# (the sanitizer build, which also catches what goes wrong inside).
echo "=== churn"
bash scripts/churn.sh asan 50 || status=1

# A short fuzzing run of every target (clang build), to catch regressions.
echo "=== fuzz"
bash scripts/fuzz.sh 45 || status=1
bash scripts/check-deps.sh build/fuzz fuzz_locator || status=1
total=$({ grep -oE 'tests failed out of [0-9]+' "$log" || true; } | awk '{s += $5} END {print s + 0}')
failed=$({ grep -oE '[0-9]+ tests failed out of' "$log" || true; } | awk '{s += $1} END {print s + 0}')
skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Skipped\)$' "$log" || true)
echo "tests: $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
rm -f "$log"
exit $status

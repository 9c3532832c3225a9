#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds each (default 60):
#   scripts/fuzz.sh [seconds] [target...]      targets: pictures tick locator
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), makes the seed corpora, then fuzzes with a
# corpus kept in build/fuzz/corpus between runs. Inputs that crash land in
# build/fuzz/crashes. Exits non-zero when any target found a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(pictures tick locator)

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

bin=build/fuzz/bin
work=build/fuzz/corpus
crashes=build/fuzz/crashes
rm -rf "$work/seeds"
"$bin/fuzz_seeds" "$work/seeds"
cp assets/icons.png assets/font.png "$work/seeds/pictures/"
mkdir -p "$crashes"

declare -A options=([pictures]="-dict=fuzz/png.dict" [tick]="" [locator]="")
status=0
for target in "${targets[@]}"; do
  mkdir -p "$work/$target" "$work/seeds/$target"
  log="build/fuzz/$target.log"
  echo "=== fuzz_$target for ${seconds}s"
  # A picture or a tick that takes half a minute has hung, even on a loaded
  # machine; 2 GiB is far beyond anything the program needs.
  if ! "$bin/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$crashes/$target-" ${options[$target]} \
       "$work/$target" "$work/seeds/$target" >"$log" 2>&1; then
    status=1
    echo "fuzz_$target found a fault (inputs in $crashes):"
    grep -E "ERROR|SUMMARY|Test unit written" "$log" | head -20 || tail -40 "$log"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "fuzz_$target: ${runs:-?} executions, corpus $(ls "$work/$target" | wc -l) inputs"
done
exit $status

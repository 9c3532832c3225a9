#!/usr/bin/env bash
# Fuzzing, with a corpus kept in the repository:
#   scripts/fuzz.sh [SECONDS] [TARGET...] [-- LIBFUZZER-OPTION...]
#   scripts/fuzz.sh --update [TARGET...]
# Targets are the names in the list below (fuzz_NAME is the program); none
# given means all of them.
#
# A run builds the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), makes the seeds, then fuzzes each target for
# SECONDS (default 60) starting from the kept corpus (fuzz/corpus/TARGET), the
# seeds and what earlier runs on this machine found (build/fuzz/corpus/TARGET,
# where new inputs go). Options after -- go to libFuzzer as they are, for
# instance -jobs=4 -workers=4 (every job runs for SECONDS, its log is
# build/fuzz/logs/TARGET/fuzz-N.log). Inputs that crash land in
# build/fuzz/crashes, named TARGET-crash-..., TARGET-leak-... or
# TARGET-timeout-.... Exits non-zero when any target found a fault.
#
# --update merges the kept corpus and what the runs found into a minimal set
# (libFuzzer's -merge=1: the smallest inputs that together reach everything
# they reach) and writes it back to fuzz/corpus/TARGET, leaving out what the
# seeds already reach. Commit the result.
#
# The kept inputs are stored gzipped (NAME.gz): a RAM input is 16 KiB of
# mostly the scenario's own bytes and packs to a few hundred bytes. Runs
# unpack them into build/fuzz/corpus/kept/TARGET.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# Every target, and the libFuzzer options it always runs with.
all_targets=(pictures state tick locator atlas)
declare -A options=([pictures]="-dict=$root/fuzz/png.dict")

update=0
if [ "${1:-}" = "--update" ]; then
  update=1
  shift
  seconds=0
else
  seconds=${1:-60}
  shift || true
fi
targets=()
extra=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then
    shift
    extra=("$@")
    break
  fi
  targets+=("$1")
  shift
done
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
for target in "${targets[@]}"; do
  if [[ ! " ${all_targets[*]} " =~ " $target " ]]; then
    echo "unknown fuzz target: $target (known: ${all_targets[*]})" >&2
    exit 2
  fi
done

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

bin=$root/build/fuzz/bin
work=$root/build/fuzz/corpus
seeds=$work/seeds
crashes=$root/build/fuzz/crashes
rm -rf "$seeds"
"$bin/fuzz_seeds" "$seeds"
cp assets/icons.png assets/font.png "$seeds/pictures/"
mkdir -p "$crashes"

# The kept corpus of a target, unpacked, and every corpus folder of it, the
# one new inputs go to first.
unpack() {
  local kept=$work/kept/$1 packed
  rm -rf "$kept"
  mkdir -p "$kept" "$root/fuzz/corpus/$1"
  for packed in "$root/fuzz/corpus/$1"/*.gz; do
    [ -e "$packed" ] || continue
    gzip -dc "$packed" >"$kept/$(basename "$packed" .gz)"
  done
}
folders() {
  mkdir -p "$work/$1" "$seeds/$1"
  echo "$work/$1" "$work/kept/$1" "$seeds/$1"
}

if [ $update -eq 1 ]; then
  for target in "${targets[@]}"; do
    unpack "$target"
    read -r found kept seeded < <(folders "$target")
    merged=$root/build/fuzz/merge/$target
    rm -rf "$merged"
    mkdir -p "$merged"
    # The seeds go in first, so that only what they do not reach is kept.
    cp -r "$seeded"/. "$merged"/
    echo "=== merging into fuzz/corpus/$target"
    if ! "$bin/fuzz_$target" -merge=1 -timeout=30 -rss_limit_mb=2048 ${options[$target]:-} \
         "$merged" "$kept" "$found" >"$root/build/fuzz/merge-$target.log" 2>&1; then
      echo "merging $target failed (build/fuzz/merge-$target.log):"
      tail -20 "$root/build/fuzz/merge-$target.log"
      exit 1
    fi
    for seed in "$seeded"/*; do rm -f "$merged/$(basename "$seed")"; done
    rm -f "$root/fuzz/corpus/$target"/*.gz
    for input in "$merged"/*; do
      [ -e "$input" ] || continue
      gzip -9nc "$input" >"$root/fuzz/corpus/$target/$(basename "$input").gz"
    done
    echo "fuzz/corpus/$target: $(ls "$merged" | wc -l) inputs," \
         "$(du -sk --apparent-size "$root/fuzz/corpus/$target" | cut -f1) KiB packed"
  done
  exit 0
fi

status=0
for target in "${targets[@]}"; do
  unpack "$target"
  read -r -a corpus < <(folders "$target")
  log=$root/build/fuzz/$target.log
  mkdir -p "$root/build/fuzz/logs/$target"
  echo "=== fuzz_$target for ${seconds}s"
  # A picture or a tick that takes half a minute has hung, even on a loaded
  # machine; 2 GiB is far beyond anything the program needs, and so is one
  # allocation of 256 MiB (the largest picture taken is 64 MiB).
  if ! (cd "$root/build/fuzz/logs/$target" &&
        "$bin/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=256 \
          -print_final_stats=1 -artifact_prefix="$crashes/$target-" ${options[$target]:-} "${extra[@]}" \
          "${corpus[@]}") >"$log" 2>&1; then
    status=1
    echo "fuzz_$target found a fault (inputs in $crashes):"
    grep -E "ERROR|SUMMARY|Test unit written" "$log" | head -20 || tail -40 "$log"
  fi
  # Jobs each print their own figures; add them up.
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | awk '{s += $1} END {if (NR) print s}')
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | awk '{s += $1} END {if (NR) print s}')
  echo "fuzz_$target: ${runs:-?} executions (${speed:-?} a second), corpus $(ls "${corpus[0]}" | wc -l) found here" \
       "+ $(ls "${corpus[1]}" | wc -l) kept"
done
exit $status

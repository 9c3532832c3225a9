# Sourced by the scripts that start the demo emulator beside the program.
#
# start_demo_emulator BIN OUT [ARGS...]: starts BIN/Steem.exe with ARGS in the
# background, its standard output in the file OUT, and waits (10 s at most)
# until it says it is ready. Sets emulator to its process id; exits the script
# with a message when it ends or does not get ready. Stopping it is the
# caller's (kill "$emulator").
start_demo_emulator() {
  local bin=$1 out=$2
  shift 2
  "$bin/Steem.exe" "$@" >"$out" &
  emulator=$!
  for _ in $(seq 1 200); do
    grep -q '^ready' "$out" && return 0
    kill -0 "$emulator" 2>/dev/null || { echo "The demo emulator did not start." >&2; exit 1; }
    sleep 0.05
  done
  echo "The demo emulator did not get ready." >&2
  exit 1
}

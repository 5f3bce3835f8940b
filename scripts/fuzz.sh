#!/usr/bin/env bash
# Builds the fuzz targets (the "fuzz" preset: clang, libFuzzer, address and undefined-behaviour
# sanitizers) and runs them on the seeds the build writes, for a bounded time shared between them:
# the data-file target gets half, then the network target an eighth, the skeleton and atlas readers
# an eighth, the bytecode target the rest (its seeds alone take several seconds to run).
#   bash scripts/fuzz.sh [seconds]      (default 60; CI runs it with its own bound)
#   bash scripts/fuzz.sh --build        builds the targets and their seeds only
# Only these targets and their seed corpora are built, not the rest of the preset (the runner, the
# image fuzz target). New inputs go to build/fuzz/fuzz/work/<target> (the seeds in the corpus
# folders stay as built).
# A finding (crash, sanitizer report, leak, time-out) fails the run; its input is kept in
# build/fuzz/findings/ and printed in base64 at the end of the log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${QX_JOBS:-$(nproc)}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target fuzz_gamedata fuzz_corpus fuzz_network fuzz_network_corpus \
  fuzz_skeleton fuzz_skeleton_corpus fuzz_code fuzz_code_corpus
if [ "$seconds" = "--build" ]; then exit 0; fi

fuzz=build/fuzz/fuzz
findings=build/fuzz/findings
rm -rf "$fuzz/work" "$findings"
mkdir -p "$fuzz/work/gamedata" "$fuzz/work/network" "$fuzz/work/skeleton" "$fuzz/work/code" "$findings"
gamedata_seconds=$((seconds / 2 > 0 ? seconds / 2 : 1))
network_seconds=$((seconds / 8 > 0 ? seconds / 8 : 1))
skeleton_seconds=$network_seconds
code_seconds=$((seconds - gamedata_seconds - network_seconds - skeleton_seconds))
code_seconds=$((code_seconds > 0 ? code_seconds : 1))

# run <target> <seconds> <corpus> [<flag>...]: a fixed seed, so a run's findings come again when it is
# run again.
run() {
  local status=0
  "$fuzz/$1" -max_total_time="$2" -seed=1 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/$1-" "${@:4}" "$fuzz/work/${1#fuzz_}" "$3" || status=$?
  if [ "$status" -ne 0 ]; then
    for input in "$findings"/"$1"-*; do
      [ -f "$input" ] || continue
      echo "fuzz finding $(basename "$input") ($(stat -c %s "$input") bytes), base64:"
      base64 -w 76 "$input"
    done
    echo "fuzz: $1 failed (status $status); reproduce with $fuzz/$1 <input>"
    return 1
  fi
}

status=0
run fuzz_gamedata "$gamedata_seconds" "$fuzz/corpus" || status=1
run fuzz_network "$network_seconds" "$fuzz/network-corpus" || status=1
run fuzz_skeleton "$skeleton_seconds" "$fuzz/skeleton-corpus" || status=1
run fuzz_code "$code_seconds" "$fuzz/code-corpus" || status=1
exit $status

#!/usr/bin/env bash
# Builds the data-file fuzz target (the "fuzz" preset: clang, libFuzzer, address and
# undefined-behaviour sanitizers) and runs it on the seeds the build writes, for a bounded time.
#   bash scripts/fuzz.sh [seconds]      (default 60; CI runs it with its own bound)
#   bash scripts/fuzz.sh --build        builds the target and its seeds only
# Only the target and its seed corpus are built, not the rest of the preset (the runner, the image
# fuzz target). New inputs go to build/fuzz/fuzz/work (the seeds in build/fuzz/fuzz/corpus stay as
# built).
# A finding (crash, sanitizer report, leak, time-out) fails the run; its input is kept in
# build/fuzz/findings/ and printed in base64 at the end of the log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${QX_JOBS:-$(nproc)}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target fuzz_gamedata fuzz_corpus
if [ "$seconds" = "--build" ]; then exit 0; fi

fuzz=build/fuzz/fuzz
findings=build/fuzz/findings
rm -rf "$fuzz/work" "$findings"
mkdir -p "$fuzz/work" "$findings"
status=0
"$fuzz/fuzz_gamedata" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$findings/" "$fuzz/work" "$fuzz/corpus" || status=$?
if [ "$status" -ne 0 ]; then
  for input in "$findings"/*; do
    [ -f "$input" ] || continue
    echo "fuzz finding $(basename "$input") ($(stat -c %s "$input") bytes), base64:"
    base64 -w 76 "$input"
  done
  echo "fuzz: the target failed (status $status); reproduce with $fuzz/fuzz_gamedata <input>"
  exit 1
fi

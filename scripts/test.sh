#!/usr/bin/env bash
# Sets up, builds and runs every test.
#   asan: address + undefined-behaviour sanitizers (clang), all tests but the soak;
#   tsan: thread sanitizer, the test programs labelled "threads" and what they link;
#   release: the optimized build players and packagers make, with its tests: the runner with its
#            packed game, its twin, qxpack, every test program (its own code at -O1) and the
#            sprite benchmark, in one build that compiles the runtime once for all of them. The
#            whole suite runs on it, the soak (two minutes of play in the release twin) included;
#            then the benchmark's one short point runs (a few seconds) and reports without failing
#            on its figures (scripts/bench.sh builds the other benchmarks);
#   fuzz: the fuzz targets (clang, libFuzzer) and their seeds, run for 60 seconds.
# After each test run the number of test cases that ran is printed (ctest runs most programs'
# cases in one process each: cmake/TestPrograms.cmake).
# Prints the elapsed time of each stage as it ends and a table of all of them (with the total) at
# the end, also when a stage fails, so every log shows where the time went. Beside each wall time
# stands the stage's CPU time (user + system of every process it waited for), which other load on
# a shared machine disturbs much less than the wall time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

stage_names=()
stage_times=()
stage_cpu=()
started=$(date +%s.%N)
ticks_per_second=$(getconf CLK_TCK)

seconds_since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }

# CPU clock ticks (user + system) of every child the script has waited for, grandchildren
# included: /proc/<pid>/stat fields 16 and 17, counted after the parenthesised command name.
child_ticks() {
  local stat
  read -r stat </proc/$$/stat
  local fields=(${stat##*) })
  echo $((fields[13] + fields[14]))
}
cpu_seconds_since() {
  awk -v a="$1" -v b="$(child_ticks)" -v hz="$ticks_per_second" 'BEGIN { printf "%.1f", (b - a) / hz }'
}

report() {
  local status=$?
  echo
  echo "== stage times (${jobs} jobs): wall and CPU seconds"
  local i
  for i in "${!stage_names[@]}"; do
    printf '  %-18s %8s %9s\n' "${stage_names[$i]}" "${stage_times[$i]}" "${stage_cpu[$i]}"
  done
  printf '  %-18s %8s %9s\n' "total" "$(seconds_since "$started")" "$(cpu_seconds_since 0)"
  if [ "$status" -ne 0 ]; then echo "== failed (status $status)"; fi
}
trap report EXIT

# stage NAME COMMAND...: runs the command and records how long it took (a failed stage too).
stage() {
  local name=$1
  shift
  local t0 c0 status=0
  t0=$(date +%s.%N)
  c0=$(child_ticks)
  "$@" || status=$?
  if [ "$status" -ne 0 ]; then name="$name (failed)"; fi
  stage_names+=("$name")
  stage_times+=("$(seconds_since "$t0")")
  stage_cpu+=("$(cpu_seconds_since "$c0")")
  echo "== ${name}: ${stage_times[-1]} s (CPU ${stage_cpu[-1]} s)"
  return "$status"
}

configure() { cmake --preset "$1" >/dev/null; }

# run_tests PRESET [CTEST ARGUMENTS...]: ctest on a preset's build, then the number of test cases
# that ran: the sum of GoogleTest's closing line of every process, from ctest's log.
run_tests() {
  local preset=$1 status=0
  shift
  ctest --preset "$preset" -j "$jobs" "$@" || status=$?
  local cases
  cases=$(awk '/^\[==========\] [0-9]+ tests? from .* ran\./ { n += $2 } END { print n + 0 }' \
    "build/$preset/Testing/Temporary/LastTest.log")
  echo "== $preset: ${cases} test cases ran"
  return "$status"
}

stage "set-up" bash scripts/setup.sh
stage "format check" bash scripts/format.sh --check

# The soak (test_Game_Soak, two minutes of play) runs in the release lane, in the release twin: its
# purpose is long play without growth or a crash, in the program players run, and the sanitizer
# lanes play the game's scenarios.
for preset in asan tsan; do
  stage "$preset configure" configure "$preset"
  stage "$preset build" cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = asan ]; then
    stage "$preset test" run_tests "$preset" -E '^test_Game_Soak$'
  else
    stage "$preset test" run_tests "$preset"
  fi
done

stage "release configure" configure release
stage "release build" cmake --build --preset release -j "$jobs" --target all bench_SpriteThroughput
stage "release test" run_tests release
stage "sprite bench quick" build/release/bench/bench_SpriteThroughput --quick

# The data-file fuzz target (clang, libFuzzer): built, then run on its seeds for a minute. A
# finding fails CI and prints its input (scripts/fuzz.sh).
stage "fuzz configure" configure fuzz
stage "fuzz build" bash scripts/fuzz.sh --build
stage "fuzz run" bash scripts/fuzz.sh 60

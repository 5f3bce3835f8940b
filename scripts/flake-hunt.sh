#!/usr/bin/env bash
# The flake hunt: runs the test programs of a build again and again while other processes keep
# every core busy, and lists each case that failed at least once, with how often and how it ran.
# A case that fails only by order, load or scheduling shows up here; CI would meet it by chance.
#
#   bash scripts/flake-hunt.sh [-n N] [-a A] [-j JOBS] [-l LOAD] [-t MINUTES] [-b BUILD]
#                              [-o FOLDER] [PROGRAM...]
#
# First pass: every program once unfiltered, as a developer runs it by hand (the binary with no
# arguments, every case in one process). Then N rounds; in each, every program runs
#   - in its default order, as ctest runs it: one process for all cases but those of the suites
#     named *Process, *Twin or *Scenario (cmake/TestPrograms.cmake);
#   - shuffled (--gtest_shuffle) with the same filter, the seed drawn and recorded per run;
#   - and, in the first A rounds only, each case of those suites in a process of its own, as
#     ctest runs them. They start child processes and take seconds to minutes each.
# A program whose in-process cases took over 5 minutes in the first pass (the soak) is slow too:
# it runs in the first A rounds only. Defaults: N 20, A 4, JOBS and LOAD the number of cores.
#
# Load: LOAD busy loops (one per core by default) run from start to end at normal priority; the
# script starts and stops them itself. JOBS runs go at once (ctest's -j in CI is the core count).
# Time: no run starts after MINUTES (default 60) of wall time; runs under way finish, each cut at
# 30 minutes (reported as "timed out"). The rounds run in order, so a cut hunt has run every
# program about equally often; the closing lines say how many runs ran and how many were skipped.
#
# PROGRAM: names of test programs (test_Platform ...) to hunt in; all of BUILD/tests by default.
# BUILD: the build folder (default build/asan; the programs must be built). FOLDER keeps the logs
# of the failed runs and the records (default BUILD/flake-hunt). The table goes to standard output
# and FOLDER/table.txt: program, case, failures over runs for each way of running, and the seeds
# of the shuffled runs it failed in (`PROGRAM --gtest_shuffle --gtest_random_seed=SEED` replays
# one). A case cut short by a crash or the time limit counts as failed; a run that failed after
# all its cases (a leak report) is listed as "<exit status S>". Exit status 1 when any run failed.
# Not part of .ci/run: it is far too slow for that.
set -uo pipefail
cd "$(dirname "$0")/.."

rounds=20 slow_rounds=4 jobs=$(nproc) load=$(nproc) minutes=60 build=build/asan out=""
usage() {
  sed -n '5,6p' "$0" >&2
  exit 2
}
while getopts "n:a:j:l:t:b:o:h" option; do
  case $option in
    n) rounds=$OPTARG ;;
    a) slow_rounds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    l) load=$OPTARG ;;
    t) minutes=$OPTARG ;;
    b) build=$OPTARG ;;
    o) out=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
for number in "$rounds" "$slow_rounds" "$jobs" "$load" "$minutes"; do
  [[ $number =~ ^[0-9]+$ ]] || usage
done
[ "$jobs" -gt 0 ] || usage

build=$(cd "$build" && pwd) || exit 2
out=${out:-$build/flake-hunt}
programs=()
if [ $# -gt 0 ]; then
  for name in "$@"; do programs+=("$build/tests/$(basename "$name")"); done
else
  for program in "$build"/tests/test_*; do
    [ -f "$program" ] && [ -x "$program" ] && programs+=("$program")
  done
fi
for program in "${programs[@]}"; do
  [ -x "$program" ] || { echo "no test program $program" >&2; exit 2; }
done
[ ${#programs[@]} -gt 0 ] || { echo "no test programs in $build/tests" >&2; exit 2; }

rm -rf "$out"
mkdir -p "$out/logs"
: >"$out/runs.tsv"
: >"$out/failures.tsv"
started=$(date +%s)
export FLAKE_OUT=$out FLAKE_DEADLINE=$((started + minutes * 60)) FLAKE_TESTS=$build/tests
# The sanitizer settings ctest gives the programs (CMakePresets.json), unless the caller set them.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

load_pids=()
stop_load() {
  [ ${#load_pids[@]} -gt 0 ] && kill "${load_pids[@]}" 2>/dev/null
  load_pids=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < load; ++i)); do
  (while :; do :; done) &
  load_pids+=($!)
done

# The suites ctest runs one process per case.
alone='*Process.*:*Twin.*:*Scenario.*'
is_alone() { [[ $1 =~ (Process|Twin|Scenario)\. ]]; }

# run_job "KIND PROGRAM ROUND SEED FILTER": one run, recorded in runs.tsv ("ran" or "skipped")
# and, for each case that failed, in failures.tsv. A passing run's log is dropped, except the
# first pass's, whose case times plan the rounds.
run_job() {
  local kind program round seed filter
  read -r kind program round seed filter <<<"$1"
  local name=${program##*/}
  if [ "$(date +%s)" -ge "$FLAKE_DEADLINE" ]; then
    printf 'skipped\t%s\t%s\t%s\n' "$kind" "$name" "$filter" >>"$FLAKE_OUT/runs.tsv"
    return 0
  fi
  local log
  log=$(mktemp "$FLAKE_OUT/logs/$name.$kind.r$round.XXXXXX")
  local args=()
  [ "$filter" != "-" ] && args+=("--gtest_filter=$filter")
  [ "$kind" = shuffled ] && args+=(--gtest_shuffle "--gtest_random_seed=$seed")
  local status=0
  # (The shell's own line about a crashed child goes nowhere: the log and the table tell it.)
  { (cd "$FLAKE_TESTS" && exec timeout -k 30 1800 "$program" "${args[@]}") >"$log" 2>&1; } 2>/dev/null || status=$?
  printf 'ran\t%s\t%s\t%s\n' "$kind" "$name" "$filter" >>"$FLAKE_OUT/runs.tsv"
  awk -v status="$status" -v kind="$kind" -v program="$name" -v seed="$seed" -v logfile="${log##*/}" '
    function record(test) { sub(/,$/, "", test); printf "%s\t%s\t%s\t%s\t%s\n", kind, program, test, seed, logfile; any = 1 }
    /^\[ RUN      \] / { running = $4 }
    /^\[       OK \] / { running = "" }
    /^\[  FAILED  \] .*\([0-9]+ ms\)$/ { record($4); running = "" }
    END {
      if (status == 0) exit
      if (running != "") record(running (status == 124 || status == 137 ? " (timed out)" : " (cut short)"))
      if (!any) record("<exit status " status ">")
    }' "$log" >>"$FLAKE_OUT/failures.tsv"
  [ "$status" -eq 0 ] && [ "$kind" != unfiltered ] && rm -f "$log"
  return 0
}
export -f run_job
run_jobs() { xargs -d '\n' -r -P "$jobs" -n 1 bash -c 'run_job "$1"' _; }

echo "== flake hunt: ${#programs[@]} programs, N $rounds (slow pieces $slow_rounds), $jobs at once," \
  "$load busy loops, no run starts after $minutes min; records in $out"

# First pass: each program unfiltered.
for program in "${programs[@]}"; do echo "unfiltered $program 0 0 -"; done | run_jobs
echo "== first pass done after $(($(date +%s) - started)) s"

# The rounds. A program is slow when its in-process cases took over 5 minutes in the first pass.
# Plan lines: round, 0 for a process of its own (started first within a round, so that none is
# left running alone at the end) or 1, then the run.
plan=$out/plan.txt
for program in "${programs[@]}"; do
  name=${program##*/}
  in_process_ms=$(awk '
    /^\[ *(OK|FAILED) *\] .*\([0-9]+ ms\)$/ && $4 !~ /(Process|Twin|Scenario)\./ { t = $(NF - 1); sub(/^\(/, "", t); ms += t }
    END { print ms + 0 }' "$out/logs/$name.unfiltered."* 2>/dev/null)
  program_rounds=$rounds
  [ "$in_process_ms" -gt 300000 ] && [ "$slow_rounds" -lt "$rounds" ] && program_rounds=$slow_rounds
  has_in_process=0
  while read -r test; do
    [ -n "$test" ] || continue
    if is_alone "$test"; then
      for ((r = 1; r <= slow_rounds && r <= rounds; ++r)); do echo "$r 0 alone $program $r 0 $test"; done
    else
      has_in_process=1
    fi
  done < <("$program" --gtest_list_tests 2>/dev/null | awk '/^[^ ]/ { suite = $1; next } /^  / { print suite $1 }')
  [ "$has_in_process" -eq 1 ] || continue
  for ((r = 1; r <= program_rounds; ++r)); do
    echo "$r 1 ordered $program $r 0 -$alone"
    echo "$r 1 shuffled $program $r $(((RANDOM << 15 | RANDOM) % 99999 + 1)) -$alone"
  done
done | sort -s -n -k1,1 -k2,2 | cut -d' ' -f3- >"$plan"
# The first pass's logs stay only where the run failed.
for log in "$out/logs/"*.unfiltered.*; do
  grep -q "${log##*/}" "$out/failures.tsv" || rm -f "$log"
done
echo "== $(wc -l <"$plan") runs planned"
run_jobs <"$plan"
stop_load

wall=$(($(date +%s) - started))
ran=$(grep -c '^ran' "$out/runs.tsv")
skipped=$(grep -c '^skipped' "$out/runs.tsv")
{
  echo "== flake hunt: $ran runs in $wall s ($skipped skipped at the time limit); N $rounds, slow $slow_rounds"
  if ! grep -q . "$out/failures.tsv"; then
    echo "no case failed"
  else
    awk -F'\t' '
      FNR == NR { if ($1 == "ran") { runs[$2 FS $3]++; if ($2 == "alone") runs[$2 FS $3 FS $4]++ } next }
      {
        key = $2 FS $3
        if (!(key in seen)) { seen[key] = 1; order[++n] = key }
        fails[key FS $1]++
        if ($1 == "shuffled") seeds[key] = seeds[key] " " $4
      }
      function cell(key, program, test, kind,   total) {
        sub(/ \(.*\)$/, "", test) # "(cut short)", "(timed out)"
        total = kind == "alone" ? runs[kind FS program FS test] : runs[kind FS program]
        return total ? (fails[key FS kind] + 0) "/" total : "-"
      }
      END {
        printf "%-28s %-60s %9s %9s %9s %10s  %s\n", "program", "case", "ordered", "shuffled", "alone", "unfiltered", "seeds"
        for (i = 1; i <= n; ++i) {
          split(order[i], part, FS)
          printf "%-28s %-60s %9s %9s %9s %10s %s\n", part[1], part[2], cell(order[i], part[1], part[2], "ordered"),
            cell(order[i], part[1], part[2], "shuffled"), cell(order[i], part[1], part[2], "alone"),
            cell(order[i], part[1], part[2], "unfiltered"), seeds[order[i]]
        }
      }' "$out/runs.tsv" "$out/failures.tsv"
    echo "logs of the failed runs: $out/logs"
  fi
} | tee "$out/table.txt"
! grep -q . "$out/failures.tsv"

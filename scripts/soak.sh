#!/usr/bin/env bash
# The soak: the whole game played at random from its title for a number of minutes of play
# (3,600 steps a minute, back to back under the twin's fixed clock; 60 minutes by default):
#   bash scripts/soak.sh [minutes] [--seed n] [--asan DIR] [--release DIR]
# The input is the seeded random play of tests/Game/Soak/SoakInput.h, written as a "-playback"
# file by soak_input. A run the game ends early (Exit, a closed window) is followed by the next
# seed, with the save area kept and the steps counted across runs. The soak plays twice, at the
# same time: on the sanitizer build (asan preset) for reports, and on the release build for the
# figures (resident memory, instances, step time). The sanitizer build plays three to four times
# slower, so its steps are shared among lanes that play at the same time (half the cores, at most
# 4; lane k's first seed is the first seed + 1000 k), each with its own save area; the release
# part is one lane, so its memory is one game's hour. It prints, for each part, the steps, runs,
# seeds, resident memory (first, last, largest), the largest instance count and the step time
# (median, 99th percentile; a step with its drawing), and fails (status 1) on a status other
# than 0, a sanitizer or error report, or a passed bound (tests/Game/Soak/SoakBounds.h: the
# instances on both builds, the growth of resident memory after the first tenth on the release
# build, judged on the level it holds for 60 steps). The first seed is printed; --seed n replays
# a run. Each lane's files are kept in build/soak/<preset>/lane<k>/, the part's joined figures in
# build/soak/<preset>/. By default it sets up and builds both presets in build/asan and
# build/release; "--asan DIR" or "--release DIR" plays on a build already made in DIR instead (its
# bin/ holds runner_twin and assets/game.ios, an asan build's also soak_input), which it neither
# configures nor builds.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."

usage() {
  echo "usage: soak.sh [minutes] [--seed n] [--asan DIR] [--release DIR]" >&2
  exit 2
}
minutes=60
seed=$(( ($(date +%s) % 100000) * 10 ))
declare -A build_dir=([asan]=build/asan [release]=build/release)
declare -A given=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) [ $# -ge 2 ] || usage; seed=$2; shift 2 ;;
    --asan | --release)
      [ $# -ge 2 ] || usage
      preset=${1#--}
      case "$2" in /*) build_dir[$preset]=$2 ;; *) build_dir[$preset]=$caller/$2 ;; esac
      given[$preset]=1
      shift 2 ;;
    *[!0-9]* | '') usage ;;
    *) minutes=$1; shift ;;
  esac
done
steps=$((minutes * 3600))
bounds=tests/Game/Soak/SoakBounds.h
instance_bound=$(( $(awk '/kSoakGeneratedInstances =/ { print $NF+0 }' $bounds) + \
  $(awk '/kSoakInstanceMargin =/ { print $NF+0 }' $bounds) ))
rss_percent=$(awk '/kSoakRssGrowthPercent =/ { print $NF+0 }' $bounds)

declare -A targets=([asan]="runner_twin soak_input game_data" [release]="runner_twin game_data")
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
for preset in asan release; do
  if [ -n "${given[$preset]:-}" ]; then
    for file in bin/runner_twin bin/assets/game.ios $([ $preset = asan ] && echo bin/soak_input); do
      [ -e "${build_dir[$preset]}/$file" ] || { echo "soak: no $file in ${build_dir[$preset]}" >&2; exit 2; }
    done
    continue
  fi
  [ -n "${setup_done:-}" ] || bash scripts/setup.sh >/dev/null
  setup_done=1
  cmake --preset $preset >/dev/null
  # shellcheck disable=SC2086 # the targets are words
  cmake --build --preset $preset -j "$jobs" --target ${targets[$preset]} >/dev/null
done
asan_lanes=$(($(nproc) / 2))
asan_lanes=$((asan_lanes < 1 ? 1 : asan_lanes > 4 ? 4 : asan_lanes))
echo "soak: $minutes minutes ($steps steps), first seed $seed, sanitizer lanes $asan_lanes"
echo "soak: builds ${build_dir[asan]} and ${build_dir[release]}"

# play PRESET STATS_EVERY DIR FIRST_SEED STEPS: one lane; runs seeds from FIRST_SEED until STEPS
# steps have run; appends the stats lines as they come, each with its step counted across runs
# ("<step> <active> <deactivated> <kB> <µs>"), to DIR/stats.txt, the seeds to seeds.txt and the
# faults to faults.txt; each run's standard error stays in run<n>.err.
play() {
  local preset=$1 every=$2 dir=$3 next=$4 steps=$5
  mkdir -p "$dir/data"
  : >"$dir/stats.txt"
  : >"$dir/seeds.txt"
  : >"$dir/faults.txt"
  local played=0 run=0
  while [ "$played" -lt "$steps" ]; do
    local frames=$((steps - played))
    "${build_dir[asan]}/bin/soak_input" "$next" "$frames" "$dir/input.rec"
    printf 'stats %d\nend %d\n' "$every" "$frames" >"$dir/control.txt"
    echo "$next" >>"$dir/seeds.txt"
    {
      local status=0
      QX_TWIN=game QX_TWIN_CONTROL="$dir/control.txt" XDG_DATA_HOME="$dir/data" \
        SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        "${build_dir[$preset]}/bin/runner_twin" -runTest -game "${build_dir[$preset]}/bin/assets/game.ios" \
        -playback "$dir/input.rec" 2>"$dir/run$run.err" || status=$?
      echo "$status" >"$dir/status"
    } |
      awk -v base="$played" -v stats="$dir/stats.txt" -v faults="$dir/faults.txt" -v seed="$next" '
        $1 == "twin:" && $2 == "stats" { $3 += base; print $3, $4, $5, $6, $7 >>stats; fflush(stats) }
        $1 == "twin:" && $2 == "error" { print "seed " seed ": " $0 >>faults; fflush(faults) }'
    local status
    status=$(cat "$dir/status")
    rm -f "$dir/input.rec"
    if [ "$status" -ne 0 ]; then echo "seed $next: status $status" >>"$dir/faults.txt"; fi
    grep -hE 'ERROR: (Address|Leak)Sanitizer|runtime error:|ERROR in action' "$dir/run$run.err" |
      sed "s/^/seed $next: /" >>"$dir/faults.txt" || true
    # The last stats line is the run's last frame: the end line's, or where the game ended itself.
    local reached
    reached=$(tail -n 1 "$dir/stats.txt" | cut -d' ' -f1)
    played=$((reached > played ? reached : played + 1))
    run=$((run + 1))
    next=$((next + 1))
  done
}

# part PRESET STATS_EVERY LANES: the part's steps shared among LANES lanes playing at once.
part() {
  local preset=$1 every=$2 lanes=$3 k
  # Absolute: a relative XDG_DATA_HOME is ignored, and the game would save into the user's own area.
  local dir=$PWD/build/soak/$preset
  rm -rf "$dir"
  for ((k = 0; k < lanes; k++)); do
    play "$preset" "$every" "$dir/lane$k" $((seed + 1000 * k)) \
      $((steps / lanes + (k == lanes - 1 ? steps % lanes : 0))) &
  done
  wait
}

# join_lanes PRESET LANES: the lanes' files joined into the part's, a lane's steps counted on from the
# steps the lanes before it played.
join_lanes() {
  local dir=build/soak/$1 lanes=$2 k base=0 reached
  : >"$dir/stats.txt"
  : >"$dir/seeds.txt"
  : >"$dir/faults.txt"
  for ((k = 0; k < lanes; k++)); do
    [ -d "$dir/lane$k" ] || continue
    awk -v base="$base" '{ $1 += base; print }' "$dir/lane$k/stats.txt" >>"$dir/stats.txt"
    cat "$dir/lane$k/seeds.txt" >>"$dir/seeds.txt"
    cat "$dir/lane$k/faults.txt" >>"$dir/faults.txt"
    reached=$(tail -n 1 "$dir/stats.txt" | cut -d' ' -f1)
    base=${reached:-$base}
  done
}

# report PRESET CHECK_RSS: the part's figures; false when a fault or a passed bound was found.
report() {
  local preset=$1 check_rss=$2
  local dir=build/soak/$preset
  echo "== $preset"
  echo "steps  $(tail -n 1 "$dir/stats.txt" | cut -d' ' -f1)"
  echo "runs   $(wc -l <"$dir/seeds.txt")"
  echo "seeds  $(tr '\n' ' ' <"$dir/seeds.txt")"
  awk -v steps="$steps" -v bound="$instance_bound" -v percent="$rss_percent" -v check="$check_rss" '
    BEGIN { head = 0; tail = 0 } # numbers, so kept[head] is element 0
    { n++; if (n == 1) first = $4; last = $4; if ($4 > largest) largest = $4
      if ($2 + $3 > most) { most = $2 + $3; mostAt = $1 }
      if ($2 + $3 > bound) over++
      # The base of the growth: the first tenth of the run, at least the first 1,200 steps (the
      # world loads in the first 500).
      if (!base && $1 >= (steps / 10 > 1200 ? steps / 10 : 1200)) { base = $4; baseAt = $1 }
      if (!base) next
      if ($4 > grown) { grown = $4; grownAt = $1 }
      # What is judged is the level resident memory holds: the least of each 60 steps (a second
      # of play). A save or a load holds its working set for a step or two; memory kept stays.
      while (tail > head && kept[tail - 1] >= $4 + 0) tail--
      keptAt[tail] = $1 + 0; kept[tail++] = $4 + 0
      while (keptAt[head] <= $1 - 60) head++
      if ($1 - 59 >= baseAt && kept[head] > held) { held = kept[head]; heldAt = $1 - 59 } }
    END {
      printf "rss    first %d kB, last %d kB, largest %d kB\n", first, last, largest
      printf "instances  largest %d (step %d), bound %d\n", most, mostAt, bound
      if (base) {
        printf "rss growth  %.1f %% after step %d (%d kB) to %d kB held 60 steps from step %d, bound %d %%\n",
          (held - base) * 100 / base, baseAt, base, held, heldAt, percent
        printf "rss peak  %.1f %% above step %d: %d kB at step %d (a single line; not judged)\n",
          (grown - base) * 100 / base, baseAt, grown, grownAt }
      if (over) { printf "FAULT: instances above the bound at %d stats lines\n", over; bad = 1 }
      if (check == "yes" && base && (held - base) * 100 > percent * base) {
        print "FAULT: resident memory grew past the bound"; bad = 1 }
      exit bad }' "$dir/stats.txt" || return 1
  sort -n -k5 "$dir/stats.txt" | awk '{ t[NR] = $5 } END {
    if (!NR) exit
    p99 = int(NR * 0.99 + 0.5); if (p99 < 1) p99 = 1
    printf "step   median %.2f ms, 99th percentile %.2f ms (%d steps timed)\n",
      t[int((NR + 1) / 2)] / 1000, t[p99] / 1000, NR }'
  if [ -s "$dir/faults.txt" ]; then
    echo "FAULT: $(wc -l <"$dir/faults.txt") reports:"
    head -n 20 "$dir/faults.txt"
    return 1
  fi
}

# Ctrl-C (or SIGTERM) stops both parts (their twins close their games as a closed window does) and
# reports what ran so far.
descendants() {
  local child
  for child in $(pgrep -P "$1" || true); do
    echo "$child"
    descendants "$child"
  done
}
stop() {
  interrupted=1
  local pid tree
  for pid in $release_pid $asan_pid; do
    tree="$pid $(descendants "$pid")"
    kill $tree 2>/dev/null || true
  done
}
interrupted=0
release_pid=
asan_pid=
trap stop INT TERM

# The release part times every step; the sanitizer part samples every 61st (a prime, so the
# samples fall on every phase of the game's periodic work).
part release 1 1 &
release_pid=$!
part asan 61 "$asan_lanes" &
asan_pid=$!
failed=0
wait "$release_pid" || failed=1
wait "$asan_pid" || failed=1
# A stopped part's last run may still be closing its game.
wait || true
join_lanes release 1
join_lanes asan "$asan_lanes"
report release yes || failed=1
report asan no || failed=1
if [ "$interrupted" -ne 0 ]; then
  echo "soak: stopped before the end (first seed $seed)"
  exit 1
fi
if [ "$failed" -ne 0 ]; then
  echo "soak: failed (first seed $seed)"
  exit 1
fi
echo "soak: passed"

#!/usr/bin/env bash
# Builds the benchmark programs of the release preset and runs every one (or builds and runs those
# named as arguments, e.g. scripts/bench.sh Heap). bench_Idle measures only on a display (e.g.
# `Xvfb :99 &` and DISPLAY=:99); without one it says so and measures nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
if [ $# -eq 0 ]; then
  cmake --build --preset release -j "$(nproc)" --target benchmarks
  set -- $(ls build/release/bench | sed 's/^bench_//')
else
  cmake --build --preset release -j "$(nproc)" --target $(printf 'bench_%s ' "$@")
fi
for name in "$@"; do
  echo "== bench_$name"
  build/release/bench/bench_"$name"
done

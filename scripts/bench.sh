#!/usr/bin/env bash
# Builds the release preset and runs every benchmark program (or those named as arguments,
# e.g. scripts/bench.sh Heap). bench_Idle measures only on a display (e.g. `Xvfb :99 &` and
# DISPLAY=:99); without one it says so and measures nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [ $# -eq 0 ]; then
  set -- $(ls build/release/bench | sed 's/^bench_//')
fi
for name in "$@"; do
  echo "== bench_$name"
  build/release/bench/bench_"$name"
done

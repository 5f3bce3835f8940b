#!/usr/bin/env bash
# Sets up, builds the runner and its packed game (the release preset; only what the runner needs,
# not the tests or the benchmarks) and starts it. Extra arguments go to the runner.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target runner
exec build/release/bin/runner "$@"

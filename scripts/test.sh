#!/usr/bin/env bash
# Sets up, builds and runs every test.
#   asan: address + undefined-behaviour sanitizers, all tests;
#   tsan: thread sanitizer, the tests labelled "threads";
#   release: the build scripts/run.sh starts, with the benchmarks (built, not run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"

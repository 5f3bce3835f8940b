#!/usr/bin/env bash
# Sets up, builds the sanitizer presets and runs every test.
#   asan: address + undefined-behaviour sanitizers, all tests (benchmarks are built, not run);
#   tsan: thread sanitizer, the tests labelled "threads".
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

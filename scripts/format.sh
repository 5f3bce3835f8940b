#!/usr/bin/env bash
# Lays out every tracked C and C++ source as .clang-format says.
#   bash scripts/format.sh          rewrites the files in place;
#   bash scripts/format.sh --check  changes nothing and fails naming each file and line that
#                                   differs (the continuous-integration check, run before the
#                                   builds: it takes seconds).
# Needs clang-format (the Debian package of that name; version 14 here), which layouts depend on:
# every machine that formats or checks uses the same one.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=(-i)
if [ "${1:-}" = "--check" ]; then
  mode=(--dry-run -Werror)
elif [ $# -gt 0 ]; then
  echo "usage: bash scripts/format.sh [--check]" >&2
  exit 2
fi

if ! command -v clang-format >/dev/null; then
  echo "format: clang-format is not installed (Debian package clang-format)" >&2
  exit 1
fi

# Files in groups of 64, one clang-format per core.
git ls-files -z -- '*.h' '*.hpp' '*.c' '*.cc' '*.cpp' '*.inl' |
  xargs -0 -r -n 64 -P "$(nproc)" clang-format "${mode[@]}"

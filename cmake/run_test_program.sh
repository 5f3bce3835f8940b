#!/usr/bin/env bash
# Runs one test program for ctest with its arguments and keeps the log short: a passing run prints
# only GoogleTest's closing summary; a failing run prints each failed case with everything it
# wrote (its assertions, the runtime's lines), a case cut short by a crash with what it wrote up to
# the crash, then the summary naming every failed case and whatever followed it (a leak report).
# A program that fails before its first case prints all it wrote. The exit status is the program's.
#   bash cmake/run_test_program.sh <program> [arguments...]
set -u
log=$(mktemp "${TMPDIR:-/tmp}/qx-test-log.XXXXXX")
trap 'rm -f "$log"' EXIT
"$@" >"$log" 2>&1
status=$?
if [ "$status" -eq 0 ]; then
  grep -E '^\[==========\] [0-9]+ tests? from .* ran\.|^\[  PASSED  \]' "$log"
  exit 0
fi
if ! grep -q '^\[==========\] Running' "$log"; then
  cat "$log"
  exit "$status"
fi
awk '
  /^\[ RUN      \] / { open = 1; section = $0 "\n"; next }
  open {
    section = section $0 "\n"
    if ($0 ~ /^\[       OK \] / || $0 ~ /^\[  SKIPPED \] /) { open = 0; section = "" }
    else if ($0 ~ /^\[  FAILED  \] /) { printf "%s", section; open = 0; section = "" }
    next
  }
  /^\[==========\] [0-9]+ tests? from .* ran\./ { closing = 1 }
  closing { print }
  END { if (open) printf "%s", section }
' "$log"
echo "$(basename "$1"): exit status $status"
exit "$status"

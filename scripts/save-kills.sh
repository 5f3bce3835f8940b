#!/usr/bin/env bash
# The kill-during-save loop: a chain of twin runs on one save slot, each killed at one stage of one
# of the slot's four writes in turn (tests/Game/Saving/SaveKillsTest.cpp); it checks every slot
# after every kill and prints the counts. Too slow for CI (about a run of the twin per kill):
#   bash scripts/save-kills.sh [kills]        (60 by default; QX_PRESET picks the build, asan)
set -euo pipefail
cd "$(dirname "$0")/.."
kills="${1:-60}"
preset="${QX_PRESET:-asan}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j4 --target test_Game_Saving runner_twin
QX_SAVE_KILLS="$kills" "build/$preset/tests/test_Game_Saving" --gtest_filter='SaveKills.*'

#!/usr/bin/env bash
# Writes the README's pictures into docs/screenshots/: the game played from its title in the
# runner's twin (tests/Game/Soak/ScreenshotsTest.cpp), each picture at half the window's size.
# CI does not run or compare them; the game's areas have reference images of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(( $(nproc) < 4 ? $(nproc) : 4 ))" --target test_Game_Soak runner_twin game_data >/dev/null
mkdir -p docs/screenshots
QX_SCREENSHOTS="$PWD/docs/screenshots" build/asan/tests/test_Game_Soak --gtest_filter='Screenshots.*'
ls -l docs/screenshots

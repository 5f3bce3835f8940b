#!/usr/bin/env bash
# Regenerates what is committed from GameData/manifest.json: the game's code tables
# (Game/Generated) and the contact sheet of its pictures (docs/game-art.png). Run it after a change
# to the manifest or after adding the source file of a pending row (Game/Scripts, Game/Objects).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${QX_PRESET:-release}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j4 --target qxgame
qxgame="build/$preset/bin/qxgame"
"$qxgame" tables GameData/manifest.json Game
"$qxgame" sheet GameData/manifest.json docs/game-art.png
echo "game-tables: Game/Generated and docs/game-art.png are current"

#!/usr/bin/env bash
# Regenerates what is committed from GameData/manifest.json: the game's code tables
# (Game/Generated), the contact sheet of its pictures (docs/game-art.png) and its sprite table
# (docs/game-sprites.md); and the README's recipe table from the game's recipe files. Run it after
# a change to the manifest, to the pictures' code or to a recipe, or after adding the source file
# of a pending row (Game/Scripts, Game/Objects).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${QX_PRESET:-release}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j4 --target qxgame
qxgame="build/$preset/bin/qxgame"
"$qxgame" tables GameData/manifest.json Game
"$qxgame" sheet GameData/manifest.json docs
"$qxgame" recipes GameData/manifest.json Game README.md
echo "game-tables: Game/Generated, docs/game-art.png, docs/game-sprites.md and README.md's recipes are current"

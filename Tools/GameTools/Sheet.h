#pragma once
// The contact sheet of the game's pictures (docs/game-art.png): every sprite's frames with its
// index, every tileset, and a picture of the world map.
#include <string>

#include "Tools/GameTools/Layout.h"
#include "Tools/GameTools/Manifest.h"

bool Sheet_Write(const Manifest& manifest, const GameLayout& layout, const std::string& path,
                 std::string& error);

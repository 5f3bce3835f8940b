#pragma once
// What docs/ shows of the game's pictures: the contact sheet (game-art.png: every sprite's
// frames by index, the tilesets and a picture of the world map) and the sprite table
// (game-sprites.md: index, size, origin, frames, speed, mask and recipe of every sprite).
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/GameTools/Layout.h"
#include "Tools/GameTools/Manifest.h"

// The contact sheet as PNG bytes. False with `error` set when a picture cannot be drawn.
bool Sheet_Picture(const Manifest& manifest, const GameLayout& layout, std::vector<uint8_t>& png,
                   std::string& error);
// The sprite table, a Markdown document.
std::string Sheet_SpriteTable(const Manifest& manifest, const GameLayout& layout);
// Writes <folder>/game-art.png and <folder>/game-sprites.md, each only when it changed.
bool Sheet_Write(const Manifest& manifest, const GameLayout& layout, const std::string& folder,
                 std::string& error);

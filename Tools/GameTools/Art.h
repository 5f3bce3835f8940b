#pragma once
// The game's pictures, drawn by code from each sprite's and tileset's recipe in the manifest.
// Every painter is deterministic: the same recipe always gives the same pixels.
#include <string>
#include <vector>

#include "Tools/GameTools/Manifest.h"
#include "Tools/Packer/Png.h"

// The frames of a sprite (its size, its frame count). False with `error` set ("sprites[i].art:
// ...") when the recipe names no painter or gives a key the painter does not take.
bool Art_DrawSprite(const Manifest& manifest, const ManifestSprite& sprite, std::vector<PackImage>& frames,
                    std::string& error);
// A tileset's sheet: its tiles in one row of 16 x 16 cells, tile 0 (empty) first.
bool Art_DrawTileset(const ManifestTileset& tileset, PackImage& sheet, std::string& error);

#pragma once
// The packer's input for the game's data file: a description (game.json, the packer's format,
// Tools/Packer/README.md) with the sprite frames and tileset sheets as PNG files and the sounds as
// WAVE files beside it. The build encodes each sound's WAVE to the Ogg file the description names
// (oggenc with a fixed serial number) and packs the description with qxpack.
#include <string>

#include "Tools/GameTools/Layout.h"
#include "Tools/GameTools/Manifest.h"

struct PackOptionsGame
{
    // The lean variant for tests and the fuzz seed: the world room's tile maps hold one empty
    // cell (1 × 1; a test that needs cells sizes the map with tilemap_set_width and _height and
    // sets them with tilemap_set), which keeps the file under a megabyte and quick to load.
    bool lean = false;
};

// Writes <folder>/game.json, <folder>/art/*.png and <folder>/sound/*.wav (folders made when
// missing; files rewritten only when their bytes change). False with `error` set on the first
// fault.
bool Pack_WriteGameInput(const Manifest& manifest, const GameLayout& layout, const std::string& folder,
                         const PackOptionsGame& options, std::string& error);

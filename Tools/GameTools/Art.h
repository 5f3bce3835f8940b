#pragma once
// The game's pictures, drawn by code from each sprite's and tileset's recipe in the manifest.
// Every painter is deterministic: the same recipe always gives the same pixels.
#include <string>
#include <vector>

#include "Tools/GameTools/Canvas.h"
#include "Tools/GameTools/Manifest.h"
#include "Tools/Packer/Png.h"

// The faces the pictures' words are set in.
struct ArtFaces
{
    TextFace small;   // regular 6 pt: notes, the slot's lines
    TextFace label;   // regular 7 pt: hints, key boxes
    TextFace button;  // bold 8 pt: buttons, keys
    TextFace heading; // bold 10 pt: the warning box
    TextFace title;   // bold 30 pt: the title
};
// Loads the faces of the manifest's art fonts. False with `error` set when one cannot be read.
bool Art_LoadFaces(const Manifest& manifest, ArtFaces& faces, std::string& error);

// The frames of a sprite (its size, its frame count). False with `error` set ("<sprite>: ...")
// when the recipe names no painter or gives a key its painter does not read.
bool Art_DrawSprite(const ArtFaces& faces, const ManifestSprite& sprite, std::vector<PackImage>& frames,
                    std::string& error);
// A tileset's sheet: its tiles in one row of 16 × 16 cells, tile 0 (empty) first.
bool Art_DrawTileset(const ManifestTileset& tileset, PackImage& sheet, std::string& error);
// The splash image the runner shows before the game starts (640 × 360).
PackImage Art_Splash();

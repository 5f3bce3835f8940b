#pragma once
// The painters behind Art.h: one function per recipe kind, each drawing one frame of a sprite
// onto a transparent canvas of the sprite's size. Art.cpp holds the table of kinds with the
// recipe keys each painter reads.
#include <cstdint>
#include <string>

#include "Tools/GameTools/Art.h"
#include "Tools/GameTools/Canvas.h"

struct ArtJob
{
    const ManifestSprite& sprite;
    const ArtFaces& faces;

    const ArtRecipe& Recipe() const { return sprite.art; }
    // Frames per facing strip (right, up, left, down).
    int32_t StripLength() const { return sprite.frames >= 4 ? sprite.frames / 4 : 1; }
};

using ArtPainter = void (*)(const ArtJob& job, int32_t frame, Canvas& canvas);

// The shared palette.
namespace palette
{
constexpr double kPi = 3.14159265358979323846;
constexpr Rgba kInk = Hex(0x1C1410);  // outlines
constexpr Rgba kWood = Hex(0x8A5A2B); // logs, handles, planks
constexpr Rgba kWoodDark = Hex(0x5C3A1A);
constexpr Rgba kWoodLight = Hex(0xB07A40);
constexpr Rgba kStone = Hex(0x8C8C8C);
constexpr Rgba kStoneDark = Hex(0x5E5E66);
constexpr Rgba kBlade = Hex(0xB8C0C8); // metal
constexpr Rgba kLeaf = Hex(0x3E8A3A);
constexpr Rgba kLeafDark = Hex(0x2A5F2A);
constexpr Rgba kLeafLight = Hex(0x6DB84F);
constexpr Rgba kWater = Hex(0x3A78C8);
constexpr Rgba kWaterLight = Hex(0x6FA8E8);
constexpr Rgba kSand = Hex(0xE2C98A);
constexpr Rgba kSoil = Hex(0x6B4A2E);
constexpr Rgba kFree = Hex(0x40D060);    // a placement preview on a free spot
constexpr Rgba kBlocked = Hex(0xE04040); // ... on a blocked one
constexpr Rgba kPanel = Hex(0x2B2118);   // buttons and boxes
constexpr Rgba kPanelLight = Hex(0x4A3826);
constexpr Rgba kPaper = Hex(0xEDE0C0);
constexpr Rgba kTextLight = Hex(0xF4EBD0);
} // namespace palette

// The colour of a berry colour code (1 purple, 2 pink, 3 red, 4 green, 5 blue).
Rgba Art_BerryColour(int32_t code);
// Draws the world picture of an item (its name as the item list gives it, or "Notebook" or
// "Recipe") into the 16 × 16 cell whose top-left is (x, y), each pixel `scale` × `scale`.
void Art_DrawItem(Canvas& canvas, const std::string& item, int32_t x, int32_t y, int32_t scale = 1);
// A canoe's hull centred on (cx, cy), seen from above at a slant; `wear` marks of use, split
// when broken.
void Art_DrawCanoeHull(Canvas& canvas, double cx, double cy, double length, double beam, int32_t wear,
                       bool broken);
// The item names by ItemId (1-40), as the sheets' frames show them.
const std::string& Art_ItemName(int32_t id);

// Figures: the player (with the canoe), the attack masks, wolves, deer, birds.
void Paint_Player(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_SwingMask(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Wolf(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Deer(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Bird(const ArtJob& job, int32_t frame, Canvas& canvas);

// The world: plants, water, buildings and what the player places.
void Paint_Tree(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Bush(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_BerryBush(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Sapling(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_BerrySapling(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Pond(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_House(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Floor(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Campfire(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Fence(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_MaskOnly(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Trunk(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Canoe(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Dig(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Snare(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Shadow(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_ShadowSizes(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Grass(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Arrow(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Preview(const ArtJob& job, int32_t frame, Canvas& canvas);
// A tileset's tile `tile` (1 up) of the ground `of` ("water", "sand", "border", "coll").
void Paint_Tile(const std::string& of, int32_t tile, Canvas& canvas);

// Items: world pictures, hint icons, the inventory sheets and the slot.
void Paint_Item(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Icon(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_ItemSheet(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_SlotBackdrop(const ArtJob& job, int32_t frame, Canvas& canvas);

// Screens: buttons, hints, key boxes, the warning box, pages, the loading picture, the title,
// cursors.
void Paint_Button(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Hint(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_KeyBox(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Warning(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Page(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Loading(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Title(const ArtJob& job, int32_t frame, Canvas& canvas);
void Paint_Cursor(const ArtJob& job, int32_t frame, Canvas& canvas);

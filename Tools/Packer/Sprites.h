#pragma once
// Sprites, their texture page entries and the texture pages.
//
// Frames go untrimmed onto texture pages by shelf packing (rows left to right, a new row below
// when the page is 2048 pixels wide, a new page when it is 2048 pixels high); each page is a
// PNG blob. Chunks, in this order: "TPAG" (a count, the entry offsets, then the 22-byte entries
// on 4-byte boundaries), "TXTR" (a count, the record offsets, the records {flags 0, [mip
// levels 0 in the newer runtime layout], blob offset}, then the blobs) and "SPRT" (a count, the
// record offsets, 0 for an empty slot, then the records; layout in Files/Sprite/Sprite_Class.cpp).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Png.h"

// An inclusive pixel rectangle.
struct PackRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PackRect&) const = default;
};

struct PackSprite
{
    std::string name;
    std::vector<PackImage> frames; // equal sizes, 1 to 2048 pixels on a side
    int32_t xOrigin = 0, yOrigin = 0;
    int32_t bboxMode = 0;      // 0 automatic (pixels with alpha > 0 of all frames), 1 full image, 2 manual
    PackRect manualBox;        // bboxMode 2
    int32_t collisionKind = 1; // 1 precise (packed masks written), 2 rotated rectangle, 0 box
    bool sharedMask = false;   // precise: one mask, the union of all frames, instead of one per frame
    bool transparent = true, smooth = false, preload = true;
    // Either makes the newer record layout (version 1, bitmap kind) in the newer runtime layout.
    std::optional<float> playbackSpeed;       // default 30
    std::optional<int32_t> playbackSpeedType; // default 0: frames per second; 1 frames per step
    bool operator==(const PackSprite&) const = default;
};

// Where images landed: one page entry per image, in the order given.
struct PackPages
{
    std::vector<uint32_t> entryPositions; // "TPAG" payload position of each image's entry
    std::vector<uint32_t> page;           // page number of each image
    std::vector<uint32_t> x, y;           // top-left on the page
    std::vector<PackImage> pages;         // the pages as encoded
};

// Adds "TPAG" and "TXTR" for the images (each 1 to 2048 pixels on a side). `newerRuntime`:
// the header's runtime major version is above 1 (texture records carry a mip-level count).
PackPages Pack_TexturePages(PackFile& file, const std::vector<const PackImage*>& images,
                            bool newerRuntime = true);
// Adds "SPRT" for the slots (nullopt = empty slot); frame k of the sprites, counted over the
// sprites in order, uses page entry k of `pages`.
void Pack_SpriteChunk(PackFile& file, const std::vector<std::optional<PackSprite>>& sprites,
                      const PackPages& pages, bool newerRuntime = true);
// Both: the sprites' frames on pages, then their records.
PackPages Pack_Sprites(PackFile& file, const std::vector<std::optional<PackSprite>>& sprites,
                       bool newerRuntime = true);

// The box the record carries: automatic, full or manual as the sprite asks.
PackRect Pack_SpriteBox(const PackSprite& sprite);
// The packed masks the record carries: per frame, or one union when shared; none unless the
// collision kind is precise. Each mask is height rows of ceil(width / 8) bytes, bit 7 column 0.
std::vector<uint8_t> Pack_SpriteMasks(const PackSprite& sprite, int32_t& maskCount);

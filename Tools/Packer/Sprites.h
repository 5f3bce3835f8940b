#pragma once
// Sprites, their texture page entries and the texture pages.
//
// Images go untrimmed onto texture pages by shelf packing, each texture group onto pages of its
// own (rows left to right with 2 transparent pixels between images, a new row below when a row
// would pass 2048 pixels, a new page when the page would pass 2048 pixels in height); each page
// is a PNG blob. Chunks, in this order: "TPAG" (a count, the entry offsets, then the 22-byte
// entries on 4-byte boundaries), "TXTR" (a count, the record offsets, the records {flags (bit 0:
// the group may be scaled), [mip levels in the newer runtime layout], blob offset}, then the
// blobs) and "SPRT" (a count, the record offsets, 0 for an empty slot, then the records; layout
// in Files/Sprite/Sprite_Class.cpp; a sprite's sequence record follows its masks).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Png.h"
#include "Tools/Packer/Sequences.h"
#include "Tools/Packer/VectorSprites.h"

// The group of sprites and tilesets that name none.
inline constexpr const char* kPackDefaultTextureGroup = "Default";
// Transparent pixels between images on a page.
constexpr uint32_t kPackPageGap = 2;

// A texture group: its pages may be scaled by the global texture scale, and ask for mip levels.
struct PackTextureGroup
{
    std::string name;
    bool scaled = false;
    int32_t mipLevels = 0;
    bool operator==(const PackTextureGroup&) const = default;
};

// A skeleton sprite's data (newer record layout, kind 2): the skeleton and atlas texts
// (docs/skeleton-format.md) and the atlas pages' encoded PNGs with their sizes, written in
// skeleton format `format`: 2, a texture record (width, height, byte size, bytes) per page; 0 or
// 1, the first page alone after its byte size, width and height.
struct PackSkeleton
{
    std::string json, atlas;
    std::vector<std::vector<uint8_t>> pages;
    std::vector<std::pair<uint32_t, uint32_t>> sizes; // width, height of each page
    uint32_t format = 2;
    bool operator==(const PackSkeleton&) const = default;
};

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
    std::optional<float> playbackSpeed;                  // default 30
    std::optional<int32_t> playbackSpeedType;            // default 0: frames per second; 1 frames per step
    std::string textureGroup = kPackDefaultTextureGroup; // the group whose pages hold the frames
    // A vector sprite (newer record layout, kind 1): the block, and `frames` are the images its
    // page entries name (written with the block's version word when it is 8 or more). Its size
    // is the masks' size, else the block bounds' x-max by y-max in pixels; its box the bounds.
    std::optional<PackVectorBlock> vector;
    // A skeleton sprite (newer record layout, kind 2; no frames, no masks).
    std::optional<PackSkeleton> skeleton;
    // A bitmap sprite's sequence: the newer record layout, version 2, whose word 76 is the offset
    // of an unread word followed by the sequence record.
    std::optional<PackSequence> sequence;
    bool operator==(const PackSprite&) const = default;
};

// Where images landed: one page entry per image, in the order given.
struct PackPages
{
    std::vector<uint32_t> entryPositions; // "TPAG" payload position of each image's entry
    std::vector<uint32_t> page;           // page number of each image
    std::vector<uint32_t> x, y;           // top-left on the page
    std::vector<PackImage> pages;         // the pages as encoded
    std::vector<uint32_t> pageGroup;      // the group of each page
};

// Adds "TPAG" and "TXTR" for the images (each 1 to 2048 pixels on a side), all in one group that
// is not scaled and asks for no mip levels. `newerRuntime`: the header's runtime major version is
// above 1 (texture records carry a mip-level count).
PackPages Pack_TexturePages(PackFile& file, const std::vector<const PackImage*>& images,
                            bool newerRuntime = true);
// The same with image i in group groupOfImage[i]: the groups' pages in group order, each page's
// record carrying its group's scaling flag and mip-level count.
PackPages Pack_GroupedTexturePages(PackFile& file, const std::vector<const PackImage*>& images,
                                   const std::vector<uint32_t>& groupOfImage,
                                   const std::vector<PackTextureGroup>& groups, bool newerRuntime = true);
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

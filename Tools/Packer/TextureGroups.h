#pragma once
// Texture groups, embedded images, and the art of a game laid out by group.
//
// "TGIN" (version 1): a version, a count, the group record offsets, then per group six words:
// the name's text offset and the offsets of five lists, each a count and its values: the
// group's page numbers, its sprites, its skeleton sprites (none), its fonts and its tilesets.
// "EMBI" (version 1): a version, a count, then per image its name's text offset and the offset
// of its page entry.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/Packer/Backgrounds.h"
#include "Tools/Packer/Fonts.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Png.h"
#include "Tools/Packer/Sprites.h"

// What one group holds: page numbers, sprite, skeleton sprite, font and tileset (background)
// indices.
struct PackGroupMembers
{
    std::vector<int32_t> pages, sprites, fonts, tilesets, skeletonSprites;
};
// Adds "TGIN" for the groups (members[i] belongs to groups[i]) with any version word.
void Pack_TextureGroupInfo(PackFile& file, const std::vector<PackTextureGroup>& groups,
                           const std::vector<PackGroupMembers>& members, uint32_t version = 1);

// An image the runtime finds by name.
struct PackEmbeddedImage
{
    std::string name;
    PackImage image;
    bool operator==(const PackEmbeddedImage&) const = default;
};
// Adds "EMBI": image i named names[i] with the "TPAG" payload position entryPositions[i].
void Pack_EmbeddedImages(PackFile& file, const std::vector<std::string>& names,
                         const std::vector<uint32_t>& entryPositions, uint32_t version = 1);

// The art of a game: sprites, tilesets (with their sheets), fonts (with their glyph images) and
// embedded images, each on the pages of its texture group (embedded images in the default group).
struct PackArt
{
    std::vector<PackTextureGroup> groups; // the described groups, in order
    std::optional<std::vector<std::optional<PackSprite>>> sprites;
    std::optional<std::vector<std::optional<PackBackground>>> tilesets;
    std::optional<std::vector<std::optional<PackFont>>> fonts;
    bool newerFontLayout = true; // FONT records of data files above version 16
    std::vector<PackEmbeddedImage> embedded;
};
// The groups in page order: kPackDefaultTextureGroup first when something uses it without it
// being described, then the described ones. A sprite, tileset or font naming a group that is
// neither gives an empty list with the name in `unknown`.
std::vector<PackTextureGroup> Pack_ArtGroups(const PackArt& art, std::string& unknown);
// Adds "TPAG", "TXTR" (the images by group: sprite frames in slot order, then tileset sheets,
// then font images, then embedded images), "SPRT" with sprites, "BGND" with tilesets (each
// sheet's page entry), "FONT" with fonts (each font's image's page entry), "TGIN" and, with
// embedded images, "EMBI". Every group name must be known (Pack_ArtGroups).
void Pack_Art(PackFile& file, const PackArt& art, bool newerRuntime = true);

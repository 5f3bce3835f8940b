#pragma once
// Asset tags: the "TAGS" chunk.
//
// The version (1), the tag count and the offsets of the tag texts, the asset count and the
// offsets of the asset records. An asset record: the asset key ((type << 24) | index), the tag
// count and the offsets of its tag texts. Every text is stored once in STRG, so an asset record
// names its tags by the same offsets as the tag list.
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/Packer/Packer.h"

struct PackAssetTags
{
    int32_t type = 0; // 0 object, 1 sprite, 2 sound, 3 room, ... as the runner numbers asset kinds
    int32_t index = 0;
    std::vector<std::string> tags;
    bool operator==(const PackAssetTags&) const = default;
};

struct PackTags
{
    uint32_t version = 1;
    std::vector<std::string> tags; // the tag list; an asset's tags missing from it are added
    std::vector<PackAssetTags> assets;
    bool operator==(const PackTags&) const = default;
};

// Adds "TAGS".
void Pack_Tags(PackFile& file, const PackTags& tags);

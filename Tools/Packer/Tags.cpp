// Asset tags.
#include "Tools/Packer/Tags.h"

#include <algorithm>

// Merges the tags used by assets into the given list, in order of first use and without adding one
// twice, then writes that list and one record per asset. The record offsets are reserved before
// any record is written, since their table comes first.
void Pack_Tags(PackFile& file, const PackTags& tags)
{
    std::vector<std::string> list = tags.tags;
    for (const PackAssetTags& asset : tags.assets)
        for (const std::string& tag : asset.tags)
            if (std::find(list.begin(), list.end(), tag) == list.end()) list.push_back(tag);

    PackChunk& chunk = file.Add("TAGS");
    chunk.U32(tags.version);
    chunk.U32(static_cast<uint32_t>(list.size()));
    for (const std::string& tag : list)
        chunk.Text(tag.c_str());
    chunk.U32(static_cast<uint32_t>(tags.assets.size()));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < tags.assets.size(); ++i)
        slots.push_back(chunk.Slot());
    for (size_t i = 0; i < tags.assets.size(); ++i)
    {
        const PackAssetTags& asset = tags.assets[i];
        chunk.PointHere(slots[i]);
        // Type 1 with index 5 gives 0x01000005; the mask keeps a negative index out of the type
        // byte.
        chunk.I32(static_cast<int32_t>((static_cast<uint32_t>(asset.type) << 24) |
                                       (static_cast<uint32_t>(asset.index) & 0xFFFFFFu)));
        chunk.U32(static_cast<uint32_t>(asset.tags.size()));
        for (const std::string& tag : asset.tags)
            chunk.Text(tag.c_str());
    }
}

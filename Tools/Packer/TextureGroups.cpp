// Texture groups, embedded images and the art laid out by group.
#include "Tools/Packer/TextureGroups.h"

#include <cassert>

namespace
{
// Writes a list (a count and the values) and points `slot` at it.
void List(PackChunk& chunk, uint32_t slot, const std::vector<int32_t>& values)
{
    // The slot is pointed at the count, so even an empty list has an offset of its own and a count
    // of 0.
    chunk.PointHere(slot);
    chunk.U32(static_cast<uint32_t>(values.size()));
    for (int32_t value : values)
        chunk.I32(value);
}

int64_t GroupIndex(const std::vector<PackTextureGroup>& groups, const std::string& name)
{
    // The first match wins when two groups share a name, and -1 means there is no such group.
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].name == name) return int64_t(i);
    return -1;
}
} // namespace

void Pack_TextureGroupInfo(PackFile& file, const std::vector<PackTextureGroup>& groups,
                           const std::vector<PackGroupMembers>& members, uint32_t version)
{
    assert(members.size() == groups.size());
    PackChunk& chunk = file.Add("TGIN");
    chunk.U32(version);
    chunk.U32(static_cast<uint32_t>(groups.size()));
    std::vector<uint32_t> records;
    for (size_t i = 0; i < groups.size(); ++i)
        records.push_back(chunk.Slot());
    for (size_t i = 0; i < groups.size(); ++i)
    {
        chunk.PointHere(records[i]);
        chunk.Text(groups[i].name.c_str());
        uint32_t lists[5];
        // All five offset words are reserved right after the name, before any list is written,
        // because the record must be six words in a row with the lists behind it.
        for (uint32_t& list : lists)
            list = chunk.Slot();
        List(chunk, lists[0], members[i].pages);
        List(chunk, lists[1], members[i].sprites);
        List(chunk, lists[2], members[i].skeletonSprites);
        List(chunk, lists[3], members[i].fonts);
        List(chunk, lists[4], members[i].tilesets);
    }
}

void Pack_EmbeddedImages(PackFile& file, const std::vector<std::string>& names,
                         const std::vector<uint32_t>& entryPositions, uint32_t version)
{
    assert(names.size() == entryPositions.size());
    PackChunk& chunk = file.Add("EMBI");
    chunk.U32(version);
    chunk.U32(static_cast<uint32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
    {
        // Images are stored in place, two words each, with no offset table in front.
        chunk.Text(names[i].c_str());
        chunk.Other("TPAG", entryPositions[i]);
    }
}

std::vector<PackTextureGroup> Pack_ArtGroups(const PackArt& art, std::string& unknown)
{
    unknown.clear();
    // Embedded images name no group and go to the default one, so having any counts as a use of
    // it.
    bool defaultUsed = !art.embedded.empty();
    std::vector<std::string> named;
    if (art.sprites)
        for (const std::optional<PackSprite>& sprite : *art.sprites)
            if (sprite) named.push_back(sprite->textureGroup);
    if (art.tilesets)
        for (const std::optional<PackBackground>& tileset : *art.tilesets)
            if (tileset) named.push_back(tileset->textureGroup);
    if (art.fonts)
        for (const std::optional<PackFont>& font : *art.fonts)
            if (font) named.push_back(font->textureGroup);
    for (const std::string& name : named)
    {
        // A described group needs nothing more, and the default may go undescribed. Any other name
        // ends the search at once, so unknown holds the first such name in the order sprites,
        // tilesets, fonts.
        if (GroupIndex(art.groups, name) >= 0) continue;
        if (name != kPackDefaultTextureGroup)
        {
            unknown = name;
            return {};
        }
        defaultUsed = true;
    }
    std::vector<PackTextureGroup> groups;
    // An undescribed default goes in front and moves each described group up by one: with A and B
    // described, A becomes 1 and B becomes 2. A described default keeps its own place.
    if (defaultUsed && GroupIndex(art.groups, kPackDefaultTextureGroup) < 0)
        groups.push_back(PackTextureGroup{kPackDefaultTextureGroup});
    groups.insert(groups.end(), art.groups.begin(), art.groups.end());
    return groups;
}

void Pack_Art(PackFile& file, const PackArt& art, bool newerRuntime)
{
    std::string unknown;
    const std::vector<PackTextureGroup> groups = Pack_ArtGroups(art, unknown);
    assert(unknown.empty() && "every texture group is known");
    // Falls back to 0 when there is no default group, which can happen only without embedded
    // images, so the value then goes unused.
    const uint32_t defaultGroup =
        uint32_t(std::max<int64_t>(0, GroupIndex(groups, kPackDefaultTextureGroup)));

    // Images are collected as sprite frames, tileset sheets, font images and embedded images, with
    // groupOfImage kept in step. Frames have to come first because Pack_SpriteChunk counts its
    // page entries from 0.
    std::vector<const PackImage*> images;
    std::vector<uint32_t> groupOfImage;
    std::vector<PackGroupMembers> members(groups.size());
    if (art.sprites)
        for (size_t slot = 0; slot < art.sprites->size(); ++slot)
        {
            const std::optional<PackSprite>& sprite = (*art.sprites)[slot];
            if (!sprite) continue;
            // Relies on Pack_ArtGroups having accepted every name: a -1 from GroupIndex would turn
            // into a huge index here.
            const uint32_t group = uint32_t(GroupIndex(groups, sprite->textureGroup));
            (sprite->skeleton ? members[group].skeletonSprites : members[group].sprites)
                .push_back(int32_t(slot));
            for (const PackImage& frame : sprite->frames)
            {
                images.push_back(&frame);
                groupOfImage.push_back(group);
            }
        }
    std::vector<int64_t> sheetImage; // per tileset slot: its image's index, or -1
    if (art.tilesets)
        for (size_t slot = 0; slot < art.tilesets->size(); ++slot)
        {
            const std::optional<PackBackground>& tileset = (*art.tilesets)[slot];
            // Pushed before the empty-slot test so that sheetImage stays indexed by slot.
            sheetImage.push_back(-1);
            if (!tileset) continue;
            const uint32_t group = uint32_t(GroupIndex(groups, tileset->textureGroup));
            members[group].tilesets.push_back(int32_t(slot));
            if (!tileset->image) continue;
            sheetImage.back() = int64_t(images.size());
            images.push_back(&*tileset->image);
            groupOfImage.push_back(group);
        }
    // Each filled font slot adds exactly one image, so the filled fonts take consecutive images
    // from this index on.
    const size_t firstFont = images.size();
    if (art.fonts)
        for (size_t slot = 0; slot < art.fonts->size(); ++slot)
        {
            const std::optional<PackFont>& font = (*art.fonts)[slot];
            if (!font) continue;
            const uint32_t group = uint32_t(GroupIndex(groups, font->textureGroup));
            members[group].fonts.push_back(int32_t(slot));
            images.push_back(&font->image);
            groupOfImage.push_back(group);
        }
    const size_t firstEmbedded = images.size();
    for (const PackEmbeddedImage& embedded : art.embedded)
    {
        images.push_back(&embedded.image);
        groupOfImage.push_back(defaultGroup);
    }

    const PackPages pages = Pack_GroupedTexturePages(file, images, groupOfImage, groups, newerRuntime);
    // A group's pages are known only after packing, so members is completed here, before it goes
    // into "TGIN".
    for (size_t page = 0; page < pages.pageGroup.size(); ++page)
        members[pages.pageGroup[page]].pages.push_back(int32_t(page));
    if (art.sprites) Pack_SpriteChunk(file, *art.sprites, pages, newerRuntime);
    if (art.tilesets)
    {
        std::vector<int64_t> entries;
        // Image indices become "TPAG" payload positions, and -1 stays for a slot without a sheet.
        // With 2 sprite frames and 1 sheet as the only images, the sheet is image 2, at 4 + 12 +
        // 48 = 64.
        for (int64_t image : sheetImage)
            entries.push_back(image < 0 ? -1 : int64_t(pages.entryPositions[size_t(image)]));
        Pack_Backgrounds(file, *art.tilesets, newerRuntime, entries);
    }
    if (art.fonts) Pack_FontChunk(file, *art.fonts, pages, firstFont, art.newerFontLayout);
    Pack_TextureGroupInfo(file, groups, members);
    if (art.embedded.empty()) return;
    std::vector<std::string> names;
    std::vector<uint32_t> positions;
    for (size_t i = 0; i < art.embedded.size(); ++i)
    {
        names.push_back(art.embedded[i].name);
        positions.push_back(pages.entryPositions[firstEmbedded + i]);
    }
    Pack_EmbeddedImages(file, names, positions);
}

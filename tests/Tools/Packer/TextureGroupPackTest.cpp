// The packer's texture groups, tileset sheets and embedded images: each group packed onto pages of
// its own with its flags, the "TGIN" and "EMBI" chunks, and the description's refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Tools/Packer/Description.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/TextureGroups.h"
#include "support/TempFolder.h"

namespace
{
PackImage Solid(uint32_t width, uint32_t height, uint32_t colour)
{
    return PackImage{width, height, std::vector<uint32_t>(size_t(width) * height, colour)};
}

void WritePng(const TempFolder& folder, const std::string& name, const PackImage& image)
{
    const std::vector<uint8_t> png = Pack_EncodePng(image);
    folder.WriteFile(name, std::string(png.begin(), png.end()));
}

uint32_t Word(const std::vector<uint8_t>& bytes, uint64_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
} // namespace

// Groups never share a page; "Default" comes first when something uses it without it being
// described; each page record carries its group's scaling flag and mip-level count.
TEST(PackerTextureGroups, GroupsGetPagesOfTheirOwn)
{
    const PackImage a = Solid(4, 4, 0xFF0000FFu), b = Solid(2, 2, 0xFF00FF00u),
                    sheet = Solid(8, 4, 0xFFFF0000u);
    PackSprite plain, grouped;
    plain.name = "plain";
    plain.frames = {a};
    grouped.name = "grouped";
    grouped.frames = {b, b};
    grouped.textureGroup = "world";
    PackBackground tiles{"tiles", false, false, true, PackTileset{}};
    tiles.image = sheet;
    tiles.textureGroup = "world";
    PackArt art;
    art.groups = {{"world", true, 2}};
    art.sprites = {plain, std::nullopt, grouped};
    art.tilesets = {tiles};
    art.embedded = {{"pt_shape_disk", Solid(1, 1, 0xFFFFFFFFu)}};
    std::string unknown;
    ASSERT_EQ(Pack_ArtGroups(art, unknown), (std::vector<PackTextureGroup>{{"Default"}, {"world", true, 2}}));

    PackFile file;
    Pack_Header(file, PackHeader{});
    Pack_Art(file, art);
    const std::vector<uint8_t> bytes = file.Build();
    // Pages: Default (the plain frame and the embedded image), then world (two frames and the sheet).
    const int64_t txtr = Pack_FindChunk(bytes, "TXTR");
    ASSERT_EQ(Word(bytes, uint64_t(txtr)), 2u);
    const uint32_t first = Word(bytes, uint64_t(txtr) + 4), second = Word(bytes, uint64_t(txtr) + 8);
    EXPECT_EQ(Word(bytes, first), 0u);
    EXPECT_EQ(Word(bytes, first + 4), 0u);
    EXPECT_EQ(Word(bytes, second), 1u);
    EXPECT_EQ(Word(bytes, second + 4), 2u);

    // TGIN: version, count, then per group its name and five lists.
    const int64_t tgin = Pack_FindChunk(bytes, "TGIN");
    ASSERT_EQ(Word(bytes, uint64_t(tgin)), 1u);
    ASSERT_EQ(Word(bytes, uint64_t(tgin) + 4), 2u);
    const uint32_t world = Word(bytes, uint64_t(tgin) + 12);
    auto list = [&](uint32_t record, int which)
    {
        const uint32_t at = Word(bytes, record + 4 + 4 * uint32_t(which));
        std::vector<uint32_t> values;
        for (uint32_t i = 0; i < Word(bytes, at); ++i)
            values.push_back(Word(bytes, at + 4 + 4 * i));
        return values;
    };
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + Word(bytes, world)), "world");
    EXPECT_EQ(list(world, 0), std::vector<uint32_t>{1});
    EXPECT_EQ(list(world, 1), std::vector<uint32_t>{2});
    EXPECT_TRUE(list(world, 2).empty());
    EXPECT_TRUE(list(world, 3).empty());
    EXPECT_EQ(list(world, 4), std::vector<uint32_t>{0});

    // EMBI: its name and the offset of the page entry of the embedded image (the last one).
    const int64_t embi = Pack_FindChunk(bytes, "EMBI");
    ASSERT_EQ(Word(bytes, uint64_t(embi)), 1u);
    ASSERT_EQ(Word(bytes, uint64_t(embi) + 4), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + Word(bytes, uint64_t(embi) + 8)),
                 "pt_shape_disk");
    const int64_t tpag = Pack_FindChunk(bytes, "TPAG");
    EXPECT_EQ(Word(bytes, uint64_t(embi) + 12), Word(bytes, uint64_t(tpag) + 4 + 4 * 4));
    // The tileset record points at its sheet's entry (the fourth image).
    const int64_t bgnd = Pack_FindChunk(bytes, "BGND");
    const uint32_t record = Word(bytes, uint64_t(bgnd) + 4);
    EXPECT_EQ(Word(bytes, record + 16), Word(bytes, uint64_t(tpag) + 4 + 4 * 3));
}

// The description's keys give exactly the builder calls, and its faults name their JSON path.
TEST(PackerTextureGroups, DescriptionMatchesTheBuilderCallsAndRefusesUnknownGroups)
{
    TempFolder folder;
    const PackImage a = Solid(2, 2, 0xFF0000FFu), sheet = Solid(4, 2, 0xFF00FF00u),
                    disk = Solid(3, 3, 0xFFFFFFFFu);
    WritePng(folder, "a.png", a);
    WritePng(folder, "sheet.png", sheet);
    WritePng(folder, "disk.png", disk);
    const std::string json = R"({
      "textureGroups": [{"name": "world", "scaled": true, "mipLevels": 3}],
      "sprites": [{"name": "s", "frames": ["a.png"], "textureGroup": "world"}],
      "tilesets": [{"name": "t", "image": "sheet.png"}],
      "embeddedImages": [{"name": "pt_shape_disk", "image": "disk.png"}]
    })";
    PackFile described;
    std::string error;
    ASSERT_TRUE(Pack_ReadDescription(json.data(), json.size(), described, error, folder.Path())) << error;

    PackFile expected;
    Pack_Header(expected, PackHeader{});
    Pack_NoCode(expected);
    PackSprite sprite;
    sprite.name = "s";
    sprite.frames = {a};
    sprite.textureGroup = "world";
    PackBackground tileset{"t", false, false, true, PackTileset{}};
    tileset.image = sheet;
    PackArt art;
    art.groups = {{"world", true, 3}};
    art.sprites = {sprite};
    art.tilesets = {tileset};
    art.embedded = {{"pt_shape_disk", disk}};
    Pack_Art(expected, art);
    EXPECT_EQ(described.Build(), expected.Build());

    const struct
    {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"sprites": [{"name": "s", "textureGroup": "nowhere"}]})",
         "$.sprites[0].textureGroup: unknown texture group \"nowhere\""},
        {R"({"tilesets": [null, {"name": "t", "textureGroup": "x"}]})",
         "$.tilesets[1].textureGroup: unknown texture group \"x\""},
        {R"({"textureGroups": [{"name": "g"}, {"name": "g"}]})",
         "$.textureGroups[1].name: texture group \"g\" listed twice"},
        {R"({"textureGroups": [{"name": "g", "mipLevels": -1}]})", "$.textureGroups[0].mipLevels:"},
        {R"({"textureGroups": [{"scaled": true}]})", "$.textureGroups[0].name: missing"},
        {R"({"embeddedImages": [{"name": "e"}]})", "$.embeddedImages[0].image: missing"},
        {R"({"embeddedImages": [{"name": "e", "image": "none.png"}]})",
         "$.embeddedImages[0].image: cannot read PNG \"none.png\""},
        {R"({"tilesets": [{"name": "t", "image": "none.png"}]})", "$.tilesets[0].image: cannot read PNG"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        PackFile file;
        EXPECT_FALSE(Pack_ReadDescription(c.json, std::strlen(c.json), file, error, folder.Path()));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// Tilesets (BGND) and tile layers in the description: the builder calls they stand for, the text
// form of the cells, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Tools/Packer/Backgrounds.h"
#include "Tools/Packer/Description.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"

namespace
{
// Reads and builds in one step, and gives an empty vector when the description is refused. No
// folder is passed because no case here names a file.
std::vector<uint8_t> Pack(const std::string& json, std::string& error)
{
    PackFile file;
    if (!Pack_ReadDescription(json.data(), json.size(), file, error)) return {};
    return file.Build();
}

// Copies four bytes instead of casting the pointer, so the offset need not be aligned. There is no
// bounds check: offset + 4 must not exceed the size. The value comes out in the byte order of the
// machine.
uint32_t WordAt(const std::vector<uint8_t>& bytes, uint64_t offset)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + offset, 4);
    return word;
}
} // namespace

TEST(PackerTilesets, DescriptionMatchesTheBuilderCalls)
{
    // The keys each tileset leaves out test the defaults, and the two tile layers test cells given
    // as text and cells not given at all.
    const std::string json = R"({
      "tilesets": [
        {"name": "ts_ground", "tileWidth": 16, "tileHeight": 8, "columns": 4, "count": 3},
        null,
        {"name": "ts_water", "framesPerTile": 2, "count": 2, "frameTime": 250000, "ids": [0, 0, 5, 6],
         "borderX": 2, "borderY": 1, "smooth": true},
        {"name": "bg_plain", "tiles": false, "transparent": true}
      ],
      "rooms": [{"name": "rm", "layers": [
        {"name": "Coll", "type": "tilemap", "tilemap": {"tileset": "ts_water", "width": 4, "height": 2,
                                                        "rows": ["0*2 1 0x80000001", " 2*4 "]}},
        {"name": "Water", "type": "tilemap", "tilemap": {"tileset": 0, "width": 2, "height": 2}}
      ]}]
    })";
    std::string error;
    const std::vector<uint8_t> bytes = Pack(json, error);
    ASSERT_EQ(error, "");

    PackFile file;
    Pack_Header(file, PackHeader{});
    Pack_NoCode(file);
    // The tileset values stand in this order: tile width and height, the two borders, columns,
    // frames per tile, count, frame time, ids. Ground names no border, frames or frame time, so 0,
    // 0, 1 and 0 are the defaults.
    PackBackground ground{"ts_ground", false, false, true, PackTileset{16, 8, 0, 0, 4, 1, 3, 0, {}}};
    // Water gives no tile size or columns, which fixes those defaults as 16 by 16 and 1. Its four
    // ids are 2 tiles times 2 frames.
    PackBackground water{"ts_water", false, true, true,
                         PackTileset{16, 16, 2, 1, 1, 2, 2, 250000, {0, 0, 5, 6}}};
    // "tiles": false gives a background with no tileset at all, which is not the same as a tileset
    // left at its defaults.
    PackBackground background{"bg_plain", true, false, true, std::nullopt};
    Pack_Backgrounds(file, {ground, std::nullopt, water, background});
    PackRoom room;
    room.name = "rm";
    PackLayer coll;
    coll.name = "Coll";
    // The JSON gives the layers no ids, so the reader numbers them from 1 in the order they are
    // listed.
    coll.id = 1;
    coll.type = kPackLayerTilemap;
    // "ts_water" is slot 2, as the null entry before it counts.
    coll.tileset = 2;
    coll.width = 4;
    coll.height = 2;
    // In the text form "cell*times" repeats a cell: "0*2 1 0x80000001" gives 0, 0, 1, 0x80000001,
    // and " 2*4 " gives four cells of 2. Spaces at the ends are ignored, and a hexadecimal cell
    // may use the top bit.
    coll.tileData = {0, 0, 1, 0x80000001, 2, 2, 2, 2};
    PackLayer plain = coll;
    plain.name = "Water";
    plain.id = 2;
    // Here the JSON gives the tileset as a slot number instead of a name.
    plain.tileset = 0;
    plain.width = plain.height = 2;
    // A layer without rows is filled with zeros, width times height of them.
    plain.tileData = {0, 0, 0, 0};
    room.layers = std::vector<PackLayer>{coll, plain};
    Pack_Rooms(file, {room});
    EXPECT_EQ(bytes, file.Build());
}

TEST(PackerTilesets, RecordLayoutOfBothRuntimes)
{
    // The frame time is wider than 32 bits, so that a writer dropping or swapping one of its
    // halves would be noticed.
    PackTileset tileset{16, 8, 1, 2, 4, 2, 3, 0x100000002ull, {}};
    const std::vector<uint32_t> ids = Pack_TilesetIds(tileset);
    // With no ids given, each of the 3 tiles repeats its own number for both of its frames.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 0, 1, 1, 2, 2}));
    for (const bool newer : {true, false})
    {
        PackFile file;
        Pack_Header(file, PackHeader{});
        Pack_Backgrounds(file,
                         {PackBackground{"ts", true, false, true, tileset},
                          PackBackground{"bg", false, false, true, std::nullopt}},
                         newer);
        const std::vector<uint8_t> bytes = file.Build();
        const int64_t payload = Pack_FindChunk(bytes, "BGND");
        ASSERT_GT(payload, 0);
        EXPECT_EQ(WordAt(bytes, payload), 2u);
        // The payload starts with the record count, followed by the file offset of each record.
        const uint32_t first = WordAt(bytes, payload + 4), second = WordAt(bytes, payload + 8);
        EXPECT_EQ(first % 4, 0u);
        EXPECT_EQ(WordAt(bytes, first + 4), 1u);  // transparent
        EXPECT_EQ(WordAt(bytes, first + 16), 0u); // no page entry
        if (!newer)
        {
            // Five words a record: no version, no tileset fields.
            EXPECT_EQ(second, first + 20);
            // The older record ends after its five words, so reading on would land in the second
            // record.
            continue;
        }
        // The words after the common five: version 2, then the tileset values in the order of the
        // struct. The frame time 0x100000002 appears as low word 2 and high word 1, and the six
        // ids close the record.
        const uint32_t words[] = {2, 16, 8, 1, 2, 4, 2, 3, 0, 2, 1, 0, 0, 1, 1, 2, 2};
        for (uint32_t i = 0; i < std::size(words); ++i)
            EXPECT_EQ(WordAt(bytes, first + 20 + 4 * i), words[i]) << i;
        EXPECT_EQ(WordAt(bytes, second + 20), 1u); // a plain background: version 1
    }
}

TEST(PackerTilesets, RefusalsNameTheJsonPath)
{
    // Most of the cell cases sit right at a limit: 0x100000000 is one more than a 32-bit cell can
    // hold, and "2*0" repeats a cell no times. The last case asks for 10,000,000,000 cells with no
    // rows, which must be refused before they are allocated.
    const struct
    {
        std::string json;
        std::string error;
    } cases[] = {
        {R"({"tilesets": [{"tileWidth": 16}]})", "$.tilesets[0].name: missing"},
        {R"({"tilesets": [{"name": "a"}, {"name": "a"}]})", "$.tilesets[1].name: tileset \"a\" listed twice"},
        {R"({"tilesets": [{"name": "a", "count": 2, "ids": [1]}]})",
         "$.tilesets[0].ids: expected count × framesPerTile ids"},
        {R"({"tilesets": [{"name": "a", "tiles": false, "count": 2}]})",
         "$.tilesets[0].count: a background without tiles takes no tile keys"},
        {R"({"tilesets": [{"name": "a", "tileWidth": 0}]})",
         "$.tilesets[0].tileWidth: expected an integer from 1 to 2147483647"},
        {R"({"rooms": [{"name": "r", "layers": [{"type": "tilemap", "tilemap": {"tileset": "b"}}]}]})",
         "$.rooms[0].layers[0].tilemap.tileset: unknown tileset \"b\""},
        {R"({"rooms": [{"name": "r", "layers": [{"type": "tilemap", "tilemap": {"width": 2, "height": 1,
            "rows": ["1 2 3"]}}]}]})",
         "$.rooms[0].layers[0].tilemap.rows[0]: more than width cells"},
        {R"({"rooms": [{"name": "r", "layers": [{"type": "tilemap", "tilemap": {"width": 3, "height": 1,
            "rows": ["1*2"]}}]}]})",
         "$.rooms[0].layers[0].tilemap.rows[0]: fewer than width cells"},
        {R"({"rooms": [{"name": "r", "layers": [{"type": "tilemap", "tilemap": {"width": 2, "height": 2,
            "rows": ["1*2"]}}]}]})",
         "$.rooms[0].layers[0].tilemap.rows: expected height rows"},
        {R"({"rooms": [{"name": "r", "layers": [{"type": "tilemap", "tilemap": {"width": 2, "height": 1,
            "rows": ["1 0x100000000"]}}]}]})",
         "$.rooms[0].layers[0].tilemap.rows[0]: bad cell \"0x100000000\""},
        {R"({"rooms": [{"name": "r", "layers": [{"type": "tilemap", "tilemap": {"width": 2, "height": 1,
            "rows": ["1 2*0"]}}]}]})",
         "$.rooms[0].layers[0].tilemap.rows[0]: bad cell \"2*0\""},
        {R"({"rooms": [{"name": "r", "layers": [{"type": "tilemap", "tilemap": {"width": 2, "height": 1,
            "rows": ["1 -2"]}}]}]})",
         "$.rooms[0].layers[0].tilemap.rows[0]: bad cell \"-2\""},
        {R"({"rooms": [{"name": "r", "layers": [{"type": "tilemap", "tilemap": {"width": 1, "height": 1,
            "rows": ["1"], "data": [1]}}]}]})",
         "$.rooms[0].layers[0].tilemap.rows: not with \"data\""},
        {R"({"rooms": [{"name": "r", "layers": [{"type": "tilemap", "tilemap": {"width": 100000,
            "height": 100000}}]}]})",
         "$.rooms[0].layers[0].tilemap: too many cells without \"rows\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_TRUE(Pack(c.json, error).empty());
        // Compares the full message, so the limits it quotes, such as 1 to 2147483647, are tested
        // as well.
        EXPECT_EQ(error, c.error);
    }
}

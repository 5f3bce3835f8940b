// Rooms in the description: the builder calls they stand for, given ids, the header's last ids,
// the room order by name, and the description's refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/Packer/Description.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/PackerTesting.h"

namespace
{
// Gives the built file, or an empty vector with the reason in error if the description is refused.
std::vector<uint8_t> Pack(const std::string& json, std::string& error)
{
    PackFile file;
    if (!Pack_ReadDescription(json.data(), json.size(), file, error)) return {};
    return file.Build();
}
} // namespace

TEST(PackerRooms, DescriptionMatchesTheBuilderCalls)
{
    // The order in the header mixes names and a plain slot number, and its names refer to rooms
    // defined further down. Only the second instance has an id of its own, and only the first
    // layer does.
    const std::string json = R"({
      "header": {"roomOrder": ["rm_b", "rm_a", 0]},
      "code": ["f_create", "f_room"],
      "objects": [{"name": "obj_a"}],
      "rooms": [
        {"name": "rm_a", "creationCode": "f_room", "speed": 60, "colour": 255,
         "views": [{"visible": true, "width": 320, "follow": "obj_a"}],
         "instances": [{"object": "obj_a", "x": 1, "creationCode": "f_create", "colour": 2147483903},
                       {"object": "obj_a", "id": 100050},
                       {"object": "obj_a", "preCreationCode": null}],
         "tiles": [{"background": 2, "width": 16}],
         "physics": {"gravityY": 9.5},
         "layers": [{"name": "Instances", "type": "instances", "id": 4, "instances": [100050]},
                    {"type": "tilemap", "depth": 10, "tilemap": {"tileset": 1, "width": 2, "height": 1, "data": [5, 6]}},
                    {"type": "assets", "sprites": [{"name": "S", "sprite": null, "x": 3}]}]},
        {"name": "rm_b"}
      ]
    })";
    std::string error;
    const std::vector<uint8_t> bytes = Pack(json, error);
    ASSERT_EQ(error, "");

    PackFile file;
    PackHeader header;
    // "rm_b" is slot 1 and "rm_a" is slot 0; the plain 0 passes through as a slot, so a room may
    // appear twice.
    header.roomOrder = {1, 0, 0};
    // The highest instance id in use, counting the generated ones: 100050 is given, and the two
    // instances without an id get 100051 and 100052.
    header.lastInstanceId = 100052;
    header.lastTileId = 10000001;
    // The header is written first but holds the last ids, so these must be known before any room
    // is written.
    Pack_Header(file, header);
    Pack_NoCode(file);
    PackObject object;
    object.name = "obj_a";
    Pack_Objects(file, {object});
    PackRoom a;
    a.name = "rm_a";
    a.creationCode = 1;
    a.speed = 60;
    a.colour = 255;
    PackRoomView view;
    view.visible = true;
    view.width = 320;
    // "follow" is stored as the object's slot, and "obj_a" is slot 0.
    view.follow = 0;
    a.views = {view};
    PackPlacedInstance first;
    first.x = 1;
    // Generated ids start after the highest given one, even if that one is listed later: this
    // instance comes first in the room but gets 100051 because the second one claims 100050.
    first.id = 100051;
    first.creationCode = 0;
    // 2147483903 is 2147483648 + 255, which is 0x800000FF. It is above the largest signed 32-bit
    // value, so the colour has to be read as unsigned.
    first.colour = 0x800000FF;
    PackPlacedInstance second;
    second.id = 100050;
    PackPlacedInstance third;
    // The explicit null for "preCreationCode" leaves the same state as not giving the key, so
    // nothing but the id is set.
    third.id = 100052;
    a.instances = {first, second, third};
    PackTile tile;
    tile.background = 2;
    tile.width = 16;
    tile.id = 10000001;
    a.tiles = {tile};
    // The mere presence of a "physics" object turns physics on; the JSON has no separate switch
    // for it.
    a.physics = true;
    a.gravityY = 9.5f;
    PackLayer instances;
    instances.name = "Instances";
    instances.id = 4;
    // The layer refers to its instance by id, not by its place in the room's list, so 100050 is
    // the second instance.
    instances.instances = {100050};
    PackLayer map;
    // The first layer was given id 4, and the layers without one continue from there with 5 and 6.
    map.id = 5;
    map.type = kPackLayerTilemap;
    map.depth = 10;
    map.tileset = 1;
    map.width = 2;
    map.height = 1;
    // The number of cells must equal width times height, here 2 * 1 = 2; the refusals below cover
    // a mismatch.
    map.tileData = {5, 6};
    PackLayer assets;
    assets.id = 6;
    assets.type = kPackLayerAssets;
    // A null sprite equals the field's default, so only the name and x are set.
    PackLayerAsset sprite;
    sprite.name = "S";
    sprite.x = 3;
    assets.sprites = {sprite};
    a.layers = {instances, map, assets};
    PackRoom b;
    b.name = "rm_b";
    Pack_Rooms(file, {a, b});
    EXPECT_EQ(bytes, file.Build());
}

TEST(PackerRooms, RefusalsNameTheRoom)
{
    // Ends with a comma and a space because it is pasted in front of the "rooms" key. Every row
    // therefore has exactly one known object, "o".
    const std::string objects = R"("objects": [{"name": "o"}], )";
    // Faults found across a room or between rooms carry the room's path and name, such as an id
    // used in two rooms; faults in a single value carry the path to that value. The layer row
    // lists 100002, which fails because the room's one instance gets a different generated id.
    // Nine backgrounds or views are one more than allowed.
    const struct
    {
        std::string rooms;
        std::string error;
    } cases[] = {
        {R"([{"name": "a", "instances": [{"object": "o", "id": 100007}]},
            {"name": "b", "instances": [{"object": "o", "id": 100007}]}])",
         "$.rooms[1]: room \"b\": placed instance id 100007 used twice"},
        {R"([{"name": "a", "instances": [{"object": "o"}], "layers": [{"type": "instances", "instances": [100002]}]}])",
         "$.rooms[0]: room \"a\": instance layer lists id 100002, which the room does not place"},
        {R"([{"name": "a", "backgrounds": [{}, {}, {}, {}, {}, {}, {}, {}, {}]}])",
         "$.rooms[0].backgrounds: more than 8 backgrounds"},
        {R"([{"name": "a", "views": [{}, {}, {}, {}, {}, {}, {}, {}, {}]}])",
         "$.rooms[0].views: more than 8 views"},
        {R"([{"name": "a"}, {"name": "a"}])", "$.rooms[1].name: room \"a\" listed twice"},
        {R"([{"name": "a", "instances": [{"object": "p"}]}])",
         "$.rooms[0].instances[0].object: unknown object \"p\""},
        {R"([{"name": "a", "instances": [{"x": 1}]}])", "$.rooms[0].instances[0].object: missing"},
        {R"([{"name": "a", "layers": [{"type": "tilemap", "tilemap": {"width": 2, "height": 2, "data": [1]}}]}])",
         "$.rooms[0].layers[0].tilemap.data: expected width × height cells"},
        {R"([{"name": "a", "layers": [{"type": "assets", "instances": []}]}])",
         "$.rooms[0].layers[0].instances: not for a layer of this type"},
        {R"([{"name": "a", "layers": [{"type": "floor"}]}])",
         "$.rooms[0].layers[0].type: expected one of \"none\", \"background\", \"instances\", \"assets\", "
         "\"tilemap\""},
        {R"([{"name": "a", "creationCode": "nope"}])",
         "$.rooms[0].creationCode: unknown compiled function \"nope\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rooms);
        std::string error;
        EXPECT_TRUE(Pack("{" + objects + "\"rooms\": " + c.rooms + "}", error).empty());
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // This fault is in the header, which the table's rows can't express since they only supply the
    // "rooms" array.
    EXPECT_TRUE(Pack(R"({"header": {"roomOrder": ["x"]}, "rooms": [{"name": "a"}]})", error).empty());
    EXPECT_EQ(error, "$.header.roomOrder[0]: unknown room \"x\"");
}

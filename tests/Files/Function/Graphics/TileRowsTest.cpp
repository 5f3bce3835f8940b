// The legacy tile rows on a packed room drawn in the legacy order: ids following the file's last
// tile id, the getters and setters, the lists of ids, the depth-wide operations with the nearest
// covering tile, the no-room answers, and added tiles in the room's drawing.
#include "DrawWorld.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "support/ScopedOverride.h"

namespace
{
// Background 0: 16 × 8, the left half magenta, the right half blue. The file's last tile id is
// 1000 and its room has no tiles.
const char* const kTileGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240, "lastTileId": 1000},
  "tilesets": [{"name": "bg_sheet", "tiles": false, "image": "sheet.png"}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0}]
})";

// tile_add(background 0, left, 0, 8, 8, x, y, depth).
double AddTile(double left, double x, double y, double depth)
{
    return Num("tile_add", Reals({0, left, 0, 8, 8, x, y, depth}));
}

class TileRows : public DrawWorld
{
protected:
    void SetUp() override
    {
        DrawWorld::SetUp();
        Art("sheet.png", Picture(16, 8, [](uint32_t x, uint32_t) { return x < 8 ? kMagenta : kBlue; }));
        ASSERT_TRUE(Start(kTileGame));
        // Without layers the room draws its own tile list, in the legacy order.
        CLayerManager::CleanRoomLayers(Run_Room);
        ASSERT_EQ(Run_Room->m_Layers.m_Count, 0);
    }
};
} // namespace

TEST_F(TileRows, IdsFollowTheFilesLastIdAndEveryFieldReadsBackAsSet)
{
    // No tiles yet: the lists give no result.
    EXPECT_TRUE(IsUndefined(CallRow("tile_get_ids")));
    EXPECT_TRUE(IsUndefined(CallRow("tile_get_ids_at_depth", Reals({0}))));
    EXPECT_EQ(Num("tile_get_count"), 0);

    const double first = AddTile(8, 40, 40, 100);
    const double second = AddTile(0, 44.5, 40, 100);
    EXPECT_EQ(first, 1001);
    EXPECT_EQ(second, 1002);
    EXPECT_EQ(Num("tile_exists", Reals({first})), 1);
    EXPECT_EQ(Num("tile_exists", Reals({7})), 0);
    // A new tile: white, opaque, visible, unscaled.
    struct Field
    {
        const char* getter;
        double value;
    };
    const Field added[] = {{"tile_get_x", 44.5},      {"tile_get_y", 40},           {"tile_get_left", 0},
                           {"tile_get_top", 0},       {"tile_get_width", 8},        {"tile_get_height", 8},
                           {"tile_get_depth", 100},   {"tile_get_visible", 1},      {"tile_get_xscale", 1},
                           {"tile_get_yscale", 1},    {"tile_get_blend", 0xFFFFFF}, {"tile_get_alpha", 1},
                           {"tile_get_background", 0}};
    for (const Field& field : added)
        EXPECT_EQ(Num(field.getter, Reals({second})), field.value) << field.getter;

    Do("tile_set_position", Reals({second, 10.25, -3}));
    Do("tile_set_region", Reals({second, 1, 2, 3, 4}));
    Do("tile_set_depth", Reals({second, 0.1}));
    Do("tile_set_scale", Reals({second, -1, 2.5}));
    Do("tile_set_blend", Reals({second, 0x123456}));
    Do("tile_set_alpha", Reals({second, 0.25}));
    Do("tile_set_visible", Reals({second, 0}));
    Do("tile_set_background", Reals({second, 77})); // not checked
    const Field changed[] = {{"tile_get_x", 10.25},
                             {"tile_get_y", -3},
                             {"tile_get_left", 1},
                             {"tile_get_top", 2},
                             {"tile_get_width", 3},
                             {"tile_get_height", 4},
                             {"tile_get_depth", double(0.1f)},
                             {"tile_get_visible", 0},
                             {"tile_get_xscale", -1},
                             {"tile_get_yscale", 2.5},
                             {"tile_get_blend", 0x123456},
                             {"tile_get_alpha", 0.25},
                             {"tile_get_background", 77}};
    for (const Field& field : changed)
        EXPECT_EQ(Num(field.getter, Reals({second})), field.value) << field.getter;

    // The list in order; by place; one call with an argument is refused.
    EXPECT_EQ(ArrayReals(CallRow("tile_get_ids")), (std::vector<double>{first, second}));
    EXPECT_EQ(ErrorOfRow("tile_get_ids", Reals({0})), "Incorrect argument count");
    EXPECT_EQ(Num("tile_get_count"), 2);
    EXPECT_EQ(Num("tile_get_id", Reals({1})), second);
    EXPECT_EQ(Num("tile_get_id", Reals({2})), -1);
    EXPECT_EQ(Num("tile_get_id", Reals({-1})), -1);
    // Depths compare exactly: 0.1 narrowed on both sides matches; no tile at 50 gives [0].
    EXPECT_EQ(ArrayReals(CallRow("tile_get_ids_at_depth", Reals({0.1}))), (std::vector<double>{second}));
    EXPECT_EQ(ArrayReals(CallRow("tile_get_ids_at_depth", Reals({50}))), (std::vector<double>{0}));
}

TEST_F(TileRows, AnUnknownOrDeletedIdRaisesAndGettersGiveZeroFirst)
{
    const double id = AddTile(0, 0, 0, 0);
    Do("tile_delete", Reals({id}));
    EXPECT_EQ(ErrorOfRow("tile_delete", Reals({id})), "Tile does not exist.");
    const RowCalled got = CallRow("tile_get_alpha", Reals({id}));
    EXPECT_EQ(got.error, "Tile does not exist.");
    EXPECT_EQ(KIND_RValue(&got.value.v), uint32_t(VALUE_REAL));
    EXPECT_EQ(got.value.v.val, 0);
    EXPECT_EQ(ErrorOfRow("tile_set_alpha", Reals({id, 1})), "Tile does not exist.");
    EXPECT_EQ(ErrorOfRow("tile_add", Reals({9, 0, 0, 8, 8, 0, 0, 0})), "Background does not exist.");
    EXPECT_EQ(Num("tile_get_count"), 0);
}

TEST_F(TileRows, DepthWideOperationsTouchOnlyThatDepth)
{
    // Two overlapping tiles at depth 100 covering [40, 48) and [44, 52), one at depth 5.
    const double a = AddTile(8, 40, 40, 100), b = AddTile(0, 44, 40, 100), c = AddTile(0, 44, 40, 5);
    struct Probe
    {
        double depth, x, y, found;
    };
    const Probe nearest[] = {
        {100, 46, 44, a},  // centres 44 and 48 equally far: the earlier tile
        {100, 47, 44, b},  // nearer the second centre
        {100, 41, 44, a},  // only the first covers it
        {100, 52, 44, -1}, // right edges are outside
        {5, 46, 44, c},    // the other depth
        {6, 46, 44, -1},   // no tile at that depth
    };
    for (const Probe& p : nearest)
        EXPECT_EQ(Num("tile_layer_find", Reals({p.depth, p.x, p.y})), p.found) << p.x << " at " << p.depth;
    // A negative scale covers the span to the left of x: [36, 44).
    Do("tile_set_scale", Reals({b, -1, 1}));
    EXPECT_EQ(Num("tile_layer_find", Reals({100, 37, 44})), b);
    EXPECT_EQ(Num("tile_layer_find", Reals({100, 44.5, 44})), a);
    Do("tile_set_scale", Reals({b, 1, 1}));

    Do("tile_layer_hide", Reals({100}));
    EXPECT_EQ(Num("tile_get_visible", Reals({a})) + Num("tile_get_visible", Reals({b})), 0);
    EXPECT_EQ(Num("tile_get_visible", Reals({c})), 1);
    Do("tile_layer_show", Reals({100}));
    EXPECT_EQ(Num("tile_get_visible", Reals({b})), 1);
    Do("tile_layer_shift", Reals({100, 2, -3}));
    EXPECT_EQ(Num("tile_get_x", Reals({b})), 46);
    EXPECT_EQ(Num("tile_get_y", Reals({a})), 37);
    EXPECT_EQ(Num("tile_get_x", Reals({c})), 44);
    Do("tile_layer_depth", Reals({100, 7}));
    EXPECT_EQ(ArrayReals(CallRow("tile_get_ids_at_depth", Reals({7}))), (std::vector<double>{a, b}));
    // Deleting at a point covered by both at depth 7 takes both; the tile at depth 5 stays.
    Do("tile_layer_delete_at", Reals({7, 47, 40}));
    EXPECT_EQ(ArrayReals(CallRow("tile_get_ids")), (std::vector<double>{c}));
    Do("tile_layer_delete", Reals({5}));
    EXPECT_EQ(Num("tile_get_count"), 0);
    EXPECT_TRUE(IsUndefined(CallRow("tile_get_ids_at_depth", Reals({5}))));
}

TEST_F(TileRows, WithoutARoomGettersAnswerMinusOneAndSettersDoNothing)
{
    const double id = AddTile(0, 0, 0, 0);
    ScopedOverride<CRoom*> noRoom(Run_Room, nullptr);
    for (const char* getter :
         {"tile_exists", "tile_get_x", "tile_get_alpha", "tile_get_background", "tile_get_id"})
        EXPECT_EQ(Num(getter, Reals({id})), -1) << getter;
    EXPECT_EQ(Num("tile_get_count"), -1);
    EXPECT_EQ(Num("tile_layer_find", Reals({0, 1, 1})), -1);
    EXPECT_EQ(AddTile(0, 0, 0, 0), -1);
    EXPECT_TRUE(IsUndefined(CallRow("tile_get_ids", Reals({1}))));
    EXPECT_TRUE(IsUndefined(CallRow("tile_get_ids_at_depth", Reals({0}))));
    for (const char* setter : {"tile_delete", "tile_layer_hide", "tile_layer_delete"})
        Do(setter, Reals({id}));
    Do("tile_set_position", Reals({id, 5, 5}));
    Do("tile_layer_shift", Reals({0, 5, 5}));
    noRoom.Restore();
    EXPECT_EQ(Num("tile_get_x", Reals({id})), 0);
    EXPECT_EQ(Num("tile_get_visible", Reals({id})), 1);
}

TEST_F(TileRows, AddedTilesAppearInTheRoomsDrawingAndAMissingBackgroundDrawsNothing)
{
    const double blue = AddTile(8, 40, 40, 0);
    const double magenta = AddTile(0, 80, 40, 0);
    const double scaled = AddTile(0, 120, 40, 0);
    Do("tile_set_scale", Reals({scaled, 2, 2}));
    Do("tile_set_background", Reals({magenta, 42}));
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(RoomPixel(44, 44), kBlue);
    EXPECT_EQ(RoomPixel(84, 44), kBlack);
    EXPECT_EQ(RoomPixel(134, 54), kMagenta);
    EXPECT_EQ(RoomPixel(138, 58), kBlack);
    Do("tile_set_visible", Reals({blue, 0}));
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(RoomPixel(44, 44), kBlack);
}

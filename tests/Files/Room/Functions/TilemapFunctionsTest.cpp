// Tilemaps, tile data words and draw_tile.
#include "LayerWorld.h"

#include <cmath>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Support/Timing.h"

namespace
{
using Args = std::vector<TestValue>;

class TilemapFunctions : public LayerWorld
{
protected:
    void SetUp() override
    {
        LayerWorld::SetUp();
        Start();
        m_map = ElementId("Tiles", LAYER_ELEMENT_TILEMAP);
        ASSERT_GE(m_map, 0);
    }

    // A new tilemap on the "Empty" layer (at x 0).
    int32_t NewMap(int32_t tileset, double width, double height, double x = 0)
    {
        return Make("layer_tilemap_create",
                    {Str("Empty"), Real(x), Real(0), Real(tileset), Real(width), Real(height)});
    }

    // The words of a tilemap, row by row.
    std::string Cells(int32_t map)
    {
        const int32_t width = int32_t(Number("tilemap_get_width", {Real(map)}));
        const int32_t height = int32_t(Number("tilemap_get_height", {Real(map)}));
        std::string out;
        for (int32_t y = 0; y < height; ++y)
        {
            out += y ? "/" : "";
            for (int32_t x = 0; x < width; ++x)
                out += (x ? " " : "") + Quiet("tilemap_get", {Real(map), Real(x), Real(y)});
        }
        return out;
    }

    int32_t m_map = -1;
};
} // namespace

TEST_F(TilemapFunctions, ATileLayersTilemapIsTheElementNamedLikeIt)
{
    Expect({
        {"layer_tilemap_get_id", {Str("tiles")}, Gives(std::to_string(m_map))},
        {"layer_tilemap_get_id", {Str("Assets")}, Gives("-1")},
        {"layer_tilemap_get_id",
         {Str("nope")},
         Gives("-1", "layer_tilemap_get_id() - specified tilemap not found\n")},
        {"layer_tilemap_exists", {Str("Tiles"), Real(m_map)}, Gives("1")},
        {"layer_tilemap_exists", {Str("Assets"), Real(m_map)}, Gives("0")},
        {"layer_tilemap_exists",
         {Str("nope"), Real(m_map)},
         Gives("0", "layer_tilemap_exists() - specified tilemap not found\n")},
    });
    // The first element named like the layer decides, even when a tilemap of that name follows.
    const int32_t map = NewMap(kGround, 1, 1);
    const int32_t sprite = Make("layer_sprite_create", {Str("Empty"), Real(0), Real(0), Real(0)});
    CLayer* layer = LayerNamed("Empty");
    CLayerManager::GetElementFromID(Run_Room, map)->m_pName = layer->m_pName;
    CLayerManager::GetElementFromID(Run_Room, sprite)->m_pName = layer->m_pName;
    ASSERT_EQ(layer->m_elements.m_pFirst->m_id, sprite);
    EXPECT_EQ(Quiet("layer_tilemap_get_id", {Str("Empty")}), "-1");
    EXPECT_EQ(Quiet("layer_background_get_id", {Str("Empty")}), "-1");
}

TEST_F(TilemapFunctions, ReadsAndWritesCellsAndTheirWholeWords)
{
    Expect({
        {"tilemap_get_width", {Real(m_map)}, Gives("10")},
        {"tilemap_get_height", {Real(m_map)}, Gives("5")},
        {"tilemap_get_tileset", {Real(m_map)}, Gives(std::to_string(kGround))},
        {"tilemap_get_tile_width", {Real(m_map)}, Gives("16")},
        {"tilemap_get_tile_height", {Real(m_map)}, Gives("16")},
        {"tilemap_get_mask", {Real(m_map)}, Gives("2147483647")},
        {"tilemap_get_frame", {Real(m_map)}, Gives("0")},
        {"tilemap_get_x", {Real(m_map)}, Gives("0")},
        {"tilemap_get", {Real(m_map), Real(0), Real(0)}, Gives("1")},
        // Bit 31 kept: unsigned through tilemap_get.
        {"tilemap_get", {Real(m_map), Real(1), Real(1)}, Gives("2147483651")},
        {"tilemap_get", {Real(m_map), Real(9), Real(4)}, Gives("7")},
        {"tilemap_get", {Real(m_map), Real(10), Real(0)}, Gives("-1")},
        {"tilemap_get", {Real(m_map), Real(0), Real(-1)}, Gives("-1")},
        {"tilemap_set", {Real(m_map), Real(5), Real(2), Real(3)}, Gives("true")},
        {"tilemap_get", {Real(m_map), Real(2), Real(3)}, Gives("5")},
        // Mirror, flip and rotate bits are stored whole.
        {"tilemap_set", {Real(m_map), Real(0x70000002), Real(3), Real(3)}, Gives("true")},
        {"tilemap_get", {Real(m_map), Real(3), Real(3)}, Gives("1879048194")},
        {"tilemap_set",
         {Real(m_map), Real(8), Real(2), Real(3)},
         Gives("false", "tilemap_set() - tile index outside tile set size\n")},
        {"tilemap_get", {Real(m_map), Real(2), Real(3)}, Gives("5")},
        {"tilemap_set", {Real(m_map), Real(1), Real(10), Real(0)}, Gives("false")},
        {"tilemap_set",
         {Real(99999), Real(1), Real(0), Real(0)},
         Gives("false", "tilemap_set() - couldn't find specified tilemap\n")},
        {"tilemap_get",
         {Real(99999), Real(0), Real(0)},
         Gives("-1", "tilemap_get() - couldn't find specified tilemap\n")},
        // The tilemap's own mask and the global mask filter the index test only.
        {"tilemap_set_mask", {Real(m_map), Real(7)}, Gives("-1")},
        {"tilemap_get_mask", {Real(m_map)}, Gives("7")},
        {"tilemap_set", {Real(m_map), Real(8), Real(2), Real(3)}, Gives("true")},
        {"tilemap_get", {Real(m_map), Real(2), Real(3)}, Gives("8")},
        {"tilemap_set_mask",
         {Real(99999), Real(7)},
         Gives("-1", "tilemap_set_mask() - couldn't find specified tilemap\n")},
        {"tilemap_get_mask", {Real(99999)}, Gives("-1")},
        {"tilemap_get_global_mask", {}, Gives("2147483647")},
        {"tilemap_set_global_mask", {Real(0)}, Gives("-1")},
        {"tilemap_set_mask", {Real(m_map), Real(0xFFFFFFFFu)}, Gives("-1")},
        {"tilemap_set", {Real(m_map), Real(0x7FFFFFFF), Real(0), Real(0)}, Gives("true")},
        {"tilemap_get", {Real(m_map), Real(0), Real(0)}, Gives("2147483647")},
        {"tilemap_set_global_mask", {Real(-1)}, Gives("-1")},
        {"tilemap_get_global_mask", {}, Gives("4294967295")},
        {"tilemap_get_frame",
         {Real(99999)},
         Gives("-1", "tilemap_get_frame() - couldn't find specified tilemap\n")},
    });
    // A tileset that does not exist skips the index test.
    EXPECT_EQ(Quiet("tilemap_tileset", {Real(m_map), Real(99)}), "-1");
    EXPECT_EQ(Quiet("tilemap_set", {Real(m_map), Real(400000), Real(4), Real(4)}), "true");
    Expect({
        {"tilemap_get_tile_width",
         {Real(m_map)},
         Raises("tilemap_get_tile_width() - could not find tileset for this map")},
        {"tilemap_get_tile_height",
         {Real(m_map)},
         Raises("tilemap_get_tile_height() - could not find tileset for this map")},
        {"tilemap_get_tile_width", {Real(99999)}, Gives("-1")},
    });
}

TEST_F(TilemapFunctions, PixelsBecomeCellsInSinglePrecision)
{
    // The layer is at x 8, the tilemap at 0 inside it, tiles of 16.
    Expect({
        {"tilemap_get_at_pixel", {Real(m_map), Real(8), Real(0)}, Gives("1")},
        {"tilemap_get_at_pixel", {Real(m_map), Real(7.99), Real(0)}, Gives("-1")},
        {"tilemap_get_at_pixel", {Real(m_map), Real(8 + 16 + 0.5), Real(16)}, Gives("2147483651")},
        {"tilemap_get_at_pixel", {Real(m_map), Real(8 + 159.99), Real(79.99)}, Gives("7")},
        {"tilemap_get_at_pixel", {Real(m_map), Real(8 + 160), Real(0)}, Gives("-1")},
        {"tilemap_get_at_pixel", {Real(m_map), Real(8), Real(80)}, Gives("-1")},
        {"tilemap_get_at_pixel", {Real(m_map), Real(8), Real(-0.01)}, Gives("-1")},
        {"tilemap_get_at_pixel", {Real(m_map), Real(std::nan("")), Real(0)}, Gives("-1")},
        {"tilemap_get_at_pixel", {Real(m_map), Real(8), Real(std::nan(""))}, Gives("-1")},
        {"tilemap_get_cell_x_at_pixel", {Real(m_map), Real(8 + 16 * 3), Real(0)}, Gives("3")},
        {"tilemap_get_cell_y_at_pixel", {Real(m_map), Real(8), Real(33)}, Gives("2")},
        {"tilemap_get_cell_x_at_pixel", {Real(m_map), Real(0), Real(0)}, Gives("-1")},
        {"tilemap_get_at_pixel",
         {Real(99999), Real(0), Real(0)},
         Gives("-1", "tilemap_get_at_pixel() - couldn't find specified tilemap\n")},
        {"tilemap_get_cell_x_at_pixel",
         {Real(99999), Real(0), Real(0)},
         Gives("-1", "tilemap_get_cell_x_at_pixel() - couldn't find specified tilemap\n")},
        {"tilemap_get_cell_y_at_pixel",
         {Real(99999), Real(0), Real(0)},
         Gives("-1", "tilemap_get_cell_y_at_pixel() - couldn't find specified tilemap\n")},
        {"tilemap_set_at_pixel", {Real(m_map), Real(2), Real(8 + 16 * 2), Real(16 * 3)}, Gives("true")},
        {"tilemap_get", {Real(m_map), Real(2), Real(3)}, Gives("2")},
        {"tilemap_set_at_pixel",
         {Real(m_map), Real(8), Real(8 + 16 * 2), Real(16 * 3)},
         Gives("false", "tilemap_set_at_pixel() - tile index outside tile set count\n")},
        {"tilemap_set_at_pixel", {Real(m_map), Real(2), Real(0), Real(0)}, Gives("false")},
        {"tilemap_set_at_pixel",
         {Real(99999), Real(2), Real(0), Real(0)},
         Gives("false", "tilemap_set_at_pixel() - couldn't find specified tilemap\n")},
    });
    // The layer's and the tilemap's offsets both count.
    EXPECT_EQ(Quiet("layer_x", {Str("Tiles"), Real(-8)}), "-1");
    EXPECT_EQ(Quiet("tilemap_x", {Real(m_map), Real(16)}), "-1");
    EXPECT_EQ(Quiet("tilemap_y", {Real(m_map), Real(-16)}), "-1");
    EXPECT_EQ(Quiet("tilemap_get_at_pixel", {Real(m_map), Real(8 + 16), Real(0)}), "2147483651");
    EXPECT_EQ(Quiet("tilemap_get_x", {Real(m_map)}), "16");
    EXPECT_EQ(Quiet("tilemap_get_y", {Real(m_map)}), "-16");
}

TEST_F(TilemapFunctions, AtTheFarEdgeTheCellRoundsUpAndGetAndSetClamp)
{
    // Tiles 3 wide, 10 cells: 29.999998 (the float below 30) times the float 1/3 rounds to 10.
    const int32_t map = NewMap(kThree, 10, 1);
    const double edge = std::nextafter(30.0f, 0.0f);
    EXPECT_EQ(Quiet("tilemap_set", {Real(map), Real(3), Real(9), Real(0)}), "true");
    Expect({
        {"tilemap_get_cell_x_at_pixel", {Real(map), Real(edge), Real(0)}, Gives("10")},
        {"tilemap_get_at_pixel", {Real(map), Real(edge), Real(0)}, Gives("3")},
        {"tilemap_set_at_pixel", {Real(map), Real(1), Real(edge), Real(0)}, Gives("true")},
        {"tilemap_get", {Real(map), Real(9), Real(0)}, Gives("1")},
        {"tilemap_get_at_pixel", {Real(map), Real(30), Real(0)}, Gives("-1")},
    });
}

TEST_F(TilemapFunctions, ATilemapWithoutCells)
{
    Expect({
        {"layer_tilemap_create",
         {Str("nope"), Real(0), Real(0), Real(kGround), Real(1), Real(1)},
         Raises("layer_tilemap_create() - could not find specified layer in current room\n")},
    });
    for (const double width : {0.0, -3.0})
    {
        const int32_t map = NewMap(kGround, width, 4);
        Expect({
            {"tilemap_get_width", {Real(map)}, Gives("0")},
            {"tilemap_get_height", {Real(map)}, Gives("4")},
            {"tilemap_set",
             {Real(map), Real(1), Real(0), Real(0)},
             Gives("false", "tilemap_set() - tilemap is 0 by 0, not setting anything\n")},
            {"tilemap_get",
             {Real(map), Real(0), Real(0)},
             Raises("tilemap_get() - tilemap element corrupted")},
            {"tilemap_get_at_pixel",
             {Real(map), Real(0), Real(0)},
             Raises("tilemap_get_at_pixel() - tilemap element corrupted")},
            {"tilemap_get_cell_x_at_pixel",
             {Real(map), Real(0), Real(0)},
             Raises("tilemap_get_cell_x_at_pixel() - tilemap element corrupted")},
            {"tilemap_get_cell_y_at_pixel",
             {Real(map), Real(0), Real(0)},
             Raises("tilemap_get_cell_y_at_pixel() - tilemap element corrupted")},
            {"tilemap_set_at_pixel",
             {Real(map), Real(1), Real(0), Real(0)},
             Raises("tilemap_set_at_pixel() - tilemap element corrupted\n", "false")},
            {"tilemap_clear", {Real(map), Real(1)}, Raises("tilemap_clear() - tilemap element corrupted")},
            {"draw_tilemap",
             {Real(map), Real(0), Real(0)},
             Raises("draw_tilemap() - tilemap element corrupted")},
        });
    }
    // Cells but no tileset.
    const int32_t map = NewMap(99, 2, 2);
    Expect({
        {"tilemap_get_at_pixel",
         {Real(map), Real(0), Real(0)},
         Raises("tilemap_get_at_pixel() - could not find tileset for this map")},
        {"tilemap_get_cell_x_at_pixel",
         {Real(map), Real(0), Real(0)},
         Raises("tilemap_get_cell_x_at_pixel() - could not find tileset for this map")},
        {"tilemap_get_cell_y_at_pixel",
         {Real(map), Real(0), Real(0)},
         Raises("tilemap_get_cell_y_at_pixel() - could not find tileset for this map")},
        {"tilemap_set_at_pixel",
         {Real(map), Real(1), Real(0), Real(0)},
         Raises("tilemap_set_at_pixel() - could not find tileset for this map\n", "false")},
        {"draw_tilemap", {Real(map), Real(0), Real(0)}, Gives("-1")},
        {"draw_tilemap",
         {Real(99999), Real(0), Real(0)},
         Gives("-1", "draw_tilemap() - couldn't find specified tilemap\n")},
    });
}

TEST_F(TilemapFunctions, ResizingKeepsCellsInPlaceAndClearingFillsEveryCell)
{
    const int32_t map = NewMap(kGround, 2, 2, 3);
    EXPECT_EQ(Quiet("layer_tilemap_exists", {Str("Empty"), Real(map)}), "1");
    EXPECT_EQ(Quiet("tilemap_get_x", {Real(map)}), "3");
    for (int32_t i = 0; i < 4; ++i)
        Quiet("tilemap_set", {Real(map), Real(i + 1), Real(i % 2), Real(i / 2)});
    EXPECT_EQ(Cells(map), "1 2/3 4");
    EXPECT_EQ(Quiet("tilemap_set_width", {Real(map), Real(3)}), "-1");
    EXPECT_EQ(Quiet("tilemap_set_height", {Real(map), Real(3)}), "-1");
    EXPECT_EQ(Cells(map), "1 2 0/3 4 0/0 0 0");
    EXPECT_EQ(Quiet("tilemap_set_width", {Real(map), Real(0)}), "-1");
    EXPECT_EQ(Cells(map), "1/3/0");
    EXPECT_EQ(Quiet("tilemap_set_height", {Real(map), Real(-2)}), "-1");
    EXPECT_EQ(Cells(map), "1");
    // The file's own cells are replaced, never freed.
    EXPECT_EQ(Quiet("tilemap_set_width", {Real(m_map), Real(2)}), "-1");
    EXPECT_EQ(Cells(m_map), "1 0/0 2147483651/0 0/0 0/0 0");
    EXPECT_EQ(Quiet("tilemap_clear", {Real(m_map), Real(0x80000001u)}), "-1");
    EXPECT_EQ(Cells(m_map), "2147483649 2147483649/2147483649 2147483649/2147483649 2147483649/"
                            "2147483649 2147483649/2147483649 2147483649");
    EXPECT_EQ(Quiet("tilemap_clear", {Real(99999), Real(1)}), "-1");
    // On a template target the tilemap of its room.
    EXPECT_EQ(Quiet("layer_set_target_room", {Real(1)}), "undefined");
    const int32_t floor = int32_t(Number("layer_tilemap_get_id", {Str("Floor")}));
    EXPECT_EQ(Cells(floor), "1 2/3 4");
}

TEST_F(TilemapFunctions, TileDataWords)
{
    Expect({
        {"tile_set_index", {Real(0x10000000), Real(0x80001)}, Gives(std::to_string(0x10080001))},
        {"tile_set_index", {Real(0x80000007u), Real(2)}, Gives("-2147483646")},
        {"tile_set_empty", {Real(0x80000001u)}, Gives("-2147483648")},
        {"tile_get_index", {Real(0x80000001u)}, Gives("1")},
        {"tile_get_empty", {Real(0x10000000)}, Gives("1")},
        {"tile_get_empty", {Real(3)}, Gives("0")},
        {"tile_set_flip", {Real(0x20000005), Real(0.5)}, Gives("5")},
        {"tile_set_flip", {Real(5), Real(0.51)}, Gives(std::to_string(0x20000005))},
        {"tile_set_mirror", {Real(5), Real(1)}, Gives(std::to_string(0x10000005))},
        {"tile_set_rotate", {Real(5), Real(1)}, Gives(std::to_string(0x40000005))},
        {"tile_set_rotate", {Real(0x40000005), Real(0)}, Gives("5")},
        {"tile_get_mirror", {Real(0x10000000)}, Gives("1")},
        {"tile_get_flip", {Real(0x10000000)}, Gives("0")},
        {"tile_get_flip", {Real(0x20000000)}, Gives("1")},
        {"tile_get_rotate", {Real(0x40000000)}, Gives("1")},
        {"tile_get_rotate", {Real(0x3FFFFFFF)}, Gives("0")},
    });
    // The flag argument is read before the word.
    const Called called = Call("tile_set_mirror", {Str("word"), Str("flag")});
    EXPECT_NE(called.error.find("argument 2"), std::string::npos) << called.error;
}

// The animated tileset's sheet as a whole 40 × 20 page (5 columns, 5 rows of 8 × 4 tiles), so
// draw_tile queues the tile's quad.
class DrawTileFunctions : public TilemapFunctions
{
protected:
    void SetUp() override
    {
        TilemapFunctions::SetUp();
        const std::vector<uint32_t> pixels(40 * 20, 0xFFFFFFFFu);
        m_page = GR_Texture_Create_And_Fill(40, 20, pixels.data(), uint32_t(pixels.size() * 4));
        m_entry = QXTPageEntry{0, 0, 40, 20, 0, 0, 40, 20, 40, 20, int16_t(m_page)};
        Background_Data(kAnimated)->m_pageEntry = &m_entry;
        Graphics::Flush();
    }
    void TearDown() override
    {
        Background_Data(kAnimated)->m_pageEntry = nullptr;
        Graphics::Flush();
        GR_Texture_Free(m_page);
        TilemapFunctions::TearDown();
    }

    // The queued tile: its top-left corner, and the texture corner at each of its four screen
    // corners in sheet pixels ("column,row" of tiles, top-left, top-right, bottom-left,
    // bottom-right).
    struct Quad
    {
        float x, y, z;
        std::string corners;
    };
    Quad Queued() const
    {
        Quad quad{};
        if (Graphics::CurrentVertexCount() != 6) return quad;
        const auto* v = static_cast<const SVertex*>(Graphics::CurrentVertices());
        const TextureSlot* page = GR_Texture_Get(m_page);
        const auto corner = [&](const SVertex& at)
        {
            return std::to_string(int(std::lround(at.u / page->invTexWidth / 8))) + "," +
                   std::to_string(int(std::lround(at.v / page->invTexHeight / 4)));
        };
        quad = {v[0].x, v[0].y, v[0].z,
                corner(v[0]) + " " + corner(v[1]) + " " + corner(v[2]) + " " + corner(v[5])};
        return quad;
    }

    int32_t m_page = -1;
    QXTPageEntry m_entry{};
};

TEST_F(DrawTileFunctions, DrawTileQueuesTheTileOfTheFrame)
{
    CInstance* self = CInstance::Find(kThingId);
    self->m_depth = 5;
    TestValue result;
    // Frame -1 of 4 keeps its sign: tile 3 reads entry 3 × 4 - 1 = 11, which is tile 2 frame 3:
    // sheet tile 23, column 3 and row 4 of 5 columns.
    EXPECT_EQ(Call("draw_tile", {Real(kAnimated), Real(3), Real(-1), Real(10), Real(20)}, result, self),
              Gives("-1"));
    Quad quad = Queued();
    EXPECT_EQ(quad.x, 10);
    EXPECT_EQ(quad.y, 20);
    EXPECT_EQ(quad.z, 5);
    EXPECT_EQ(quad.corners, "3,4 4,4 3,5 4,5");
    Graphics::Flush();
    // The flags of the word, filtered by the global mask: tile 1 frame 2 is sheet tile 12
    // (column 2, row 2), mirrored then turned.
    EXPECT_EQ(Call("draw_tile", {Real(kAnimated), Real(0x50000001), Real(6), Real(0), Real(0)}, result, self),
              Gives("-1"));
    EXPECT_EQ(Queued().corners, "3,3 3,2 2,3 2,2");
    Graphics::Flush();
    EXPECT_EQ(Quiet("tilemap_set_global_mask", {Real(0x0FFFFFFF)}), "-1");
    EXPECT_EQ(Call("draw_tile", {Real(kAnimated), Real(0x50000001), Real(6), Real(0), Real(0)}, result, self),
              Gives("-1"));
    EXPECT_EQ(Queued().corners, "2,2 3,2 2,3 3,3");
    Graphics::Flush();

    // Nothing drawn: the empty tile, a sheet tile 0, a tileset without frames or without an
    // image; with a line: a missing tileset, an index beyond it.
    Expect({
        {"draw_tile", {Real(kAnimated), Real(0), Real(0), Real(0), Real(0)}, Gives("-1")},
        {"draw_tile", {Real(kAnimated), Real(2), Real(1), Real(0), Real(0)}, Gives("-1")},
        {"draw_tile", {Real(kNoFrames), Real(1), Real(0), Real(0), Real(0)}, Gives("-1")},
        {"draw_tile", {Real(kGround), Real(1), Real(0), Real(0), Real(0)}, Gives("-1")},
        {"draw_tile",
         {Real(99), Real(1), Real(0), Real(0), Real(0)},
         Gives("-1", "draw_tile() - couldn't find specified tilemap\n")},
        {"draw_tile",
         {Real(kAnimated), Real(4), Real(0), Real(0), Real(0)},
         Gives("-1", "draw_tile() - tile index outside tile set count\n")},
        {"draw_tile",
         {Real(kPlain), Real(1), Real(0), Real(0), Real(0)},
         Gives("-1", "draw_tile() - tile index outside tile set count\n")},
    });
    EXPECT_EQ(Graphics::CurrentVertexCount(), 0);
}

// Each step a tile map's frame moves by 1000000 / (frame time × frame rate) and wraps by the
// tileset's frames; tilesets without frame time or frames, and missing ones, hold it still.
TEST_F(TilemapFunctions, TilemapFramesAdvanceByTheirTilesetsFrameTime)
{
    const double savedRate = g_GameTimer.m_FrameRate;
    g_GameTimer.SetFrameRate(20); // 100000 µs per frame at 20 steps a second: half a frame a step
    const int32_t animated = NewMap(kAnimated, 2, 2);
    const int32_t still = NewMap(kGround, 2, 2);
    const int32_t frameless = NewMap(kNoFrames, 2, 2);
    const int32_t missing = NewMap(kAnimated, 2, 2);
    static_cast<CLayerTilemapElement*>(CLayerManager::GetElementFromID(Run_Room, missing))
        ->m_backgroundIndex = 99;
    auto frames = [&]
    {
        std::string out;
        for (int32_t map : {animated, still, frameless, missing})
            out += Quiet("tilemap_get_frame", {Real(map)}) + " ";
        return out;
    };
    Run_Room->UpdateLayers();
    EXPECT_EQ(frames(), "0.5 0 0 0 ");
    for (int32_t step = 1; step < 7; ++step)
        Run_Room->UpdateLayers();
    EXPECT_EQ(frames(), "3.5 0 0 0 ");
    Run_Room->UpdateLayers();
    EXPECT_EQ(frames(), "0 0 0 0 ") << "4 frames wrap to 0";
    g_GameTimer.SetFrameRate(savedRate);
}

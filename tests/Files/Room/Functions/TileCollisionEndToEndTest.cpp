// End to end as the game uses tile layers for collision: a 16000 × 16000 room with the tile layers
// "Coll" (1000 × 1000 cells of 16 pixels), "borderColl" and "tilesWater", thousands of instances
// each on a dynamic layer at depth -y, and a compiled object that hides "Coll" at room start and
// reads cells through layer_get_id -> layer_tilemap_get_id -> tilemap_get_at_pixel, calling the
// built-ins through the compiled-code gate.
#include "LayerWorld.h"

#include "Files/Code/QXKSC.h"
#include "Files/Event/Event_Types.h"
#include "Files/Instance/Instance_Class.h"

namespace
{
constexpr int32_t kCells = 1000, kTile = 16, kWalkers = 3000;
constexpr int32_t kController = 0, kWalker = 1;
constexpr int32_t kRoomStartRow = 0, kCreateRow = 1;

// The word of "Coll" at a cell: a sparse pattern, some with bit 31 set.
uint32_t CollWord(int32_t x, int32_t y)
{
    if ((x * 7 + y * 13) % 5 != 0) return 0;
    return uint32_t(1 + (x + y) % 7) | ((x % 3 == 0) ? 0x80000000u : 0u);
}

// A built-in called as compiled code calls it.
QXRValue Builtin(CInstance* self, const char* name, std::vector<QXRValue> args)
{
    std::vector<QXRValue*> pointers;
    for (QXRValue& arg : args)
        pointers.push_back(&arg);
    QXRValue result;
    QXKSC_CallLegacyFunction(self, self, result, int(args.size()), Function_Find(name), pointers.data());
    return result;
}

QXRValue TextValue(const char* text)
{
    QXRValue value;
    QXCreateString(&value, text);
    return value;
}

class TileCollision : public LayerWorld
{
protected:
    ObjectSlots Objects() const override
    {
        return {Obj("Controller", -1, {Ev(EVENT_OTHER, EVENT_OTHER_ROOM_START, kRoomStartRow)}),
                Obj("Walker", -1, {Ev(EVENT_CREATE, 0, kCreateRow)})};
    }

    static PackRoom WorldRoom()
    {
        PackRoom room;
        room.name = "rm_world";
        room.width = room.height = kCells * kTile;
        room.instances.push_back(PackPlacedInstance{0, 0, kController, 100001});
        for (int32_t i = 0; i < kWalkers; ++i)
            room.instances.push_back(PackPlacedInstance{(i * 37) % 16000, 5 * i + 1, kWalker, 100002 + i});
        auto tiles = [](const char* name, int32_t id, int32_t depth, auto word)
        {
            PackLayer layer = NamedLayer(name, id, kPackLayerTilemap, depth);
            layer.tileset = kGround;
            layer.width = layer.height = kCells;
            layer.tileData.resize(size_t(kCells) * kCells);
            for (int32_t y = 0; y < kCells; ++y)
                for (int32_t x = 0; x < kCells; ++x)
                    layer.tileData[size_t(y) * kCells + x] = word(x, y);
            return layer;
        };
        PackLayer instances = NamedLayer("Instances", 1, kPackLayerInstances, 0);
        instances.instances = {100001};
        room.layers = std::vector<PackLayer>{
            instances, tiles("Coll", 2, 100, CollWord),
            tiles("borderColl", 3, 110,
                  [](int32_t x, int32_t y)
                  { return uint32_t(x == 0 || y == 0 || x == kCells - 1 || y == kCells - 1 ? 1 : 0); }),
            tiles("tilesWater", 4, 120, [](int32_t, int32_t) { return 0u; })};
        return room;
    }
};
} // namespace

TEST_F(TileCollision, TheGameReadsItsCollisionLayerThroughTheBuiltins)
{
    struct Read
    {
        double x, y;
        double expected;
    };
    std::vector<Read> reads;
    // Inside cells, on cell edges (an edge belongs to the cell it starts), just before an edge,
    // and outside the map.
    for (const auto& [cx, cy] :
         std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {5, 0}, {3, 1}, {999, 999}, {10, 20}, {0, 5}})
    {
        reads.push_back({cx * 16.0 + 8.5, cy * 16.0 + 3, double(CollWord(cx, cy))});
        reads.push_back({cx * 16.0, cy * 16.0, double(CollWord(cx, cy))});
        if (cx > 0) reads.push_back({cx * 16.0 - 0.01, cy * 16.0, double(CollWord(cx - 1, cy))});
    }
    for (const auto& [x, y] :
         std::vector<std::pair<double, double>>{{-1, 5}, {5, -0.5}, {16000, 5}, {5, 16000}})
        reads.push_back({x, y, -1});

    std::vector<double> got;
    std::vector<CInstance*> walkers;
    std::string missingConsole;
    g_traceBodies[kCreateRow] = [&](CInstance* self, CInstance*)
    {
        self->SetDepth(-self->m_y);
        walkers.push_back(self);
    };
    g_traceBodies[kRoomStartRow] = [&](CInstance* self, CInstance*)
    {
        Builtin(self, "layer_set_visible", {TextValue("Coll"), QXRValue(0.0)});
        for (const Read& read : reads)
        {
            QXRValue layer = Builtin(self, "layer_get_id", {TextValue("Coll")});
            QXRValue map = Builtin(self, "layer_tilemap_get_id", {layer});
            got.push_back(
                Builtin(self, "tilemap_get_at_pixel", {map, QXRValue(read.x), QXRValue(read.y)}).val);
        }
        m_debug.text.clear();
        QXRValue layer = Builtin(self, "layer_get_id", {TextValue("NoSuchLayer")});
        QXRValue map = Builtin(self, "layer_tilemap_get_id", {layer});
        got.push_back(Builtin(self, "tilemap_get_at_pixel", {map, QXRValue(8.0), QXRValue(8.0)}).val);
        missingConsole = m_debug.text;
    };
    Start({WorldRoom()});

    std::vector<double> expected;
    for (const Read& read : reads)
        expected.push_back(read.expected);
    expected.push_back(-1);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(missingConsole, "layer_tilemap_get_id() - specified tilemap not found\n"
                              "tilemap_get_at_pixel() - couldn't find specified tilemap\n");
    EXPECT_FALSE(LayerNamed("Coll")->m_visible);
    EXPECT_TRUE(LayerNamed("borderColl")->m_visible);

    // Every walker stands alone on a dynamic layer at its depth, and the layer lists skip them.
    ASSERT_EQ(walkers.size(), size_t(kWalkers));
    int32_t dynamic = 0;
    for (CLayer* layer = Run_Room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
        dynamic += layer->m_dynamic ? 1 : 0;
    EXPECT_GE(dynamic, kWalkers);
    for (CInstance* walker : {walkers.front(), walkers[kWalkers / 2], walkers.back()})
    {
        CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, walker->m_LayerID);
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(layer->m_dynamic);
        EXPECT_EQ(layer->m_depth, int32_t(-walker->m_y));
    }
    EXPECT_EQ(Quiet("layer_get_all"), "[1,2,3,4]");
    // The other tile layers read as built.
    const double border =
        Number("tilemap_get_at_pixel",
               {Real(Number("layer_tilemap_get_id", {Str("BORDERCOLL")})), Real(15999), Real(5)});
    EXPECT_EQ(border, 1);
}

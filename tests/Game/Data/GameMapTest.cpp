// The world's generated map: grass over the whole middle square the game scatters its world in,
// a closed blocking ring inside every coast, the border on the room's edge, the same cells on
// every run, and the full data file carrying them into room 4 (the lean one a single empty cell).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "GameData.h"
#include "Tools/GameTools/WorldMap.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"

namespace
{
const ManifestRoom& World()
{
    return *Game().manifest.rooms[4];
}

const WorldMap& Map()
{
    static const WorldMap map = WorldMap_Make(Game().manifest.map, World().width, World().height);
    return map;
}

// The cells of room 4's tile map on `layer`, as the running room holds them.
const CLayerTilemapElement* RunningTilemap(const char* layer)
{
    CLayer* found = CLayerManager::GetLayerFromName(Run_Room, layer);
    if (!found) return nullptr;
    for (CLayerElementBase* e = found->m_elements.m_pFirst; e; e = e->m_pNext)
        if (e->m_type == LAYER_ELEMENT_TILEMAP) return static_cast<const CLayerTilemapElement*>(e);
    return nullptr;
}
} // namespace

TEST(GameMap, MiddleIsGrassAndEveryCoastHasAClosedRing)
{
    const WorldMap& map = Map();
    ASSERT_EQ(map.width, 1000);
    ASSERT_EQ(map.height, 1000);
    const int32_t from = Game().manifest.map.land[0], to = Game().manifest.map.land[1];
    int32_t ringCells = 0, islandCells = 0;
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
        {
            const bool water = map.At(map.water, x, y) != 0;
            const bool coll = map.At(map.coll, x, y) != 0;
            const bool sand = map.At(map.sand, x, y) != 0;
            ringCells += coll;
            islandCells += sand && !coll;
            // No cell that touches the middle square holds anything but grass.
            const bool middle = (x + 1) * 16 > from && x * 16 <= to && (y + 1) * 16 > from && y * 16 <= to;
            ASSERT_FALSE(middle && (water || coll || sand)) << x << ", " << y;
            // The border is exactly the outer two cells.
            const bool edge = x < 2 || y < 2 || x >= map.width - 2 || y >= map.height - 2;
            ASSERT_EQ(map.At(map.border, x, y) != 0, edge) << x << ", " << y;
            ASSERT_FALSE(water && (coll || sand)) << x << ", " << y;
            // The ring is closed: no land cell that is not "Coll" touches the sea, even corner to
            // corner, so nothing walks from land into the water.
            if (water || coll) continue;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                {
                    const int32_t nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= map.width || ny >= map.height) continue;
                    ASSERT_EQ(map.At(map.water, nx, ny), 0u) << "open coast at " << x << ", " << y;
                }
        }
    EXPECT_GT(ringCells, 4 * 700);
    EXPECT_GT(islandCells, 6 * 200) << "six desert islands";
    // Water tiles use the four variants of the water tileset.
    for (uint32_t cell : map.water)
        ASSERT_LE(cell, 4u);
}

TEST(GameMap, SameSeedSameCells)
{
    const WorldMap again = WorldMap_Make(Game().manifest.map, World().width, World().height);
    EXPECT_EQ(again.water, Map().water);
    EXPECT_EQ(again.sand, Map().sand);
    EXPECT_EQ(again.border, Map().border);
    EXPECT_EQ(again.coll, Map().coll);
}

// The full data file carries the generated cells into room 4; the lean one gives its maps none.
TEST(GameMap, PackedWorldRoomHoldsTheCells)
{
    const struct
    {
        const char* layer;
        const std::vector<uint32_t>& cells;
    } layers[] = {{"tilesWater", Map().water},
                  {"tilesIslandsDesert", Map().sand},
                  {"borderColl", Map().border},
                  {"Coll", Map().coll}};
    for (const std::string& path : {kFullGamePath, kLeanGamePath})
    {
        SCOPED_TRACE(path);
        const bool lean = path == kLeanGamePath;
        RunnerHarness runner(GameCode());
        ASSERT_TRUE(runner.Start(ReadBytes(path))) << runner.debug.text;
        StartGameTowardsTheWorld();
        runner.Frames(2);
        ASSERT_NE(Run_Room, nullptr);
        ASSERT_EQ(Current_Room, 4);
        for (const auto& l : layers)
        {
            const CLayerTilemapElement* map = RunningTilemap(l.layer);
            ASSERT_NE(map, nullptr) << l.layer;
            if (lean)
            {
                // One empty cell, so a pixel read finds a map (every other pixel reads -1).
                ASSERT_EQ(map->m_mapWidth * map->m_mapHeight, 1) << l.layer;
                EXPECT_EQ(map->m_pTiles[0], 0u) << l.layer;
                continue;
            }
            ASSERT_EQ(map->m_mapWidth, Map().width) << l.layer;
            ASSERT_EQ(map->m_mapHeight, Map().height) << l.layer;
            EXPECT_TRUE(std::equal(l.cells.begin(), l.cells.end(), map->m_pTiles)) << l.layer;
        }
    }
}

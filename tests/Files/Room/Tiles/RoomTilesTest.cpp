// Legacy tiles of a run-time room (ids, lookups, depth edits, sorting, point lookups) and the
// once-per-step movement of layers and backgrounds with the animation of layer elements.
#include <functional>

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Room/RoomWorld.h"
#include "Files/Run/Run_Step.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Timing.h"
#include "support/SpritePictures.h"

namespace
{
RTile Tile(float x, float y, float depth, int32_t w = 16, int32_t h = 16, float xscale = 1, float yscale = 1)
{
    RTile tile;
    tile.x = x;
    tile.y = y;
    tile.depth = depth;
    tile.w = w;
    tile.h = h;
    tile.xscale = xscale;
    tile.yscale = yscale;
    // AddTile has to replace this id with the next counter value; -7 appearing in Ids() would show
    // that it kept the caller's.
    tile.id = -7;
    return tile;
}

class RoomTilesTest : public ::testing::Test
{
protected:
    // The tile id counter is global, so each test starts it at a known value: the first tile added
    // gets 10000001. TearDown puts it back to 0 for the tests that follow.
    void SetUp() override { Room_Set_maxtileid(10000000); }
    void TearDown() override { Room_Set_maxtileid(0); }

    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < room.m_tileCount; ++i)
            ids.push_back(room.m_pTiles[i].id);
        return ids;
    }

    CRoom room;
};
} // namespace

TEST_F(RoomTilesTest, AddedTilesTakeNewIdsAndGrowByTen)
{
    EXPECT_EQ(room.AddTile(Tile(0, 0, 5)), 0);
    EXPECT_EQ(room.AddTile(Tile(0, 0, 5)), 1);
    EXPECT_EQ(room.AddTile(Tile(0, 0, 5)), 2);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{10000001, 10000002, 10000003}));
    EXPECT_EQ(room.m_tileCapacity, 10);
    EXPECT_EQ(Room_Get_maxtileid(), 10000003);
    for (int32_t i = 0; i < 8; ++i)
        room.AddTile(Tile(0, 0, 5));
    EXPECT_EQ(room.m_tileCapacity, 20);

    EXPECT_EQ(room.FindTile(10000002), 1);
    EXPECT_EQ(room.m_LastTile, 1);
    EXPECT_EQ(room.FindTile(10000011), 10);
    EXPECT_EQ(room.FindTile(42), -1);
    // Only index 0 exists among these three; 99 and -1 are ignored, so eleven tiles become ten.
    // The rest move down one place, and FindTile must then return the new index.
    room.DeleteTile(0);
    room.DeleteTile(99);
    room.DeleteTile(-1);
    EXPECT_EQ(room.m_tileCount, 10);
    EXPECT_EQ(room.FindTile(10000002), 0);
}

TEST_F(RoomTilesTest, DeletingTheOnlyTileFreesTheArray)
{
    room.AddTile(Tile(1, 1, 0));
    const int32_t id = Room_Get_maxtileid();
    room.DeleteTile(0);
    EXPECT_EQ(room.m_tileCount, 0);
    EXPECT_EQ(room.m_tileCapacity, 0);
    EXPECT_EQ(room.m_pTiles, nullptr);
    EXPECT_EQ(room.FindTile(id), -1);
}

TEST_F(RoomTilesTest, SortingIsByDescendingDepthAndStable)
{
    // Depth 200 goes to the front, and the two tiles of depth 100 keep the order they were added
    // in (ids ending in 1, then 3). Sorting again must change nothing.
    room.AddTile(Tile(0, 0, 100));
    room.AddTile(Tile(0, 0, 200));
    room.AddTile(Tile(0, 0, 100));
    room.SortTiles();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{10000002, 10000001, 10000003}));
    room.SortTiles();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{10000002, 10000001, 10000003}));
}

TEST_F(RoomTilesTest, EditsByDepthMatchTheDepthExactly)
{
    room.AddTile(Tile(0, 0, 1));
    // The 1.5 between the two tiles of depth 1 catches a comparison that drops the fraction.
    room.AddTile(Tile(0, 0, 1.5f));
    room.AddTile(Tile(0, 0, 1));
    room.HideTilesDepth(1);
    EXPECT_FALSE(room.m_pTiles[0].visible);
    EXPECT_TRUE(room.m_pTiles[1].visible);
    EXPECT_FALSE(room.m_pTiles[2].visible);
    room.ShowTilesDepth(1);
    EXPECT_TRUE(room.m_pTiles[2].visible);
    room.ShiftTilesDepth(1.5f, 3, -4);
    EXPECT_EQ(room.m_pTiles[1].x, 3);
    EXPECT_EQ(room.m_pTiles[1].y, -4);
    EXPECT_EQ(room.m_pTiles[0].x, 0);
    room.ChangeTilesDepth(1, 7);
    EXPECT_EQ(room.m_pTiles[0].depth, 7);
    EXPECT_EQ(room.m_pTiles[1].depth, 1.5f);
    // Both tiles moved to depth 7 go in one call. Deleting the one left then releases the array,
    // as DeleteTile does for an only tile.
    room.DeleteTilesDepth(7);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{10000002}));
    room.DeleteTilesDepth(1.5f);
    EXPECT_EQ(room.m_pTiles, nullptr);
    EXPECT_EQ(room.m_tileCapacity, 0);
}

struct PointCase
{
    RTile tile;
    float x, y;
    bool holds;
};

// A tile covers [x, x + w × scale) on each axis, the ends swapped for a negative scale.
TEST_F(RoomTilesTest, PointLookupsUseTheCoveredBox)
{
    // Width and height are 16. Unscaled from 10 the box is [10, 26), so 26 is outside. An xscale
    // of -1 gives [-6, 10), which holds -6 but not 10. Scales 2 and -0.5 give x in [10, 42) and y
    // in [2, 10), so (41, 3) is inside and (41, 10) is not.
    const std::vector<PointCase> cases = {
        {Tile(10, 10, 0), 10, 10, true},
        {Tile(10, 10, 0), 26, 10, false},
        {Tile(10, 10, 0), 25.9f, 25.9f, true},
        {Tile(10, 10, 0, 16, 16, -1), -6, 10, true},
        {Tile(10, 10, 0, 16, 16, -1), 10, 10, false},
        {Tile(10, 10, 0, 16, 16, 2, -0.5f), 41, 3, true},
        {Tile(10, 10, 0, 16, 16, 2, -0.5f), 41, 10, false},
    };
    for (const PointCase& c : cases)
    {
        room.ClearTiles();
        room.AddTile(c.tile);
        EXPECT_EQ(room.FindTileAtDepth(0, c.x, c.y), c.holds ? 0 : -1)
            << c.x << ", " << c.y << " scale " << c.tile.xscale << " x " << c.tile.yscale;
        EXPECT_EQ(room.FindTileAtDepth(1, c.x, c.y), -1) << "another depth";
    }
}

TEST_F(RoomTilesTest, PointLookupsPreferTheNearestCentre)
{
    room.AddTile(Tile(0, 0, 3));             // centre (8, 8)
    room.AddTile(Tile(4, 4, 3));             // centre (12, 12)
    room.AddTile(Tile(8, 8, 3, 16, 16, -1)); // covers x -8 to 8, centre (0, 16)
    room.AddTile(Tile(4, 4, 9));
    // (10, 10) lies 2 away on each axis from both centres (8, 8) and (12, 12). (11, 11) is nearer
    // the second. (2, 13) is outside the tile at index 1, and of the other two the mirrored one is
    // nearer: squared distance 4 + 9 = 13 against 36 + 25 = 61.
    EXPECT_EQ(room.FindTileAtDepth(3, 10, 10), 0) << "equal distances: the lower index";
    EXPECT_EQ(room.FindTileAtDepth(3, 11, 11), 1);
    EXPECT_EQ(room.FindTileAtDepth(3, 2, 13), 2);
    // Deletion takes every tile of that depth covering the point, not just the nearest: indexes 0
    // and 1 hold (6, 6). The mirrored tile starts at y 8, and the last one covers the point but
    // has depth 9.
    room.DeleteTilesAtDepth(3, 6, 6);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{10000003, 10000004}));
}

namespace
{
constexpr int32_t kPlacedId = 100001;

class LayerScrollTest : public RoomWorld
{
protected:
    void SetUp() override
    {
        RoomWorld::SetUp();
        Sprite_Init();
        // Three frames, so an index wraps at 3. The sprite number is kept because the layers built
        // by the helpers refer to it.
        m_frames3 = AddRunTimeSprite({Square(), Square(), Square()});
        g_GameTimer.SetFrameRate(60);
    }
    void TearDown() override
    {
        g_GameTimer.SetFrameRate(0);
        RoomWorld::TearDown();
        Sprite_Init();
        GR_Texture_Init();
    }

    static std::vector<std::string> Square() { return {"##", "##"}; }

    PackLayer BackgroundLayer(int32_t id, float index, float speed, int32_t speedType) const
    {
        PackLayer layer;
        layer.name = "back" + std::to_string(id);
        layer.id = id;
        layer.type = kPackLayerBackground;
        layer.sprite = m_frames3;
        layer.imageIndex = index;
        layer.imageSpeed = speed;
        layer.speedType = speedType;
        layer.hspeed = 1.5f;
        layer.vspeed = -2;
        return layer;
    }

    PackLayerAsset SpriteAsset(int32_t sprite, float index, float speed, int32_t speedType) const
    {
        // In the asset, index takes the sprite and position takes the starting frame.
        PackLayerAsset asset;
        asset.index = sprite;
        asset.position = index;
        asset.speed = speed;
        asset.speedType = speedType;
        return asset;
    }

    // Room 0 with the layers, one thing placed at id 100001, started.
    CRoom* StartRoom(std::vector<PackLayer> layers)
    {
        PackRoom room;
        room.name = "room";
        room.instances = {Placed(0, kPlacedId)};
        // The instance layer goes last under id 90, so callers' layers need other ids; it lists
        // the id of the placement above, which ties the instance to the layer.
        layers.push_back(InstanceLayer("things", 90, 0, {kPlacedId}));
        room.layers = std::move(layers);
        EXPECT_TRUE(Load({Obj("thing")}, {room}));
        return Start(0);
    }

    static CLayerElementBase* First(CRoom* room, int32_t layerId)
    {
        return CLayerManager::GetLayerFromID(room, layerId)->m_elements.m_pFirst;
    }
    // The cast is unchecked, so the layer must be one whose first element is a background.
    static float BackgroundIndex(CRoom* room, int32_t layerId)
    {
        return static_cast<CLayerBackgroundElement*>(First(room, layerId))->m_pBackground->imageIndex;
    }

    int32_t m_frames3 = -1;
};
} // namespace

// Per step (type 1) or per second (the frame rate is 60); the index wraps once by the frame count.
TEST_F(LayerScrollTest, LayersMoveAndBackgroundsAnimate)
{
    CRoom* room = StartRoom({BackgroundLayer(1, 2, 1, 1), BackgroundLayer(2, 0, -1, 1),
                             BackgroundLayer(3, 1, 30, 0), BackgroundLayer(4, 1, 4, 1)});
    g_RoomScrollHooks.updateLayers(room);
    EXPECT_EQ(BackgroundIndex(room, 1), 0) << "3 wraps to 0";
    EXPECT_EQ(BackgroundIndex(room, 2), 2) << "-1 wraps to 2";
    EXPECT_EQ(BackgroundIndex(room, 3), 1.5f) << "30 per second at 60 steps per second";
    EXPECT_EQ(BackgroundIndex(room, 4), 2) << "5 wraps once, to 2";
    CLayer* layer = CLayerManager::GetLayerFromID(room, 1);
    EXPECT_EQ(layer->m_xoffset, 1.5f);
    EXPECT_EQ(layer->m_yoffset, -2);

    // With this flag off UpdateLayers must do nothing, so the offset stays at one step's worth.
    // TearDown clears the flag too, so it needs no restoring here.
    g_isTarn = false;
    room->UpdateLayers();
    EXPECT_EQ(layer->m_xoffset, 1.5f) << "the older layout has no layers to move";
    EXPECT_EQ(BackgroundIndex(room, 1), 0);
}

// Sprite elements animate with their own speed; elements after a deactivated instance's element
// wait.
TEST_F(LayerScrollTest, SpriteElementsAnimateUntilADeactivatedInstance)
{
    PackLayer assets;
    assets.name = "assets";
    assets.id = 5;
    assets.type = kPackLayerAssets;
    // 2.5 + 1 = 3.5 wraps to 0.5 over three frames. The second asset has no sprite and so no frame
    // count to wrap by: 4 + 1 stays 5.
    assets.sprites = {SpriteAsset(m_frames3, 2.5f, 1, 1), SpriteAsset(-1, 4, 1, 1)};
    CRoom* room = StartRoom({assets});
    room->UpdateLayers();
    auto* wrapped = static_cast<CLayerSpriteElement*>(First(room, 5));
    EXPECT_EQ(wrapped->m_imageIndex, 0.5f);
    EXPECT_EQ(static_cast<CLayerSpriteElement*>(wrapped->m_pNext)->m_imageIndex, 5) << "no sprite: no frames";

    // A sprite element behind the instance's element on the instance layer.
    CLayer* things = CLayerManager::GetLayerFromID(room, 90);
    CLayerSpriteElement* behind = CLayerManager::GetNewSpriteElement();
    behind->m_spriteIndex = m_frames3;
    behind->m_playbackspeedtype = 1;
    behind->m_id = CLayerManager::NextElementID();
    CLayerManager::AddElementToLayer(room, things, behind, true);
    room->UpdateLayers();
    EXPECT_EQ(behind->m_imageIndex, 1);
    CInstance::Find(kPlacedId)->SetDeactivated(true);
    room->UpdateLayers();
    EXPECT_EQ(behind->m_imageIndex, 1) << "after a deactivated instance";
    // Two more walks took this one from 0.5 through 1.5 to 2.5, the second with the instance
    // deactivated: the stop holds for one layer only.
    EXPECT_EQ(wrapped->m_imageIndex, 2.5f) << "other layers go on";
    CInstance::Find(kPlacedId)->SetDeactivated(false);
}

// The layer walk passes over layers without backgrounds, sprites or tilemaps: a sprite element
// animates on whichever layer it is moved, merged or added to, and only there.
TEST_F(LayerScrollTest, SpriteElementsAnimateOnWhicheverLayerHoldsThem)
{
    CRoom* room = StartRoom({});
    CLayer* things = CLayerManager::GetLayerFromID(room, 90);
    CLayer* low = CLayerManager::AddDynamicLayer(room, 200);
    CLayer* high = CLayerManager::AddDynamicLayer(room, 300);
    CLayer* deepest = CLayerManager::AddDynamicLayer(room, 400);
    CLayerSpriteElement* sprite = CLayerManager::GetNewSpriteElement();
    sprite->m_spriteIndex = m_frames3;
    sprite->m_playbackspeedtype = 1;
    sprite->m_id = CLayerManager::NextElementID();
    // The rows must run in this order: each starts with the element where the previous row left
    // it, and the frame carries over: 1, 2, 3 wrapped to 0, then 1. The merge moves high to depth
    // 400, where deepest already lies, so the element ends up in deepest; high is not used after
    // that.
    const struct
    {
        const char* change;
        std::function<void()> apply;
        CLayer* holder;
        float index; // after one step's layer walk
    } cases[] = {
        {"added", [&] { CLayerManager::AddElementToLayer(room, low, sprite, false); }, low, 1},
        {"moved behind an instance", [&] { CLayerManager::MoveElement(room, sprite, things); }, things, 2},
        {"moved to a dynamic layer", [&] { CLayerManager::MoveElement(room, sprite, high); }, high, 0},
        {"merged into a deeper layer", [&] { CLayerManager::ChangeLayerDepth(room, high, 400, true); },
         deepest, 1},
    };
    for (const auto& c : cases)
    {
        c.apply();
        room->UpdateLayers();
        EXPECT_EQ(sprite->m_imageIndex, c.index) << c.change;
        // The count tells the walk which layers have something to animate, so every change of
        // holder has to lower it on the old layer and raise it on the new one; otherwise the
        // sprite could stall or an idle layer still be walked.
        for (CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
            EXPECT_EQ(layer->m_animatedElements, layer == c.holder ? 1 : 0)
                << c.change << ", layer " << layer->m_id;
    }
    CLayerManager::RemoveElement(room, deepest, sprite, false);
    EXPECT_EQ(deepest->m_animatedElements, 0);
}

TEST_F(LayerScrollTest, LegacyBackgroundsScrollByTheirSpeeds)
{
    CRoom room;
    // Entry 3 is used without being set up, so the CRoom constructor has to create the
    // backgrounds. Two scrolls then give x 10 + 2 × 2.5 = 15 and y 0 - 2 = -2.
    room.m_pBackgrounds[3]->x = 10;
    room.m_pBackgrounds[3]->hspeed = 2.5f;
    room.m_pBackgrounds[3]->vspeed = -1;
    g_RoomScrollHooks.scrollBackground(&room);
    g_RoomScrollHooks.scrollBackground(&room);
    EXPECT_EQ(room.m_pBackgrounds[3]->x, 15);
    EXPECT_EQ(room.m_pBackgrounds[3]->y, -2);
}

// ROOM round trips through the packer and the loader, and damaged records refused by name.
#include <cmath>
#include <functional>
#include <limits>

#include "Files/Graphics/Camera.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/TimeLine/Sequence_Manager.h"

#include "RoomWorld.h"

namespace
{
// Reads a 32-bit word in the machine's byte order. It copies the bytes because the offset need not
// be aligned, and it has no bounds check: offset + 4 must lie within the buffer.
uint32_t WordAt(const std::vector<uint8_t>& bytes, uint64_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// The file offset of record word `word` of room `index`.
uint64_t RoomWordAt(const std::vector<uint8_t>& file, int32_t index, int32_t word)
{
    // The chunk starts with a count word, followed by one file offset per room. The offset of room
    // 2 is therefore at chunk + 4 + 8, and word 12 of its record lies 48 bytes into that record.
    const int64_t room = Pack_FindChunk(file, "ROOM");
    return uint64_t(WordAt(file, uint64_t(room) + 4 + 4ull * uint32_t(index))) + 4ull * uint32_t(word);
}

// The name and x are enough to tell the assets of a layer apart; the other fields keep their
// defaults.
PackLayerAsset Asset(const char* name, int32_t x)
{
    PackLayerAsset asset;
    asset.name = name;
    asset.x = x;
    return asset;
}

PackTile Tile(int32_t x, int32_t id = 0)
{
    PackTile tile;
    tile.x = x;
    tile.id = id;
    tile.width = 16;
    tile.height = 8;
    // The top byte holds the alpha and the rest the colour: 0x40 is 64 and 0x102030 is the blend,
    // as the round-trip test expects.
    tile.colour = 0x40102030;
    return tile;
}

// A room with every part the record can hold.
PackRoom FullRoom()
{
    PackRoom room;
    room.name = "rm_full";
    room.caption = "Caption";
    room.width = 800;
    room.height = 600;
    room.speed = 45;
    room.persistent = true;
    room.colour = 0x123456;
    room.showColour = false;
    room.creationCode = 3;
    room.enableViews = true;
    room.clearViewBackground = true;
    room.clearDisplayBuffer = false;
    // Eight is the most the loader takes for either list; nine are refused in the damaged-room
    // test. The values depend on i, so entries that get swapped or shifted are noticed.
    for (int32_t i = 0; i < 8; ++i)
    {
        PackRoomBackground background;
        background.visible = i % 2 == 0;
        background.index = i;
        background.x = 10 * i;
        background.y = -i;
        background.hspeed = i;
        // htiled is left at its default while vtiled is switched off, so a loader that mixes up
        // the two flags fails the test.
        background.vtiled = false;
        background.stretch = i == 1;
        room.backgrounds.push_back(background);
        PackRoomView view;
        view.visible = i == 0;
        view.x = 100 + i;
        view.width = 320;
        view.height = 240;
        view.portX = i;
        view.borderX = 64;
        view.speedY = 5;
        view.follow = 0;
        room.views.push_back(view);
    }
    PackPlacedInstance first = Placed(0, 100001, 10, 20);
    // The two code ids here and the room's own, 3, all differ, so a code attached to the wrong
    // place is noticed.
    first.creationCode = 1;
    first.preCreationCode = 2;
    first.xscale = 2;
    first.yscale = 0.5f;
    first.imageSpeed = 0.25f;
    first.imageIndex = 3;
    // Alpha 0x80 and colour 0x0000FF in one word, to check that the loader splits them.
    first.colour = 0x800000FF;
    first.angle = 90;
    room.instances = {first, Placed(1, 100002, 30, 40)};
    room.tiles = {Tile(5, 10000001), Tile(6, 10000002)};
    room.physics = true;
    // Both parts of the gravity have a fraction, and x is negative, so truncating (-3) can be told
    // from rounding down (-4).
    room.gravityX = -3.7f;
    room.gravityY = 9.8f;
    room.pixelsToMetres = 0.05f;

    PackLayer background;
    background.name = "Backdrop";
    background.id = 7;
    background.type = kPackLayerBackground;
    background.depth = 500;
    background.xoffset = 1.5f;
    background.vspeed = -2;
    background.sprite = 4;
    background.htiled = true;
    background.colour = 0x7F00FF00;
    background.imageSpeed = 0.5f;
    background.speedType = 1;
    PackLayer assets;
    assets.name = "Assets";
    assets.id = 8;
    assets.type = kPackLayerAssets;
    // The same depth as the tile map below, so that the order of layers at equal depth is tested
    // too.
    assets.depth = 100;
    assets.tiles = {Tile(1), Tile(2)};
    assets.sprites = {Asset("S1", 11), Asset("S2", 12)};
    assets.sequences = {Asset("Q1", 21), Asset("Q2", 22)};
    PackLayer map;
    map.name = "Map";
    map.id = 9;
    map.type = kPackLayerTilemap;
    map.depth = 100;
    map.tileset = 2;
    map.width = 3;
    map.height = 2;
    // Three by two cells, so exactly six values. The last one sets a high bit, so reading the
    // cells as anything narrower than 32 bits would lose it.
    map.tileData = {1, 2, 3, 4, 5, 0x10000006};
    PackLayer none;
    none.name = "Empty";
    none.id = 10;
    none.type = 0;
    none.depth = -5;
    // The layers are not in depth order (0, 500, 100, 100, -5), and the instance layer names its
    // ids in the reverse order of the placements. The tests can thus see which order the loader
    // follows.
    room.layers = {InstanceLayer("Instances", 3, 0, {100002, 100001}), background, assets, map, none};
    return room;
}

// Loading gives each view a camera in the global camera manager. The cameras are cleaned after the
// base has torn down the rest, so they don't reach the next test.
class RoomLoad : public RoomWorld
{
protected:
    void TearDown() override
    {
        RoomWorld::TearDown();
        g_CM.Clean();
    }

    // Looks into the buffer that was loaded, so it also shows words that the loader has changed in
    // place.
    uint64_t RecordWord(int32_t index, int32_t word) { return RoomWordAt(m_file, index, word); }
};
} // namespace

TEST_F(RoomLoad, SettingsBackgroundsViewsAndPlacementsRoundTrip)
{
    ASSERT_TRUE(Load({Obj("obj_a"), Obj("obj_b")}, {FullRoom()}));
    CRoom* room = Room_Data(0);
    // The checks up to the run-time room below read the template, the room as loaded and not yet
    // started.
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(Room_Name(0), "rm_full");
    EXPECT_STREQ(room->m_pCaption, "Caption");
    EXPECT_EQ(room->m_width, 800);
    EXPECT_EQ(room->m_height, 600);
    EXPECT_EQ(room->m_speed, 45);
    EXPECT_TRUE(room->m_persistent);
    EXPECT_EQ(room->m_colour, 0x123456u);
    EXPECT_FALSE(room->m_showColour);
    ASSERT_NE(room->m_code, nullptr);
    EXPECT_EQ(room->m_code->m_CodeIndex, 3);
    EXPECT_STREQ(room->m_pCode, "");
    EXPECT_TRUE(room->m_enableViews);
    EXPECT_TRUE(room->m_clearScreen);
    EXPECT_FALSE(room->m_clearDisplayBuffer);
    EXPECT_TRUE(room->m_hasPhysicsWorld);
    // The file holds -3.7 and 9.8, which become -3 and 9. The physics world must have been given
    // these whole numbers and not the values of the file.
    EXPECT_EQ(room->m_physicsGravityX, -3) << "gravity truncates toward zero";
    EXPECT_EQ(room->m_physicsGravityY, 9);
    EXPECT_FLOAT_EQ(room->m_physicsPixToMeters, 0.05f);
    ASSERT_NE(room->m_pPhysicsWorld, nullptr);
    EXPECT_FLOAT_EQ(room->m_pPhysicsWorld->m_scale, 0.05f);
    float gravityX = 0, gravityY = 0;
    room->m_pPhysicsWorld->GetGravity(gravityX, gravityY);
    EXPECT_EQ(gravityX, -3);
    EXPECT_EQ(gravityY, 9);
    for (int32_t i = 0; i < 8; ++i)
    {
        const CBackVT& background = *room->m_pBackgrounds[i];
        EXPECT_EQ(background.visible, i % 2 == 0);
        EXPECT_EQ(background.index, i);
        EXPECT_EQ(background.x, float(10 * i));
        EXPECT_EQ(background.y, float(-i));
        EXPECT_EQ(background.hspeed, float(i));
        // The builder never set this flag, so the value is the packer's default carried through
        // the file.
        EXPECT_TRUE(background.htiled);
        EXPECT_FALSE(background.vtiled);
        EXPECT_EQ(background.xscale, 1.0f) << "stretching a background that does not exist keeps scale 1";
        const CViewVT& view = *room->m_pViews[i];
        EXPECT_EQ(view.visible, i == 0);
        // View and camera must both start at the stored position, 100 + i.
        EXPECT_EQ(view.xview, float(100 + i));
        EXPECT_EQ(view.wview, 320.0f);
        EXPECT_EQ(view.xport, i);
        EXPECT_EQ(view.hborder, 64);
        EXPECT_EQ(view.vspeed, 5);
        EXPECT_EQ(view.index, 0);
        const CCamera* camera = g_CM.GetCamera(view.cameraID);
        ASSERT_NE(camera, nullptr) << "each view gets a camera";
        EXPECT_EQ(camera->m_viewX, float(100 + i));
    }
    // Stored placements stay in the file; their code words now name code entries.
    ASSERT_NE(room->m_pStorageInstances, nullptr);
    EXPECT_EQ(room->m_pStorageInstances->m_Count, 2);
    ASSERT_NE(room->m_pStorageTiles, nullptr);
    EXPECT_EQ(room->m_pStorageTiles->m_Count, 2);
    // Pointing into the loaded file means the record isn't a separate allocation, so code that
    // frees or replaces stored placements has to tell the two kinds apart.
    EXPECT_TRUE(MemoryInWad(room->m_pStorageInstances->m_pItems[0]));

    // From here on the run-time copy is tested, with instances and tiles made from the stored
    // records.
    CRoom* running = Start(0);
    EXPECT_EQ(running->m_CreatedIds.m_Count, 2);
    EXPECT_EQ(std::vector<int32_t>(running->m_CreatedIds.m_pItems, running->m_CreatedIds.m_pItems + 2),
              (std::vector<int32_t>{100001, 100002}));
    CInstance* first = CInstance::Find(100001);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_x, 10.0f);
    EXPECT_EQ(first->m_y, 20.0f);
    ASSERT_NE(first->m_pCreationCode, nullptr);
    EXPECT_EQ(first->m_pCreationCode->m_CodeIndex, 1);
    ASSERT_NE(first->m_pPreCreateCode, nullptr);
    EXPECT_EQ(first->m_pPreCreateCode->m_CodeIndex, 2);
    EXPECT_EQ(first->m_ImageScaleX, 2.0f);
    EXPECT_EQ(first->m_ImageScaleY, 0.5f);
    EXPECT_EQ(first->m_ImageSpeed, 0.25f);
    EXPECT_EQ(first->m_ImageIndex, 3.0f);
    // The stored colour 0x800000FF is split: the low 24 bits become the blend and the top byte the
    // alpha, 128 / 255 or about 0.502.
    EXPECT_EQ(first->m_ImageBlend, 0x0000FFu);
    EXPECT_FLOAT_EQ(first->m_ImageAlpha, 128.0f / 255.0f);
    EXPECT_EQ(first->m_ImageAngle, 90.0f);
    // Scale, angle and colour were all changed, so the instance can't count as plainly drawn. A
    // placement with default values has the flag, as a later test shows.
    EXPECT_FALSE(first->m_InstFlags & INSTANCE_PLAIN_DRAW);
    // The second placement keeps the default code id, which must give no code at all.
    EXPECT_EQ(CInstance::Find(100002)->m_pCreationCode, nullptr);
    EXPECT_EQ(running->m_code, room->m_code) << "a copy shares its template's creation code";
    ASSERT_EQ(running->m_tileCount, 2);
    EXPECT_EQ(running->m_pTiles[1].x, 6.0f);
    EXPECT_EQ(running->m_pTiles[1].id, 10000002);
    // From 0x40102030 come blend 0x102030 and alpha 64 / 255, about 0.251.
    EXPECT_EQ(running->m_pTiles[1].blend, 0x102030);
    EXPECT_FLOAT_EQ(running->m_pTiles[1].alpha, 64.0f / 255.0f);
    EXPECT_NE(running->m_pViews[0]->cameraID, room->m_pViews[0]->cameraID) << "views get cloned cameras";
}

TEST_F(RoomLoad, EachLayerTypeRoundTripsAndCopiesReverseTheirElements)
{
    ASSERT_TRUE(Load({Obj("obj_a"), Obj("obj_b")}, {FullRoom()}));
    CRoom* room = Room_Data(0);
    // Depth order; of the two layers at 100 the one read first comes first.
    EXPECT_EQ(Layers(room),
              (std::vector<std::pair<int32_t, int32_t>>{{10, -5}, {3, 0}, {8, 100}, {9, 100}, {7, 500}}));
    // The highest id in the file is 10, although the layer that has it sorts first and was read
    // last.
    EXPECT_EQ(CLayerManager::m_LayerIDWatermark, 10);

    CLayer* backdrop = CLayerManager::GetLayerFromName(room, "BACKDROP");
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->m_xoffset, 1.5f);
    EXPECT_EQ(backdrop->m_vspeed, -2.0f);
    ASSERT_EQ(backdrop->m_elements.m_Count, 1);
    auto* background = static_cast<CLayerBackgroundElement*>(backdrop->m_elements.m_pFirst);
    EXPECT_EQ(background->m_pName, backdrop->m_pName) << "a background element shares its layer's name";
    EXPECT_EQ(background->m_pBackground->index, 4);
    EXPECT_TRUE(background->m_pBackground->htiled);
    // 0x7F00FF00 gives blend 0x00FF00 and alpha 127 * 0.003921569, about 0.498. The factor is 1 /
    // 255 rounded.
    EXPECT_EQ(background->m_pBackground->blend, 0x00FF00);
    EXPECT_FLOAT_EQ(background->m_pBackground->alpha, 127 * 0.003921569f);
    EXPECT_EQ(background->m_pBackground->speedType, 1);

    CLayer* map = CLayerManager::GetLayerFromID(room, 9);
    auto* tiles = static_cast<CLayerTilemapElement*>(map->m_elements.m_pFirst);
    EXPECT_EQ(tiles->m_mapWidth, 3);
    EXPECT_EQ(tiles->m_mapHeight, 2);
    EXPECT_TRUE(MemoryInWad(tiles->m_pTiles)) << "a template's tile data stays in the file";
    EXPECT_EQ(tiles->m_pTiles[5], 0x10000006u);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room, 10)->m_elements.m_Count, 0) << "type 0 holds no elements";

    // The template lists the asset layer's elements in reverse record order, the run-time copy in
    // record order: tiles, then sprites, then sequences.
    auto order = [](CLayer* layer)
    {
        std::vector<std::string> out;
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e; e = e->m_pNext)
            out.push_back(e->m_type == LAYER_ELEMENT_TILE
                              ? "T" + std::to_string(int(static_cast<CLayerTileElement*>(e)->m_x))
                              : std::string(e->m_pName));
        return out;
    };
    EXPECT_EQ(order(CLayerManager::GetLayerFromID(room, 8)),
              (std::vector<std::string>{"Q2", "Q1", "S2", "S1", "T2", "T1"}));
    // The record lists 100002 before 100001. The template has them reversed, and the run-time copy
    // below reverses them again, back to the order of the record.
    EXPECT_EQ(InstanceIds(CLayerManager::GetLayerFromID(room, 3)), (std::vector<int32_t>{100001, 100002}));

    CRoom* running = Start(0);
    EXPECT_EQ(Layers(running), Layers(room));
    // Copying turns the template's order round, so the running room ends up in record order.
    EXPECT_EQ(order(CLayerManager::GetLayerFromID(running, 8)),
              (std::vector<std::string>{"T1", "T2", "S1", "S2", "Q1", "Q2"}));
    EXPECT_EQ(InstanceIds(CLayerManager::GetLayerFromID(running, 3)), (std::vector<int32_t>{100002, 100001}));
    // Each sequence element plays an instance of its own, and the room lists the elements.
    std::vector<int32_t> played, listed;
    for (CLayerElementBase* e = CLayerManager::GetLayerFromID(running, 8)->m_elements.m_pFirst; e;
         e = e->m_pNext)
        if (e->m_type == LAYER_ELEMENT_SEQUENCE)
        {
            auto* sequence = static_cast<CLayerSequenceElement*>(e);
            // The element's index has to lead to a living sequence instance, or there would be
            // nothing to play.
            ASSERT_NE(g_SequenceManager.GetInstanceFromID(sequence->m_instanceIndex), nullptr);
            played.push_back(sequence->m_instanceIndex);
            listed.push_back(e->m_id);
        }
    EXPECT_EQ(played.size(), 2u);
    EXPECT_NE(played[0], played[1]);
    // The room's list must name the elements in the same order as the layer does.
    EXPECT_EQ(std::vector<int32_t>(running->m_SeqElements.m_pItems,
                                   running->m_SeqElements.m_pItems + running->m_SeqElements.m_Count),
              listed);
    // The run-time tile map owns a copy: the template's cells stay.
    auto* copy =
        static_cast<CLayerTilemapElement*>(CLayerManager::GetLayerFromID(running, 9)->m_elements.m_pFirst);
    EXPECT_FALSE(MemoryInWad(copy->m_pTiles));
    // Written through the copy and then read through the template: if the two shared their cells,
    // the template would show 77 instead of 1.
    copy->m_pTiles[0] = 77;
    EXPECT_EQ(tiles->m_pTiles[0], 1u);
    // All bits but the topmost belong to the mask.
    EXPECT_EQ(copy->m_tiledataMask, 0x7FFFFFFFu);
    // Placed instances are bound to their elements and take their layer's depth.
    CInstance* placed = CInstance::Find(100001);
    EXPECT_EQ(placed->m_LayerID, 3);
    EXPECT_TRUE(placed->m_InstFlags & INSTANCE_ON_LAYER);
}

TEST_F(RoomLoad, ARoomWithoutPlacementsDuplicatesWithoutThem)
{
    PackRoom empty;
    empty.name = "rm_empty";
    ASSERT_TRUE(Load({Obj("obj")}, {empty}));
    // Word 12 of the record points to the list of placed instances. The file lists none, and the
    // template then has no storage for them either.
    EXPECT_EQ(WordAt(m_file, RecordWord(0, 12)), 0u) << "the instance-list word reads 0 after loading";
    EXPECT_EQ(Room_Data(0)->m_pStorageInstances, nullptr);
    // This gives the template a stored placement at run time; the duplicate made next must still
    // come out without any.
    Room_Data(0)->AddInstanceToStorage(1, 2, 0);
    const int32_t copy = Room_Duplicate(0);
    EXPECT_EQ(Room_Data(copy)->m_pStorageInstances, nullptr);
}

TEST_F(RoomLoad, StoredPlacementsAddedAtRunTimeStartPlain)
{
    PackRoom plain;
    plain.name = "rm_plain";
    plain.instances = {Placed(0, 100001)};
    ASSERT_TRUE(Load({Obj("obj")}, {plain}));
    // New ids continue from the highest one in use, so the placement added next gets 100011.
    Room_Set_maxid(100010);
    // Positions are stored as whole numbers cut toward zero: 7.9 becomes 7 and -2.5 becomes -2,
    // which the started instance shows below.
    EXPECT_EQ(Room_Data(0)->AddInstanceToStorage(7.9f, -2.5f, 0), 100011);
    EXPECT_EQ(Room_Get_maxid(), 100011);
    EXPECT_EQ(Room_Data(0)->AddTileToStorage(1, 2, 3, 4, 5, 6, 7, 8, 1, 1, 0xFFFFFFFF), g_RoomMaxTileId);
    Start(0);
    CInstance* added = CInstance::Find(100011);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->m_x, 7.0f);
    EXPECT_EQ(added->m_y, -2.0f);
    EXPECT_EQ(added->m_ImageScaleX, 1.0f);
    EXPECT_EQ(added->m_ImageSpeed, 1.0f);
    EXPECT_EQ(added->m_ImageIndex, 0.0f);
    EXPECT_EQ(added->m_ImageBlend, 0xFFFFFFu);
    EXPECT_EQ(added->m_ImageAlpha, 1.0f);
    EXPECT_EQ(added->m_pCreationCode, nullptr);
    // Scale 1, no rotation, white and opaque: nothing here needs more than a plain draw.
    EXPECT_TRUE(added->m_InstFlags & INSTANCE_PLAIN_DRAW);
    EXPECT_NE(CInstance::Find(100001), nullptr) << "the file's placement is still there";
}

TEST_F(RoomLoad, DamagedRoomsAreRefusedNamingTheRoom)
{
    // A case changes the room before it is packed, the bytes after they are built, or both; a null
    // function skips that step. The fault is a part of the message the loader must give.
    struct Case
    {
        const char* what;
        std::function<void(PackRoom&)> build;              // changes to the packed room
        std::function<void(std::vector<uint8_t>&)> damage; // changes to the built bytes
        const char* fault;
    };
    // Overwrites a word of the room record itself, such as a list offset or a setting. The offset
    // is looked up when the case runs, because it depends on the file just built.
    auto poke = [](int32_t word, uint32_t value)
    { return [=](std::vector<uint8_t>& f) { Pack_PokeU32(f, RoomWordAt(f, 0, word), value); }; };
    // Follows the list offset held in a record word and overwrites a word of that list: at 0 is
    // the count, at 4 the first entry's offset.
    auto pokeList = [](int32_t word, uint32_t at, uint32_t value) {
        return [=](std::vector<uint8_t>& f)
        { Pack_PokeU32(f, WordAt(f, RoomWordAt(f, 0, word)) + at, value); };
    };
    // Far beyond the small test file, yet still positive as a signed 32-bit number, so it tests
    // the upper bound and not the sign.
    const uint32_t past = 0x7FFFFFF0;
    // Word 10 leads to the backgrounds, 12 to the instances, 13 to the tiles and 22 to the layers;
    // 19 is a gravity value, given the bits of a NaN. The code table has 16 entries, ids 0 to 15,
    // so 16 is the first id refused. A layer count of 0x40000000 times 4 bytes is 2^32, which
    // would wrap to 0 in 32 bits.
    const Case cases[] = {
        {"nine backgrounds", [](PackRoom& r) { r.backgrounds.resize(9); }, nullptr,
         "background list of 9 entries (at most 8)"},
        {"nine views", [](PackRoom& r) { r.views.resize(9); }, nullptr, "view list of 9 entries (at most 8)"},
        {"background list outside the file", nullptr, poke(10, past), "offset past the end"},
        {"placed-instance count beyond the bytes", nullptr, pokeList(12, 0, 0x10000000),
         "count beyond the bytes"},
        {"placed-instance record outside", nullptr, pokeList(12, 4, past), "offset past the end"},
        {"tile record outside", nullptr, pokeList(13, 4, past), "offset past the end"},
        {"creation code beyond the table", [](PackRoom& r) { r.instances[0].creationCode = kTraceRows; },
         nullptr, "code id 16 not among the 16 compiled-code entries"},
        {"pre-creation code below -1", [](PackRoom& r) { r.instances[0].preCreationCode = -2; }, nullptr,
         "code id -2 not among"},
        {"room creation code beyond the table", [](PackRoom& r) { r.creationCode = 1000; }, nullptr,
         "code id 1000 not among"},
        {"gravity not a number", nullptr, poke(19, 0x7FC00000),
         "physics gravity is not a whole 32-bit number"},
        {"layer list outside the file", nullptr, poke(22, past), "offset past the end"},
        {"layer count beyond the bytes", nullptr, pokeList(22, 0, 0x40000000), "count beyond the bytes"},
        {"tile map larger than the file",
         [](PackRoom& r)
         {
             PackLayer map;
             map.type = kPackLayerTilemap;
             r.layers->push_back(map);
         },
         [](std::vector<uint8_t>& f)
         {
             // The layer list starts with its count, then come the record offsets: the instance
             // layer's at 4 and the added tile map's at 8.
             const uint32_t list = WordAt(f, RoomWordAt(f, 0, 22));
             const uint32_t record = WordAt(f, list + 8);
             // Width and height are 65536 each, so the map has 2^32 cells. In 32 bits that product
             // is 0 and would seem to fit; the size check has to be done in a wider type.
             Pack_PokeU32(f, record + 40, 0x10000);
             Pack_PokeU32(f, record + 44, 0x10000);
         },
         "count beyond the bytes"},
        {"tile map of negative width",
         [](PackRoom& r)
         {
             PackLayer map;
             map.type = kPackLayerTilemap;
             r.layers->push_back(map);
         },
         [](std::vector<uint8_t>& f)
         {
             const uint32_t list = WordAt(f, RoomWordAt(f, 0, 22));
             // All bits set read as -1 in a signed width. This must be refused as negative before
             // it goes into any size.
             Pack_PokeU32(f, WordAt(f, list + 8) + 40, 0xFFFFFFFF);
         },
         "tile map with a negative size"},
        {"instance layer count beyond the bytes", nullptr,
         [](std::vector<uint8_t>& f)
         {
             const uint32_t list = WordAt(f, RoomWordAt(f, 0, 22));
             // Byte 36 of the instance layer's record is its count. At 4 bytes an id, 0x20000000
             // ids would need 2 GiB.
             Pack_PokeU32(f, WordAt(f, list + 4) + 36, 0x20000000);
         },
         "count beyond the bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from a new sound room that has one of everything the cases damage, so
        // the fault it names is the first one the loader can meet.
        PackRoom room;
        room.name = "rm_bad";
        room.instances = {Placed(0, 100001)};
        room.tiles = {Tile(0)};
        room.backgrounds.resize(1);
        room.layers.emplace();
        room.layers->push_back(InstanceLayer("Instances", 1, 0, {100001}));
        // The changes to the room come before packing, so that the packer writes them with
        // matching counts and offsets.
        if (c.build) c.build(room);
        // The file is put together by hand because the bytes have to be damaged between building
        // and loading.
        PackFile file;
        Pack_Header(file, PackHeader{});
        Pack_Objects(file, {Obj("obj")}, 17);
        Pack_Rooms(file, {room}, 17);
        m_file = file.Build();
        if (c.damage) c.damage(m_file);
        std::string error;
        EXPECT_FALSE(LoadBytes(&error));
        // rfind with start 0 can match at the beginning only, so this checks that the message
        // starts with the chunk and the record number.
        EXPECT_EQ(error.rfind("chunk ROOM: record 0: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
        EXPECT_NE(error.find("(room \"rm_bad\")"), std::string::npos) << error;
        // Clears what the refused load may have left in the room list before the next case loads
        // its own file.
        Room_Free();
    }
}

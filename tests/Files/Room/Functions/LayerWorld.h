#pragma once
// A world for the layer built-ins: object types with events bound to the trace table, tilesets
// and rooms built by the packer and loaded through their loaders, the game started in the first
// room, the debug console captured, and the built-ins called through their registered rows as
// compiled code calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Function.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Instance/Array.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_LayerFunctions.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Header.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Tools/Packer/Backgrounds.h"
#include "Tools/Packer/Rooms.h"
#include "support/ChunkOf.h"
#include "support/ObjectFile.h"
#include "support/ScopedOverride.h"

// The text form tests compare results by: reals as integers when whole ("-1", "4294967295"),
// else with 9 significant digits; bools "true"/"false"; strings quoted; arrays "[a,b]".
inline std::string Show(const RValue& value)
{
    char text[64];
    switch (KIND_RValue(&value))
    {
    case VALUE_REAL:
        if (std::nearbyint(value.val) == value.val && std::fabs(value.val) < 1e15)
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value.val));
        else
            std::snprintf(text, sizeof text, "%.9g", value.val);
        return text;
    case VALUE_BOOL:
        return value.val != 0 ? "true" : "false";
    case VALUE_STRING:
        return "\"" + std::string(RValue_Text(&value) ? RValue_Text(&value) : "") + "\"";
    case VALUE_ARRAY:
    {
        std::string out = "[";
        for (int32_t i = 0; value.pArray && i < value.pArray->length; ++i)
            out += (i ? "," : "") + Show(value.pArray->m_Array[i]);
        return out + "]";
    }
    case VALUE_UNDEFINED:
        return "undefined";
    default:
        return "<kind " + std::to_string(KIND_RValue(&value)) + ">";
    }
}

// What a call gave: the result's text form, the runtime error raised ("" for none) and the
// debug-console text it printed.
struct Called
{
    std::string result;
    std::string error;
    std::string console;
    bool operator==(const Called&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Called& called)
{
    return out << "{" << called.result << ", error \"" << called.error << "\", console \"" << called.console
               << "\"}";
}

// A row of a table of calls: the built-in, its arguments, what it gives.
struct CallCase
{
    const char* name;
    std::vector<TestValue> args;
    Called expected;
};

// Object indices of the world.
constexpr int32_t kThing = 0, kChild = 1, kOther = 2;
// Placed instance ids of the two rooms.
constexpr int32_t kThingId = 100001, kChildId = 100002, kOtherId = 100003, kTemplateId = 100010;
// Layer ids of the first room (kept from the file).
constexpr int32_t kBackgroundLayer = 1, kInstancesLayer = 2, kAssetsLayer = 3, kTilesLayer = 4,
                  kEmptyLayer = 5;
// Tileset indices: 16 × 16 tiles, 8 of them, 4 columns; 8 × 4 tiles, 4 of them of 4 frames, 5
// columns; a plain background; 3 × 3 tiles; a tileset with 2 tiles and no frames.
constexpr int32_t kGround = 0, kAnimated = 1, kPlain = 2, kThree = 3, kNoFrames = 4;

inline PackTileset GroundTileset()
{
    PackTileset tileset;
    tileset.tileWidth = tileset.tileHeight = 16;
    tileset.columns = 4;
    tileset.count = 8;
    return tileset;
}

inline PackTileset AnimatedTileset()
{
    PackTileset tileset;
    tileset.tileWidth = 8;
    tileset.tileHeight = 4;
    tileset.columns = 5;
    tileset.framesPerTile = 4;
    tileset.count = 4;
    tileset.frameTime = 100000;
    // Tile t frame f shows sheet tile 10 t + f; tile 2 frame 1 shows nothing.
    for (uint32_t t = 0; t < 4; ++t)
        for (uint32_t f = 0; f < 4; ++f)
            tileset.ids.push_back(t == 2 && f == 1 ? 0 : 10 * t + f);
    return tileset;
}

inline std::vector<std::optional<PackBackground>> WorldTilesets()
{
    return {PackBackground{"ts_ground", false, false, true, GroundTileset()},
            PackBackground{"ts_anim", false, false, true, AnimatedTileset()},
            PackBackground{"bg_plain", true, false, true, std::nullopt},
            PackBackground{"ts_three", false, false, true, PackTileset{3, 3, 0, 0, 2, 1, 4, 0, {}}},
            PackBackground{"ts_noframes", false, false, true, PackTileset{16, 16, 0, 0, 2, 0, 2, 0, {}}}};
}

inline PackLayer NamedLayer(const char* name, int32_t id, int32_t type, int32_t depth)
{
    PackLayer layer;
    layer.name = name;
    layer.id = id;
    layer.type = type;
    layer.depth = depth;
    return layer;
}

// The first room: a layer of each kind, and one without elements.
inline PackRoom MainRoom()
{
    PackRoom room;
    room.name = "rm_main";
    room.instances = {PackPlacedInstance{16, 16, kThing, kThingId},
                      PackPlacedInstance{32, 16, kChild, kChildId}};
    PackLayer background = NamedLayer("Background", kBackgroundLayer, kPackLayerBackground, 1000);
    background.sprite = 3;
    PackLayer instances = NamedLayer("Instances", kInstancesLayer, kPackLayerInstances, 0);
    instances.instances = {kThingId, kChildId};
    PackLayer assets = NamedLayer("Assets", kAssetsLayer, kPackLayerAssets, 100);
    PackTile tile;
    tile.background = kPlain;
    tile.x = 40;
    tile.y = 48;
    tile.width = 16;
    tile.height = 8;
    assets.tiles = {tile};
    PackLayerAsset sprite;
    sprite.name = "spr_tree";
    sprite.index = 7;
    sprite.x = 5;
    sprite.y = 6;
    assets.sprites = {sprite};
    PackLayerAsset sequence;
    sequence.name = "seq_intro";
    sequence.index = 4;
    sequence.x = 12;
    sequence.y = 13;
    assets.sequences = {sequence};
    PackLayer tiles = NamedLayer("Tiles", kTilesLayer, kPackLayerTilemap, 200);
    tiles.xoffset = 8;
    tiles.tileset = kGround;
    tiles.width = 10;
    tiles.height = 5;
    tiles.tileData.assign(50, 0);
    tiles.tileData[0] = 1;
    tiles.tileData[11] = 0x80000003;
    tiles.tileData[49] = 7;
    PackLayer empty = NamedLayer("Empty", kEmptyLayer, kPackLayerInstances, 300);
    room.layers = std::vector<PackLayer>{background, instances, assets, tiles, empty};
    return room;
}

// The second room, a template the target-room tests reach.
inline PackRoom OtherRoom()
{
    PackRoom room;
    room.name = "rm_other";
    room.instances = {PackPlacedInstance{0, 0, kOther, kOtherId}};
    PackLayer instances = NamedLayer("Instances", 20, kPackLayerInstances, 0);
    instances.instances = {kOtherId};
    PackLayer floor = NamedLayer("Floor", 21, kPackLayerTilemap, 50);
    floor.tileset = kGround;
    floor.width = 2;
    floor.height = 2;
    floor.tileData = {1, 2, 3, 4};
    room.layers = std::vector<PackLayer>{instances, floor};
    return room;
}

class LayerWorld : public ObjectWorld
{
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        m_saved[0] = init_csol;
        m_saved[1] = dbg_csol;
        m_saved[2] = rel_csol;
        init_csol = &m_startup;
        dbg_csol = rel_csol = &m_debug;
        g_isTarn = true;
        New_Room = -1;
        Code_Error_Occured = false;
        if (Function_Find("layer_get_id") < 0) CLayerManager::InitLayerFunctions();
        ASSERT_TRUE(LoadObjects(Objects()));
        Create_Object_Lists();
        CLayerManager::Init();
        Room_Init();
        Room_Set_maxid(100100);
    }

    void TearDown() override
    {
        if (m_started) Run_EndGame();
        g_fRoomRunning = false;
        Room_Free();
        CLayerManager::Close();
        CLayerManager::m_nTargetRoom = -1;
        CLayerManager::m_ForceDepth = false;
        CLayerManager::m_ForcedDepth = 0;
        CLayerManager::m_TiledataMask = 0x7FFFFFFF;
        FINALIZE_Run_Main();
        Background_Init();
        g_pWADBaseAddress = g_pWADEndAddress = nullptr;
        g_InstanceChangeArray.Clear();
        g_InstanceChangeDepth.Clear();
        g_InstanceActivateDeactive.Clear();
        New_Room = -1;
        g_isTarn = false;
        ObjectWorld::TearDown();
        FINALIZE_Object_Lists();
        FINALIZE_Object_Main();
        g_wadVersion = 0;
        init_csol = m_saved[0];
        dbg_csol = m_saved[1];
        rel_csol = m_saved[2];
    }

    // The object types of the world (loaded before every test).
    virtual ObjectSlots Objects() const { return {Obj("Thing"), Obj("Child", kThing), Obj("Other")}; }

    // Builds and loads the tilesets and rooms (room order: the rooms in slot order), then starts
    // the game in the first one.
    void Start(const std::vector<std::optional<PackRoom>>& rooms = {MainRoom(), OtherRoom()},
               const std::vector<std::optional<PackBackground>>& tilesets = WorldTilesets())
    {
        PackFile file;
        Pack_Header(file, PackHeader{});
        Pack_Backgrounds(file, tilesets);
        Pack_Rooms(file, rooms);
        m_file = file.Build();
        g_pWADBaseAddress = m_file.data();
        g_pWADEndAddress = m_file.data() + m_file.size();
        g_wadVersion = 17;
        ASSERT_TRUE(LoadChunk("BGND", Background_Load));
        ASSERT_TRUE(LoadChunk("ROOM", Room_Load));
        std::vector<int32_t> order;
        for (size_t i = 0; i < rooms.size(); ++i)
            if (rooms[i]) order.push_back(int32_t(i));
        Room_LoadOrder(order.data(), int32_t(order.size()));
        StartGame();
        m_started = true;
        // The collector takes its dynamic roots (the layer script instance) while a room runs.
        g_fRoomRunning = true;
        ASSERT_NE(Run_Room, nullptr);
        m_debug.text.clear();
    }

    bool LoadChunk(const char* tag, bool (*loader)(WadReader&, const WadChunk&))
    {
        const WadChunk chunk = ChunkOf(m_file, tag);
        WadReader wad(m_file.data(), m_file.size());
        wad.Enter(chunk);
        const bool loaded = loader(wad, chunk);
        EXPECT_STREQ(wad.error, "");
        return loaded;
    }

    // Calls a registered row as the built-in gate does: the result released, no other, the
    // argument count and a contiguous copy of the arguments, g_pFunction naming the row.
    Called Call(const char* name, const std::vector<TestValue>& args = {}, CInstance* self = nullptr)
    {
        TestValue result;
        return Call(name, args, result, self);
    }

    // As above, keeping the result value in `result`.
    Called Call(const char* name, const std::vector<TestValue>& args, TestValue& result,
                CInstance* self = nullptr)
    {
        Called out;
        const int id = Function_Find(name);
        if (id < 0)
        {
            ADD_FAILURE() << "no row " << name;
            return out;
        }
        std::vector<RValue> raw;
        for (const TestValue& arg : args)
            raw.push_back(arg.v);
        m_debug.text.clear();
        {
            ScopedOverride named(g_pFunction, &the_functions[id]);
            try
            {
                the_functions[id].routine(result.v, self, nullptr, int(raw.size()), raw.data());
            }
            catch (const QXKSCException& e)
            {
                out.error = e.Message() ? e.Message() : "";
            }
        }
        out.result = Show(result.v);
        out.console = m_debug.text;
        return out;
    }

    // The result text of a call that raises nothing and prints nothing.
    std::string Quiet(const char* name, const std::vector<TestValue>& args = {})
    {
        const Called called = Call(name, args);
        EXPECT_EQ(called.error, "") << name;
        EXPECT_EQ(called.console, "") << name;
        return called.result;
    }

    // The number a quiet call gives.
    double Number(const char* name, const std::vector<TestValue>& args = {})
    {
        TestValue result;
        const Called called = Call(name, args, result);
        EXPECT_EQ(called.error, "") << name;
        EXPECT_EQ(KIND_RValue(&result.v), VALUE_REAL) << name;
        return result.v.val;
    }

    // The id of an element made by a create row.
    int32_t Make(const char* name, const std::vector<TestValue>& args) { return int32_t(Number(name, args)); }

    static CRoom* Template(int32_t room) { return Room_Data(room); }

    // The id of the first element of `type` on layer `name` of `room` (the running room by
    // default); -1 when there is none.
    static int32_t ElementId(const char* name, int32_t type, CRoom* room = nullptr)
    {
        CLayer* layer = CLayerManager::GetLayerFromName(room ? room : Run_Room, name);
        for (CLayerElementBase* at = layer ? layer->m_elements.m_pFirst : nullptr; at; at = at->m_pNext)
            if (at->m_type == type) return at->m_id;
        return -1;
    }

    static CLayer* LayerNamed(const char* name) { return CLayerManager::GetLayerFromName(Run_Room, name); }

    // Makes each call of the table and compares what it gave.
    void Expect(const std::vector<CallCase>& cases)
    {
        for (const CallCase& c : cases)
            EXPECT_EQ(Call(c.name, c.args), c.expected) << c.name;
    }

    // A call's expected outcome: a quiet result, a result with a console line, an error.
    static Called Gives(const std::string& result, const std::string& console = "")
    {
        return Called{result, "", console};
    }
    static Called Raises(const std::string& error, const std::string& result = "-1")
    {
        return Called{result, error, ""};
    }

    CaptureConsole m_startup, m_debug;
    TraceCodeTable m_table;
    std::vector<uint8_t> m_file;
    bool m_started = false;

private:
    tagIConsole* m_saved[3] = {};
};

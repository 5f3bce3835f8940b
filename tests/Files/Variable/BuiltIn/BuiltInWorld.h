#pragma once
// Worlds for the built-in variable tests. BuiltInTableWorld: the table as start-up registers it,
// in an object world. BuiltInGame: a packer-built game (objects, a sprite, rooms) started in
// process through the runner's own start-up, with the compiled-code rows traced. Variables are
// read and written through the access path by name, as compiled code reaches them by id.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/RoomWorld.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_Main.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/Sprites.h"
#include "support/ObjectWorld.h"
#include "support/RunnerHarness.h"
#include "support/TraceCodeTable.h"

// Access by name through the access path.
inline int32_t BuiltInId(const char* name)
{
    const int32_t id = Variable_BuiltIn_Find(name);
    EXPECT_GE(id, 0) << name;
    return id;
}
inline TestValue Get(QXObjectBase* object, const char* name, int32_t index = ARRAY_INDEX_NONE)
{
    TestValue out;
    Variable_GetValue_Direct(object, BuiltInId(name), index, &out.v, false, false);
    return out;
}
inline double GetReal(QXObjectBase* object, const char* name, int32_t index = ARRAY_INDEX_NONE)
{
    TestValue value = Get(object, name, index);
    EXPECT_EQ(KIND_RValue(&value.v), VALUE_REAL) << name;
    return value.v.val;
}
inline uint32_t KindOf(QXObjectBase* object, const char* name, int32_t index = ARRAY_INDEX_NONE)
{
    TestValue value = Get(object, name, index);
    return KIND_RValue(&value.v);
}
// A global row read as text ("<not a string>" when it is none).
inline std::string GetText(const char* name)
{
    TestValue value = Get(nullptr, name);
    if (KIND_RValue(&value.v) != VALUE_STRING) return "<not a string>";
    const char* text = RValue_Text(&value.v);
    return text ? text : "";
}
inline void Set(QXObjectBase* object, const char* name, const TestValue& value,
                int32_t index = ARRAY_INDEX_NONE)
{
    TestValue copy = value;
    Variable_SetValue_Direct(object, BuiltInId(name), index, &copy.v);
}
inline void Set(QXObjectBase* object, const char* name, double number, int32_t index = ARRAY_INDEX_NONE)
{
    Set(object, name, Real(number), index);
}

class BuiltInTableWorld : public ObjectWorld
{
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        INITIALIZE_Variable_BuiltIn();
    }
    void TearDown() override
    {
        FINALIZE_Variable_Main();
        g_nStartGlobalVariables = 0;
        New_Room = -1;
        ObjectWorld::TearDown();
    }
};

// The placed instance of the standard room, its instance layer, its sprite's size.
constexpr int32_t kPlacedId = 100001;
constexpr int32_t kInstanceLayerId = 7;
constexpr int32_t kSpriteWidth = 32, kSpriteHeight = 16;

// A game for the runner: the header's layout, object types, sprites, rooms (the room order is
// every room in turn) and game constants.
struct TestGame
{
    bool newerLayout = true;
    std::vector<std::optional<PackObject>> objects;
    std::vector<std::optional<PackSprite>> sprites;
    std::vector<PackRoom> rooms;
    std::vector<PackConstant> constants;
    int64_t timeOfDay = 0; // the clock's time of day at start-up, microseconds since the epoch
};

// A sprite of `frames` opaque frames of 32 × 16 pixels, origin (4, 2), a full box.
inline PackSprite TestSprite(const char* name, int frames = 1)
{
    PackSprite sprite;
    sprite.name = name;
    PackImage image;
    image.width = kSpriteWidth;
    image.height = kSpriteHeight;
    image.pixels.assign(size_t(kSpriteWidth * kSpriteHeight), 0xFF0000FFu);
    sprite.frames.assign(size_t(frames), image);
    sprite.xOrigin = 4;
    sprite.yOrigin = 2;
    sprite.bboxMode = 1;
    sprite.collisionKind = 0;
    return sprite;
}

// The standard game: "oThing" (sprite "sThing" of 4 frames) placed once at (10, 20) on the
// instance layer of "rm_test".
inline TestGame StandardGame(std::vector<PackEvent> events = {})
{
    TestGame game;
    PackObject thing = Obj("oThing", -1, std::move(events));
    thing.sprite = 0;
    game.objects = {thing};
    game.sprites = {TestSprite("sThing", 4)};
    PackRoom room;
    room.name = "rm_test";
    room.caption = "Test room";
    room.instances = {Placed(0, kPlacedId, 10, 20)};
    room.layers = std::vector<PackLayer>{InstanceLayer("Instances", kInstanceLayerId, 0, {kPlacedId})};
    game.rooms = {room};
    return game;
}

class BuiltInGame : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_runner.reset();
        if (m_savedStartup) init_csol = m_savedStartup;
        g_fSuppressErrors = false;
    }

    // Packs the game and starts it in the runner: the first room is running afterwards.
    void Start(const TestGame& game)
    {
        m_runner.reset();
        if (m_savedStartup) init_csol = m_savedStartup;
        PackFile file;
        PackHeader header;
        header.projectName = "BuiltIns";
        header.runtimeMajor = game.newerLayout ? 2 : 1;
        for (int32_t i = 0; i < int32_t(game.rooms.size()); ++i)
            header.roomOrder.push_back(i);
        Pack_Header(file, header);
        PackOptions options;
        options.constants = game.constants;
        Pack_Options(file, options);
        Pack_Scripts(file, {});
        Pack_GlobalScripts(file, {});
        Pack_GameEndScripts(file, {});
        Pack_EmptyFunctions(file);
        if (!game.sprites.empty()) Pack_Sprites(file, game.sprites, game.newerLayout);
        Pack_Objects(file, game.objects, 17);
        std::vector<std::optional<PackRoom>> rooms(game.rooms.begin(), game.rooms.end());
        Pack_Rooms(file, rooms, 17);
        m_runner = std::make_unique<RunnerHarness>(m_table.Record());
        m_runner->clock.timeOfDay = game.timeOfDay;
        // The start-up console, to see what start-up announces.
        m_savedStartup = init_csol;
        init_csol = &m_runner->debug;
        ASSERT_TRUE(m_runner->Start(file.Build())) << m_runner->debug.text;
    }

    static CInstance* Placed() { return CInstance::Find(kPlacedId); }

    TraceCodeTable m_table;
    std::unique_ptr<RunnerHarness> m_runner;

private:
    tagIConsole* m_savedStartup = nullptr;
};

#pragma once
// A headless one-room game for the built-in variable tests: the variable table as start-up
// registers it, object types and a room built by the packer and loaded by their loaders, the
// room started as the game starts it, a fixed clock. Variables are read and written through the
// access path by name, as compiled code reaches them by id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/ValueTestSupport.h"
#include "Files/Instance/Array.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Runner.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Timing.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "Tools/Packer/Rooms.h"
#include "support/ObjectFile.h"

// The id of the instance the standard room places, and the id of its instance layer.
constexpr int32_t kPlacedId = 100001;
constexpr int32_t kInstanceLayerId = 7;

class BuiltInWorld : public ObjectFileWorld
{
protected:
    void SetUp() override
    {
        ObjectFileWorld::SetUp();
        delete Run_Room;
        Run_Room = nullptr;
        INITIALIZE_Variable_BuiltIn();
        Timing_SetTestClock(&clock);
        Timing_Init();
        g_isTarn = false;
        Room_Init();
        CLayerManager::Init();
    }
    void TearDown() override
    {
        if (m_started) Run_EndGame();
        Room_Free();
        CLayerManager::Close();
        FINALIZE_Run_Main();
        Run_Running = false;
        New_Room = -1;
        g_InstanceChangeDepth.Clear();
        g_CollisionHooks = CollisionHooks{};
        g_isTarn = false;
        Sprite_Init();
        FINALIZE_Variable_Main();
        g_nStartGlobalVariables = 0;
        ObjectFileWorld::TearDown();
    }

    // Loads the object types and one room (from the packer), then starts the game in it.
    void StartGame(const ObjectSlots& objects, const PackRoom& room)
    {
        ASSERT_TRUE(LoadObjects(objects));
        PackFile file;
        Pack_Header(file, PackHeader{});
        Pack_Rooms(file, {room});
        std::vector<uint8_t> bytes = file.Build();
        m_roomFile = bytes;
        std::string error;
        ASSERT_TRUE(LoadPackedChunk(m_roomFile, "ROOM", Room_Load, 17, &error)) << error;
        const int32_t order[] = {0};
        ASSERT_TRUE(Room_LoadOrder(order, 1));
        Run_Running = true;
        m_started = true;
        ::StartGame();
        ASSERT_NE(Run_Room, nullptr);
    }

    // A room placing one instance of object 0 at (`x`, `y`) on an instance layer.
    static PackRoom OneInstanceRoom(int32_t x = 10, int32_t y = 20)
    {
        PackRoom room;
        room.name = "rm_test";
        room.caption = "Test room";
        PackPlacedInstance placed;
        placed.x = x;
        placed.y = y;
        placed.object = 0;
        placed.id = kPlacedId;
        room.instances = {placed};
        PackLayer layer;
        layer.name = "Instances";
        layer.id = kInstanceLayerId;
        layer.type = kPackLayerInstances;
        layer.instances = {kPlacedId};
        room.layers = std::vector<PackLayer>{layer};
        return room;
    }

    static CInstance* Placed() { return CInstance::Find(kPlacedId); }

    // A sprite made in code: `width` × `height` with its origin, `frames` frames, a full box.
    static int32_t AddSprite(int32_t width, int32_t height, int32_t xOrigin = 0, int32_t yOrigin = 0,
                             int32_t frames = 1)
    {
        const int32_t index = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Data(index);
        sprite->m_width = width;
        sprite->m_height = height;
        sprite->m_xOrigin = xOrigin;
        sprite->m_yOrigin = yOrigin;
        sprite->m_numFrames = frames;
        sprite->m_bbox = tagQXRECT{0, 0, width - 1, height - 1};
        return index;
    }

    // Access by name through the access path, as compiled code does by id.
    static int32_t Id(const char* name)
    {
        const int32_t id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    static TestValue Get(QXObjectBase* object, const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        TestValue out;
        Variable_GetValue_Direct(object, Id(name), index, &out.v, false, false);
        return out;
    }
    static double GetReal(QXObjectBase* object, const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        TestValue value = Get(object, name, index);
        EXPECT_EQ(KIND_RValue(&value.v), VALUE_REAL) << name;
        return value.v.val;
    }
    static std::string GetText(const char* name)
    {
        TestValue value = Get(nullptr, name);
        EXPECT_EQ(KIND_RValue(&value.v), VALUE_STRING) << name;
        const char* text = RValue_Text(&value.v);
        return text ? text : "";
    }
    static void Set(QXObjectBase* object, const char* name, TestValue value, int32_t index = ARRAY_INDEX_NONE)
    {
        Variable_SetValue_Direct(object, Id(name), index, &value.v);
    }
    static void Set(QXObjectBase* object, const char* name, double number, int32_t index = ARRAY_INDEX_NONE)
    {
        Set(object, name, Real(number), index);
    }

    TimingTestClock clock;

private:
    bool m_started = false;
    std::vector<uint8_t> m_roomFile; // the room templates point into it
};

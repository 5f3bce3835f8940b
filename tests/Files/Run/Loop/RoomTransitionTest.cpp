// Game and room transitions over room templates made in code: the order of events at game and
// room start, a room change asked for during a room start, room end and game end, persistent
// instances carried with their layers, persistent rooms kept and resumed.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Code/CodeBlock.h"
#include "Files/Code/GC.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "LoopWorld.h"

namespace
{
using Trace = std::vector<std::string>;

// Rows: 0 Pre-Create, 1 Create, 2 Game Start, 3 Room Start, 4 Room End, 5 Game End, 6 Clean Up,
// 7 room creation code (A), 8 room creation code (B), 9 step.
constexpr int32_t kCreationA = 7, kCreationB = 8;

class RoomTransitions : public LoopWorld
{
protected:
    void SetUp() override
    {
        LoopWorld::SetUp();
        // The game makes its own running rooms (the fixture's room is deleted at its end).
        Run_Room = nullptr;
        const std::vector<PackEvent> events = {Ev(14, 0, 0), Ev(0, 0, 1), Ev(7, 2, 2),  Ev(7, 4, 3),
                                               Ev(7, 5, 4),  Ev(7, 3, 5), Ev(12, 0, 6), Ev(3, 0, 9)};
        PackObject keeper = Obj("Keeper", -1, events);
        keeper.persistent = true;
        Objects({Obj("Plain", -1, events), keeper});
        Room_Init();
        CLayerManager::Init();
        m_first = Room_Add();
        m_second = Room_Add();
        const int32_t order[] = {m_first, m_second};
        Room_LoadOrder(order, 2);
        Room_Data(m_first)->m_code = new CCode(kCreationA, false);
        Room_Data(m_second)->m_code = new CCode(kCreationB, false);
        Run_Running = true;
    }
    void TearDown() override
    {
        Run_EndGame();
        delete Room_Data(m_first)->m_code;
        delete Room_Data(m_second)->m_code;
        Room_Data(m_first)->m_code = Room_Data(m_second)->m_code = nullptr;
        Room_Free();
        CLayerManager::Close();
        FINALIZE_Run_Main();
        Run_Running = false;
        New_Room = -1;
        LoopWorld::TearDown();
    }

    // A placement of `objectIndex` in the room's template; its instance id.
    int32_t Place(int32_t room, int32_t objectIndex, float x = 0)
    {
        return Room_Data(room)->AddInstanceToStorage(x, 0, objectIndex);
    }
    static std::vector<CInstance*> Active()
    {
        std::vector<CInstance*> out;
        for (CInstance* at = Run_Room ? Run_Room->m_Active.m_pFirst : nullptr; at; at = at->m_pNext)
            out.push_back(at);
        return out;
    }
    // The trace since the last call, readable.
    static Trace Taken()
    {
        Trace out = Readable(g_trace);
        g_trace.clear();
        return out;
    }

    int32_t m_first = -1, m_second = -1;
};

TEST_F(RoomTransitions, GameStartRunsPlacedInstancesThenGameStartThenCreationCodeThenRoomStart)
{
    const std::string p1 = std::to_string(Place(m_first, 0)), p2 = std::to_string(Place(m_first, 0));
    StartGame();
    EXPECT_EQ(Taken(), (Trace{"0@" + p1, "1@" + p1, "0@" + p2, "1@" + p2, "2@" + p1, "2@" + p2, "7@0",
                              "3@" + p1, "3@" + p2}));
    EXPECT_EQ(Current_Room, m_first);
    EXPECT_TRUE(g_GameStarted);
    EXPECT_TRUE(CInstance::Find(std::stoi(p1))->m_InstFlags & INSTANCE_CREATED);

    // The creation code ran with the records of a room's creation code and a dummy self of id 0
    // that is not in the room.
    g_traceBodies[kCreationA] = [](CInstance* self, CInstance* other)
    {
        EXPECT_EQ(self, other);
        EXPECT_EQ(self->m_ObjectIndex, g_DummyObjectIndex);
        EXPECT_EQ(CInstance::Find(0), nullptr);
        EXPECT_EQ(Current_Object, -1);
        EXPECT_EQ(Current_Event_Type, -2);
        EXPECT_EQ(Current_Event_Number, -1);
    };
    SwitchRoom(m_first);
    EXPECT_EQ(Taken(), (Trace{"4@" + p1, "4@" + p2, "0@" + p1, "1@" + p1, "0@" + p2, "1@" + p2, "7@0",
                              "3@" + p1, "3@" + p2}));
}

TEST_F(RoomTransitions, ARoomChangeFromAFirstRoomCreationEventSkipsGameStartAndRoomStart)
{
    const int32_t placed = Place(m_first, 0);
    const int32_t other = Place(m_second, 0);
    g_traceBodies[1] = [placed, this](CInstance* self, CInstance*)
    {
        if (self->m_ID == placed) New_Room = m_second;
    };
    StartGame();
    const std::string p = std::to_string(placed), o = std::to_string(other);
    // The first room: its creation code runs, Game Start and Room Start do not; its end runs.
    // The second room: no Game Start.
    EXPECT_EQ(Taken(), (Trace{"0@" + p, "1@" + p, "7@0", "4@" + p, "0@" + o, "1@" + o, "8@0", "3@" + o}));
    EXPECT_EQ(Current_Room, m_second);
    EXPECT_EQ(New_Room, -1);
}

TEST_F(RoomTransitions, GameEndRunsRoomEndThenCleanUpOfPersistentInstancesThenGameEnd)
{
    const std::string plain = std::to_string(Place(m_first, 0));
    const std::string keeper = std::to_string(Place(m_first, 1));
    StartGame();
    EXPECT_TRUE(g_fRoomRunning) << "the collector offers the running room's roots";
    g_trace.clear();
    // A room change pending does not hold back the end events.
    New_Room = ROOM_END_GAME;
    Run_EndGame();
    EXPECT_EQ(Taken(), (Trace{"4@" + plain, "4@" + keeper, "6@" + keeper, "5@" + plain, "5@" + keeper}));
    EXPECT_EQ(New_Room, ROOM_END_GAME);
    EXPECT_EQ(Run_Room, nullptr);
    EXPECT_FALSE(g_fRoomRunning);
    EXPECT_EQ(Run_Room_List.m_Length, 0);
    EXPECT_EQ(persnumb, 0);
    EXPECT_EQ(Object_GetType(1)->m_Instances.m_Count, 0) << "no carried instance is left on its type";
    New_Room = -1;
}

TEST_F(RoomTransitions, PersistentInstancesAreCarriedInOrderAndGetNoCreateEvents)
{
    // Twelve persistent instances: the carried arrays grow from 10 to 10 + 6.
    std::vector<int32_t> keepers;
    for (int i = 0; i < 12; ++i)
        keepers.push_back(Place(m_first, 1, float(i)));
    const int32_t deactivated = Place(m_first, 1);
    // The second room places the first keeper again (same id): that placement is not made.
    Place(m_second, 1);
    RoomRecordList* stored = Room_Data(m_second)->m_pStorageInstances;
    std::memcpy(stored->m_pItems[stored->m_Count - 1] + 12, &keepers[0], 4);
    // And one instance of its own.
    const int32_t own = Place(m_second, 0);
    StartGame();
    CInstance::Find(deactivated)->SetDeactivated(true);
    g_InstanceActivateDeactive.AddUnique(CInstance::Find(deactivated));
    UpdateActiveLists();
    g_trace.clear();

    EndRoom(false);
    EXPECT_EQ(persnumb, 12);
    EXPECT_EQ(persinstcapacity, 16);
    StartRoom(m_second, false);
    std::vector<int32_t> ids;
    for (CInstance* instance : Active())
        ids.push_back(instance->m_ID);
    // The room's placement is made first; the carried instances join after it (equal depths), in
    // the order they were carried.
    std::vector<int32_t> expected = {own};
    expected.insert(expected.end(), keepers.begin(), keepers.end());
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(persinstcapacity, 0) << "freed once the instances joined the room";
    EXPECT_EQ(CInstance::Find(deactivated), nullptr) << "not carried, ended with its room";
    // Only the room's own placement gets creation events.
    for (const TraceEntry& entry : g_trace)
    {
        if (entry.row == 0 || entry.row == 1)
        {
            EXPECT_EQ(entry.self, own);
        }
    }
}

TEST_F(RoomTransitions, APersistentRoomKeepsItsInstancesAndIsResumedWithoutCreation)
{
    Room_Data(m_first)->m_persistent = true;
    const int32_t placed = Place(m_first, 0);
    StartGame();
    CInstance* instance = CInstance::Find(placed);
    instance->m_x = 77;
    SwitchRoom(m_second);
    EXPECT_EQ(CInstance::Find(placed), nullptr) << "parked off the id map";
    EXPECT_EQ(Object_GetType(0)->m_Instances.m_Count, 0) << "parked off its type's list";
    g_trace.clear();

    SwitchRoom(m_first);
    const std::string p = std::to_string(placed);
    EXPECT_EQ(Taken(), (Trace{"3@" + p})) << "no Create, no creation code: only Room Start";
    ASSERT_EQ(CInstance::Find(placed), instance);
    EXPECT_EQ(instance->m_x, 77);
    EXPECT_EQ(Object_GetType(0)->m_Instances.m_Count, 1);
}

TEST_F(RoomTransitions, ACarriedInstanceGoesToTheLayerOfItsNameMadeAtItsDepthWhenMissing)
{
    g_isTarn = true;
    CLayer* named = CLayerManager::AddLayer(Room_Data(m_first), 50, "Walkers");
    ASSERT_NE(named, nullptr);
    const int32_t keeper = Place(m_first, 1);
    const int32_t dynamic = Place(m_first, 1);
    StartGame();
    CInstance* walker = CInstance::Find(keeper);
    // The placement is bound to no layer element: put it on the named layer by hand, the other
    // one on a dynamic layer of its depth.
    CLayerManager::RemoveInstance(Run_Room, walker);
    CLayerManager::AddInstanceToLayer(Run_Room, CLayerManager::GetLayerFromName(Run_Room, "Walkers"), walker);
    walker->m_depth = 50.7f;
    CInstance* roamer = CInstance::Find(dynamic);
    roamer->SetDepth(-30);
    UpdateActiveLists();
    ASSERT_TRUE(CLayerManager::GetLayerFromID(Run_Room, roamer->m_LayerID)->m_dynamic);

    SwitchRoom(m_second);
    CLayer* made = CLayerManager::GetLayerFromName(Run_Room, "walkers");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_depth, 50);
    EXPECT_EQ(walker->m_LayerID, made->m_id);
    EXPECT_EQ(walker->m_depth, 50.0f);
    const CLayer* roaming = CLayerManager::GetLayerFromID(Run_Room, roamer->m_LayerID);
    ASSERT_NE(roaming, nullptr);
    EXPECT_TRUE(roaming->m_dynamic) << "a dynamic layer's name is not carried";
    EXPECT_EQ(roaming->m_depth, -30);
}
} // namespace

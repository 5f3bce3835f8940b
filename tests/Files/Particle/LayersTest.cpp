// Particle systems as layer elements of the newer layout: where a new system's element goes,
// depth changes, moving to a layer, clearing, and what a room change keeps; and the older
// layout, where systems stay off the rooms.
#include "Files/Room/Room_Layers.h"
#include "Files/Room/RoomWorld.h"
#include "ParticleWorld.h"

namespace
{
class ParticleLayers : public RoomWorld
{
protected:
    void SetUp() override
    {
        RoomWorld::SetUp();
        // Room 0 has "Back" (id 1, depth 100) and "Front" (id 2, depth -100); room 1 has only
        // "FRONT" (id 3, depth -300).
        PackRoom first, second;
        first.name = "rm0";
        first.layers = {InstanceLayer("Back", 1, 100, {}), InstanceLayer("Front", 2, -100, {})};
        second.name = "rm1";
        second.layers = {InstanceLayer("FRONT", 3, -300, {})};
        ASSERT_TRUE(Load({Obj("obj")}, {first, second}, {0, 1}));
        room = Start(0);
    }
    void TearDown() override
    {
        ParticleSystem_DestroyAll();
        RoomWorld::TearDown();
    }

    // The layer holding the system's element in the running room, or null.
    static CLayer* LayerOf(int32_t system)
    {
        CLayer* layer = nullptr;
        CLayerManager::GetElementFromID(Run_Room, ParticleSystem_Data(system)->elementId, &layer);
        return layer;
    }
    // A room change from the running room to template `next`, as the room end and start make it.
    void ChangeRoom(int32_t next)
    {
        ParticleSystem_RemoveAllFromLayers();
        room = Start(next);
        ParticleSystem_AddAllToLayers();
    }

    ParticleState state;
    CRoom* room = nullptr;
};
} // namespace

TEST_F(ParticleLayers, NewSystemsGoOnTheirLayerOrAtDepthZero)
{
    g_isTarn = true;
    const int32_t plain = ParticleSystem_Create(-1, true);
    ASSERT_NE(LayerOf(plain), nullptr);
    EXPECT_TRUE(LayerOf(plain)->m_dynamic);
    EXPECT_EQ(LayerOf(plain)->m_depth, 0);
    EXPECT_EQ(ParticleSystem_GetLayer(plain), LayerOf(plain)->m_id);
    const auto* element = static_cast<CLayerParticleElement*>(
        CLayerManager::GetElementFromID(room, ParticleSystem_Data(plain)->elementId));
    EXPECT_EQ(element->m_systemID, plain);

    const int32_t front = ParticleSystem_Create(2, false);
    EXPECT_EQ(ParticleSystem_GetLayer(front), 2);
    EXPECT_EQ(ParticleSystem_Data(front)->depth, -100);
    EXPECT_TRUE(ParticleSystem_Data(front)->destroyAtRoomEnd);

    EXPECT_EQ(ParticleSystem_Create(99, true), -1);
    EXPECT_EQ(CountParticleSystems(), 2) << "a missing layer makes no system";

    // Another target room: the element goes to depth 0 of the running room.
    CLayerManager::m_nTargetRoom = 1;
    const int32_t elsewhere = ParticleSystem_Create(3, true);
    ASSERT_GE(elsewhere, 0);
    EXPECT_EQ(LayerOf(elsewhere), LayerOf(plain));
    CLayerManager::m_nTargetRoom = -1;

    ParticleSystem_Clear(front);
    EXPECT_EQ(ParticleSystem_Data(front)->elementId, -1);
    EXPECT_EQ(ParticleSystem_GetLayer(front), -1);
    EXPECT_FALSE(ParticleSystem_Data(front)->destroyAtRoomEnd);
}

TEST_F(ParticleLayers, DepthChangesAndMovesReplaceTheElement)
{
    g_isTarn = true;
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t layersBefore = room->m_Layers.m_Count;
    ParticleSystem_Depth(system, 50.7f);
    ParticleSystem_ChangeDepth(system);
    ASSERT_NE(LayerOf(system), nullptr);
    EXPECT_EQ(LayerOf(system)->m_depth, 50);
    EXPECT_EQ(room->m_Layers.m_Count, layersBefore) << "the emptied dynamic layer at 0 went";

    ParticleSystem_Layer(system, 1);
    EXPECT_EQ(ParticleSystem_GetLayer(system), 1);
    EXPECT_EQ(ParticleSystem_Data(system)->depth, 100);

    // A layer that is missing puts the system back at its own depth rather than nowhere.
    ParticleSystem_Layer(system, 77);
    ASSERT_NE(LayerOf(system), nullptr);
    EXPECT_TRUE(LayerOf(system)->m_dynamic);
    EXPECT_EQ(LayerOf(system)->m_depth, 100);
    CLayerManager::m_nTargetRoom = 1;
    ParticleSystem_Layer(system, 3);
    EXPECT_EQ(LayerOf(system)->m_depth, 100) << "the target room is not the running one";
    CLayerManager::m_nTargetRoom = -1;
}

// At room end every system leaves; those not persistent go; the others come back at room start on
// the layer of the same name (found without regard to case, made at their depth when missing) or
// at their depth when their layer was dynamic.
TEST_F(ParticleLayers, RoomChangesKeepPersistentSystemsOnLayersOfTheSameName)
{
    g_isTarn = true;
    const int32_t front = ParticleSystem_Create(2, true);
    const int32_t back = ParticleSystem_Create(1, true);
    const int32_t gone = ParticleSystem_Create(1, false);
    const int32_t dynamic = ParticleSystem_Create(-1, true);
    ParticleSystem_Depth(dynamic, 40);
    ParticleSystem_ChangeDepth(dynamic);

    ChangeRoom(1);
    EXPECT_FALSE(ParticleSystem_Exists(gone));
    ASSERT_NE(LayerOf(front), nullptr);
    EXPECT_EQ(LayerOf(front)->m_id, 3) << "\"Front\" finds \"FRONT\"";
    ASSERT_NE(LayerOf(back), nullptr);
    EXPECT_STREQ(LayerOf(back)->m_pName, "Back");
    EXPECT_FALSE(LayerOf(back)->m_dynamic);
    EXPECT_EQ(LayerOf(back)->m_depth, 100) << "made at the system's depth";
    ASSERT_NE(LayerOf(dynamic), nullptr);
    EXPECT_TRUE(LayerOf(dynamic)->m_dynamic);
    EXPECT_EQ(LayerOf(dynamic)->m_depth, 40);
    EXPECT_EQ(ParticleSystem_Data(front)->depth, -100) << "the depth stays the system's own";
}

TEST_F(ParticleLayers, TheOlderLayoutKeepsSystemsOffTheRooms)
{
    g_isTarn = false;
    const int32_t layers = room->m_Layers.m_Count;
    const int32_t system = ParticleSystem_Create(2, false);
    ASSERT_GE(system, 0) << "the layer argument means nothing here";
    EXPECT_EQ(ParticleSystem_Data(system)->elementId, -1);
    ParticleSystem_Depth(system, 12);
    ParticleSystem_ChangeDepth(system);
    ParticleSystem_Layer(system, 1);
    EXPECT_EQ(room->m_Layers.m_Count, layers);
    ChangeRoom(1);
    EXPECT_TRUE(ParticleSystem_Exists(system));
    EXPECT_EQ(ParticleSystem_Data(system)->elementId, -1);
    EXPECT_EQ(ParticleSystem_Data(system)->depth, 12);
}

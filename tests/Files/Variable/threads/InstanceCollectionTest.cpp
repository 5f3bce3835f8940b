// Instances that leave the room are freed by the collector thread: their strings come back to
// the main thread and nothing is left registered.
#include <gtest/gtest.h>

#include <string>

#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/Timing.h"
#include "support/ObjectWorld.h"

namespace
{
// Fills a room with 300 instances that share one string, runs full collections while the room
// holds them and after it has let them go, and compares the number of registered objects and the
// string's reference count. An instance is kept as long as it is in the room; leaving through
// DeleteInstance or ClearInstances lets a collection free it.
class InstanceCollection : public ObjectWorld
{
protected:
    void SetUp() override
    {
        ObjectWorld_Start(true);
        g_GameTimer.SetFrameRate(2000.0);
        Object_Init();
        g_ObjectHash->Insert(0, new CObjectVT(0));
        Run_Room = new CRoom();
    }
    void TearDown() override
    {
        delete Run_Room;
        Run_Room = nullptr;
        ObjectWorld::TearDown();
        FINALIZE_Object_Main();
        g_GameTimer.SetFrameRate(0.0);
    }
};

TEST_F(InstanceCollection, RoomInstancesAreRootsUntilTheRoomDropsThem)
{
    RValue text{};
    QXCreateString(&text, "carried by every instance");
    const int32_t label = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "label");
    for (int32_t i = 0; i < 300; ++i)
    {
        auto* instance = new CInstance(0, 0, 100001 + i, 0, true);
        Run_Room->AddInstance(instance);
        COPY_RValue(instance->InternalGetQXVar(label), &text);
    }
    const int32_t registered = g_slotObjects.m_count;
    DoFullGC();
    EXPECT_EQ(g_slotObjects.m_count, registered) << "instances in a room survive";
    // 300 copies in the instances and the local one in text.
    EXPECT_EQ(text.pRefString->m_refCount.load(), 301);

    // Half leave through DeleteInstance, the rest with the room's list.
    for (int32_t i = 0; i < 300; i += 2)
        Run_Room->DeleteInstance(CInstance::Find(100001 + i), true);
    Run_Room->ClearInstances();
    // 100002 has the odd index 1, so the loop passed it over and only ClearInstances removed it.
    EXPECT_EQ(CInstance::Find(100002), nullptr);
    EXPECT_EQ(g_ObjectHash->Find(0)->m_InstancesRecursive.m_Count, 0);
    DoFullGC();
    DoFullGC();
    EXPECT_EQ(g_slotObjects.m_count, registered - 300);
    // Only the local copy is left, so each instance gave its reference back.
    EXPECT_EQ(text.pRefString->m_refCount.load(), 1);
    FREE_RValue(&text);
}
} // namespace

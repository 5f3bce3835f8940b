// The collector thread: churn of objects holding strings in cells and slots while the thread
// releases the dead ones, and the engine's shutdown afterwards.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Files/Instance/Array.h"
#include "Platform/Thread.h"
#include "support/ObjectWorld.h"

namespace
{
// Holds one reference of its own for as long as it lives, so a count of 1 means that every other
// copy is gone.
struct WatchedString
{
    RValue value{};
    explicit WatchedString(const char* text) { QXCreateString(&value, text); }
    ~WatchedString() { FREE_RValue(&value); }
    int32_t References() const { return value.pRefString->m_refCount.load(); }
};

class CollectorThread : public ObjectWorld
{
protected:
    void SetUp() override
    {
        ObjectWorld_Start(true);
        // A short frame keeps the wait for each batch short.
        g_GameTimer.SetFrameRate(2000.0);
    }
    void TearDown() override
    {
        // The world goes down while the short frame is still set; the rate returns to 0 only
        // afterwards.
        ObjectWorld::TearDown();
        g_GameTimer.SetFrameRate(0.0);
    }
};
} // namespace

TEST_F(CollectorThread, LoadStartsTheThread)
{
    // Must be an ASSERT: the next line dereferences the pointer.
    ASSERT_NE(g_pGCThread, nullptr);
    EXPECT_TRUE(g_pGCThread->m_bRunning.load());
    EXPECT_TRUE(g_UseMultithreadedGC);
}

TEST_F(CollectorThread, ChurnReleasesStringsAndArraysOffTheMainThread)
{
    WatchedString shared("shared by every object");
    RValue sharedArray{};
    sharedArray.pArray = ARRAY_RefAlloc();
    sharedArray.kind = VALUE_ARRAY;
    // The array now refers to the string too, so the string's count can reach 1 only after the
    // array is gone.
    SET_RValue_Array(&sharedArray, &shared.value, 0);
    AddGlobalObject(sharedArray.pArray); // the test holds it: keep it alive
    // A fixed seed repeats the same sequence of choices on each run.
    std::mt19937 random(7);
    // Objects still registered through AddGlobalObject. Each enters once, in the step that made
    // it, so each is removed once.
    std::vector<QXObjectBase*> kept;
    for (int step = 0; step < 1500; ++step)
    {
        QXObjectBase* object = QXObjectBase::Alloc(4, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, true);
        object->Add("text", ("own text " + std::to_string(step)).c_str(), 0);
        object->Add("shared", shared.value, 0);
        // Slots 0 and 2 get an empty string, slot 1 gets "slot text"; slot 3 is left for the
        // shared array.
        for (uint32_t i = 0; i < 3; ++i)
            QXCreateString(&object->m_slots[i], i % 2 ? "slot text" : "");
        {
            // Arrays in a slot and in a cell: one shared by every object, one of its own.
            ContextStackScope context(object);
            COPY_RValue(&object->m_slots[3], &sharedArray);
            RValue own{};
            own.pArray = ARRAY_RefAlloc();
            own.kind = VALUE_ARRAY;
            SET_RValue_Array(&own, &shared.value, 2);
            object->Add("own", own, 0);
            FREE_RValue(&own);
        }
        object->Add("array", sharedArray, 0);
        if (step % 5 == 0)
        {
            // Every fifth object forms a cycle: its "method" cell leads to the script reference,
            // whose "owner" cell leads back.
            auto* method = new CScriptRef(0, VALUE_UNSET);
            method->SetBoundSelf(shared.value);
            method->Add("owner", object, 0);
            object->Add("method", method, 0);
        }
        if (step % 7 == 0)
        {
            // Nothing in the test stores the container, so it does not keep the object reachable.
            auto* container = new GCObjectContainer();
            container->AddObject(object);
            container->Add("note", shared.value, 0);
        }
        if (random() % 4 == 0)
        {
            // Only 64 names exist, so later steps overwrite earlier ones and drop objects that
            // have already lived through some collections.
            std::string name = "keep" + std::to_string(random() % 64);
            g_pGlobal->Add(name.c_str(), ObjectValueOf(object), 0);
        }
        if (random() % 16 == 0)
        {
            AddGlobalObject(object);
            kept.push_back(object);
        }
        if (!kept.empty() && random() % 16 == 0)
        {
            RemoveGlobalObject(kept.back());
            kept.pop_back();
        }
        // About one step in eight names a generation from 0 to 3; the others pass -1.
        DoGenerationalGC(random() % 8 == 0 ? int(random() % 4) : -1);
    }
    // Let every object go; only the shared array stays.
    for (QXObjectBase* object : kept)
        RemoveGlobalObject(object);
    for (int i = 0; i < 64; ++i)
        g_pGlobal->Add(("keep" + std::to_string(i)).c_str(), 0.0, 0);
    DoFullGC();
    // The one reference left is the local sharedArray.
    EXPECT_EQ(Array_GetRef(sharedArray.pArray), 1) << "every copy held by a freed object was dropped";
    RemoveGlobalObject(sharedArray.pArray);
    FREE_RValue(&sharedArray);
    // The string is checked after shutdown, with the array's own reference already released above.
    ObjectWorld_Stop();
    EXPECT_EQ(g_slotObjects.m_count, 0);
    EXPECT_EQ(shared.References(), 1) << "every copy held by a freed object was dropped";
    // TearDown and the destructor of shared still run after this, so the world is started again
    // for them.
    ObjectWorld_Start(true);
}

TEST_F(CollectorThread, FullCollectionWaitsForTheThreadBatch)
{
    WatchedString shared("held");
    for (int i = 0; i < 300; ++i)
    {
        // No root refers to these objects, so all 300 are garbage at once.
        QXObjectBase* object = QXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        object->Add("held", shared.value, 0);
    }
    DoGenerationalGC(0); // the thread gets the batch
    DoFullGC();          // and the full collection drains it
    EXPECT_EQ(shared.References(), 1);
    // The clean counter has caught up with the build counter, so no batch is left pending.
    EXPECT_GE(g_ObjectGCcleanframe.load(), g_ObjectGCbuildframe.load());
}

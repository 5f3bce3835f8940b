#pragma once
// A fresh object world for collector tests: a new slot table and name tables, the global
// object and container as the game-data load makes them, the collector at its start; torn down
// by the engine's shutdown order, after which no object may be left registered.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/GameDataObjects.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Support/Timing.h"
#include "support/GameDataTeardown.h"

// Resets every collector switch and table: what the game-data load finds at start-up, before
// it makes the global objects.
inline void ObjectWorld_Reset()
{
    g_fGarbageCollection = true;
    g_fDoGC = true;
    g_fForceSingleGC = false;
    g_UseMultithreadedGC = g_TargetMultithreadedGC = true;
    g_fIsJSProject = false;
    g_ShouldDispose = true;
    g_fRoomRunning = false;
    // What a case without an object world left registered (a container's proxy, an instance's
    // static prototype) is the collector's, and no collector ran for it: freed as the engine's
    // shutdown frees it, where the new slot table below would lose it (a leak at exit).
    if (g_slotObjects.m_count > 0) GameData_StopObjects();
    Code_Variable_Init(0, 0, 0);
    g_nInstanceVariables = g_nGlobalVariables = 0;
    g_slotObjects.Init(128);
    for (CGCGeneration& generation : g_GCGens)
    {
        generation.Reset();
        generation.m_duration = 0;
    }
    g_GenToCollect = 0;
    g_GCframe = 0;
}

// ObjectWorld_Reset, then the global objects as the game-data load makes them. With `keepThread`
// the collector thread started by the load keeps running; otherwise it is stopped at once, and
// batches are released on the main thread when the next collection waits for them.
inline void ObjectWorld_Start(bool keepThread)
{
    ObjectWorld_Reset();
    LoadGameData_SetupObjects();
    if (!keepThread) EndGCThread();
}

// The engine's shutdown, then the free lists emptied.
inline void ObjectWorld_Stop()
{
    GameData_StopObjects();
}

// An object value holding `object` (no reference counting is involved for objects).
inline RValue ObjectValueOf(QXObjectBase* object)
{
    RValue value;
    value.pObj = object;
    value.flags = 0;
    value.kind = VALUE_OBJECT;
    return value;
}

class ObjectWorld : public ::testing::Test
{
protected:
    void SetUp() override { ObjectWorld_Start(false); }
    void TearDown() override
    {
        // A case's test clock is a local of the case, gone by now: the shutdown's collection reads
        // the clock.
        Timing_SetTestClock(nullptr);
        ObjectWorld_Stop();
        g_fIsJSProject = false; // as at start-up, for cases without an object world after this one
        EXPECT_EQ(g_slotObjects.m_count, 0) << "objects left registered after shutdown";
        for (QXObjectBase* head : QXObjectBase::ms_pFreeList)
            EXPECT_EQ(head, nullptr);
    }

    static QXObjectBase* NewStruct()
    {
        return QXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    }

    // A method whose native routine is `routine`.
    static CScriptRef* NewMethod(BuiltinRoutine routine)
    {
        auto* method = new CScriptRef(0, VALUE_UNSET);
        method->m_routine = routine;
        return method;
    }

    static bool Registered(const QXObjectBase* object)
    {
        for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
            if (g_slotObjects.m_objects[i] == object) return true;
        return false;
    }

    // A store through the copy rule, as compiled code makes it.
    static void Store(QXObjectBase* into, const char* name, QXObjectBase* object)
    {
        into->Add(name, ObjectValueOf(object), 0);
    }

    static QXObjectBase* Member(QXObjectBase* of, const char* name)
    {
        RValue* value = of->FindValue(name);
        return value && KIND_RValue(value) == VALUE_OBJECT ? value->pObj : nullptr;
    }

    static const char* Text(QXObjectBase* of, const char* name)
    {
        RValue* value = of->FindValue(name);
        return value && KIND_RValue(value) == VALUE_STRING ? RValue_Text(value) : nullptr;
    }
};

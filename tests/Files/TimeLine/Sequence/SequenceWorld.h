#pragma once
// A fresh object world for the sequence model, run once with the collector and once without
// (the parameter of SequenceWorld): empty sequence and curve tables, link ids counted from the
// next track id. Without the collector, owners destroy what they own; what the model never frees
// by design in that mode (keys, property objects) is swept at the end by a collection, so the
// world's own check (nothing left registered) still holds and the address sanitizer sees every
// double free.
#include <gtest/gtest.h>

#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/Exception.h"
#include "Files/Code/OwnedValue.h"
#include "Files/TimeLine/Sequence_Load.h"
#include "Files/TimeLine/Sequence_Manager.h"
#include "support/CaptureConsole.h"
#include "support/ObjectWorld.h"
#include "support/Raised.h"

// The collector setting a test ran under, for test names.
inline std::string CollectorName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Collector" : "NoCollector";
}

class SequenceWorld : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        m_savedDebug = dbg_csol;
        dbg_csol = &debug;
        ObjectWorld_Start(false);
        g_fGarbageCollection = GetParam();
        Sequence_Init();
    }

    void TearDown() override
    {
        FINALIZE_Sequence_Main();
        if (!g_fGarbageCollection)
        {
            // Objects made without the collector are in no generation's range yet.
            g_fGarbageCollection = true;
            for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
                if (g_slotObjects.m_objects[i])
                    for (CGCGeneration& generation : g_GCGens)
                        generation.UpdateRange(i);
        }
        ObjectWorld_Stop();
        EXPECT_EQ(g_slotObjects.m_count, 0) << "objects left registered after shutdown: " << LeftOver();
        dbg_csol = m_savedDebug;
    }

    // The classes of the objects still registered.
    static std::string LeftOver()
    {
        std::string names;
        for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
            if (QXObjectBase* object = g_slotObjects.m_objects[i])
                names += std::string(object->m_class ? object->m_class : "?") + " ";
        return names;
    }

    bool Collecting() const { return GetParam(); }

    // One full collection; sequence-model objects nothing reaches are freed.
    static void Collect() { DoFullGC(); }

    // Property `name` of `object` read as a whole or at `index` into `out` (released first).
    static void Get(QXObjectBase* object, const char* name, RValue& out, int32_t index = ARRAY_INDEX_NONE)
    {
        RValue* property = object->FindValue(name);
        ASSERT_NE(property, nullptr) << name;
        GET_RValue_Property(&out, property, index);
    }
    static double GetReal(QXObjectBase* object, const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        OwnedValue out;
        Get(object, name, out.v, index);
        return KIND_RValue(&out.v) == VALUE_REAL ? out.v.val : -99999;
    }
    // Property `name` of `object` written as a whole or at `index`.
    static void Set(QXObjectBase* object, const char* name, RValue value, int32_t index = ARRAY_INDEX_NONE)
    {
        RValue* property = object->FindValue(name);
        ASSERT_NE(property, nullptr) << name;
        SET_RValue_Property(property, &value, index);
    }
    // A real value, and an array value of objects (the caller frees it).
    static RValue Real(double value)
    {
        RValue out;
        SetReal(&out, value);
        return out;
    }
    static RValue ObjectArray(std::initializer_list<QXObjectBase*> objects)
    {
        RValue out;
        out.pArray = ARRAY_RefAlloc();
        out.flags = 0;
        out.kind = VALUE_ARRAY;
        for (QXObjectBase* object : objects)
        {
            const RValue entry = ObjectValueOf(object);
            AddRValueToArray(out.pArray, &entry);
        }
        return out;
    }

    CaptureConsole debug;

    // Whether the slot table still holds `object`.
    static bool Registered(const QXObjectBase* object)
    {
        for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
            if (g_slotObjects.m_objects[i] == object) return true;
        return false;
    }

private:
    tagIConsole* m_savedDebug = nullptr;
};

#pragma once
// A fresh object world for the sequence model, run once with the collector and once without
// (the parameter of SequenceWorld): empty sequence and curve tables, link ids counted from the
// next track id. Without the collector, owners destroy what they own; what the model never frees
// by design in that mode (keys, property objects) is swept at the end by a collection, so the
// world's own check (nothing left registered) still holds and the address sanitizer sees every
// double free.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Exception.h"
#include "Files/TimeLine/Sequence_Load.h"
#include "Files/TimeLine/Sequence_Manager.h"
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

    // Whether the slot table still holds `object`.
    static bool Registered(const QXObjectBase* object)
    {
        for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
            if (g_slotObjects.m_objects[i] == object) return true;
        return false;
    }
};

#pragma once
// A world for the step and its phases: object types from packer-built OBJT with events bound to
// the trace table, the per-event lists built, a running room, a fixed clock, and the step's
// seams (collisions, layer and background scrolling, the null renderer) recording into the same
// trace as the events. Torn down to the state the next test expects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Debug/Debug_Main.h"
#include "Files/Event/EventNames.h"
#include "Files/Event/Event_Types.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Null/NullRenderer.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Step.h"
#include "Files/Run/Runner.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Timing.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "support/ObjectFile.h"
#include "support/ScopedOverride.h"

// Trace entries of the seams: type kSeam and the seam's number.
constexpr int32_t kSeam = -1000;
constexpr int32_t kSeamCollision = 1, kSeamLayers = 2, kSeamScroll = 3, kSeamDrawRoom = 4;

inline void TraceSeam(int32_t seam)
{
    g_trace.push_back({-1, -1, kSeam, seam, -1});
}

// A readable form of a trace: "row@self" for events, the seam's name for seams.
inline std::vector<std::string> Readable(const std::vector<TraceEntry>& trace)
{
    static const char* const seams[] = {"", "collision", "layers", "scroll", "draw"};
    std::vector<std::string> out;
    for (const TraceEntry& entry : trace)
        out.push_back(entry.type == kSeam ? seams[entry.number]
                                          : std::to_string(entry.row) + "@" + std::to_string(entry.self));
    return out;
}

class LoopWorld : public ObjectFileWorld
{
protected:
    // The seams the step is traced through, put back as they were after each test.
    ScopedOverride<CollisionHooks> m_collision{g_CollisionHooks};
    ScopedOverride<RoomScrollHooks> m_scroll{g_RoomScrollHooks};
    ScopedOverride<NullRendererRecord> m_renderer{g_NullRenderer};

    void SetUp() override
    {
        ObjectFileWorld::SetUp();
        Timing_SetTestClock(&clock);
        Timing_Init();
        // The collision tree serves the tracking; its event phase is traced instead.
        g_CollisionHooks = CollisionTree_Hooks();
        g_CollisionHooks.handleCollision = [] { TraceSeam(kSeamCollision); };
        g_RoomScrollHooks.updateLayers = [](CRoom*) { TraceSeam(kSeamLayers); };
        g_RoomScrollHooks.scrollBackground = [](CRoom*) { TraceSeam(kSeamScroll); };
        g_NullRenderer = NullRendererRecord{};
        g_NullRenderer.trace = [](const char* call, int32_t)
        {
            if (std::string(call) == "Draw_Room") TraceSeam(kSeamDrawRoom);
        };
        Draw_Automatic = true;
        Cursor_Subimage = 0;
        g_isTarn = false;
    }
    void TearDown() override
    {
        g_InstanceChangeDepth.Clear();
        g_DoResizeEvent = false;
        g_isTarn = false;
        g_CM.Clean();
        FINALIZE_Timeline_Main();
        Sprite_Init();
        ObjectFileWorld::TearDown();
    }

    // Loads the object types and builds the per-event lists as the game start does.
    void Objects(const ObjectSlots& objects)
    {
        ASSERT_TRUE(LoadObjects(objects));
        Create_Object_Lists();
    }

    TimingTestClock clock;
};

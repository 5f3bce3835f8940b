#pragma once
// The world generation of the spawner's alarms: thirteen passes, each a count variable of the
// spawner counted down to 0, one instance made per count at a random point (x drawn before y).
// Alarm 0 runs every pass; alarm 1 (the tutorial) only the water bodies. The instances check
// their own spot in their create events and move or remove themselves.
#include <array>

#include "Game/Support/World.h"

struct WorldPass
{
    const VariableRef* count; // the spawner's count variable
    double start;             // its start value
    int32_t object;
    // The range of both coordinates, or the running room's size when `roomSized`.
    double low, high;
    bool roomSized;
    const VariableRef* xVar; // where the spawner keeps the point drawn (null: a local value)
    const VariableRef* yVar;
    const char* layer;
    bool berryKind; // a surviving instance gets `evolveBsh` := 1 (int64) after its create event
};

// In the order the counts are set and the passes run.
inline constexpr std::array<WorldPass, 13> kWorldPasses = {{
    {&g_VAR_waterBodyPlaceNum, 25, oBodyWater, 3273, 12745, false, nullptr, nullptr, "InstancesDeactivate",
     false},
    {&g_VAR_treePlaceNumFirst, 4500, oGrownTree, 0, 0, true, &g_VAR_treeX, &g_VAR_treeY,
     "InstancesDeactivate", false},
    {&g_VAR_treePlaceNumSecond, 4500, oGrownTree, 0, 0, true, &g_VAR_treeX, &g_VAR_treeY,
     "InstancesDeactivate", false},
    {&g_VAR_treePlaceNumIslands, 150, oGrownTree, 0, 0, true, &g_VAR_treeX, &g_VAR_treeY,
     "InstancesDeactivate", false},
    {&g_VAR_bushPlaceNum, 4000, oBush, 0, 0, true, &g_VAR_bushX, &g_VAR_bushY, "InstancesDeactivate", false},
    {&g_VAR_bushPlaceNumIslands, 80, oBush, 0, 0, true, &g_VAR_bushX, &g_VAR_bushY, "InstancesDeactivate",
     false},
    {&g_VAR_berryBushPlaceNum, 500, oBerryBush, 0, 0, true, &g_VAR_berryBushX, &g_VAR_berryBushY,
     "InstancesDeactivate", true},
    {&g_VAR_berryBushPlaceNumIslands, 20, oBerryBush, 0, 0, true, &g_VAR_berryBushX, &g_VAR_berryBushY,
     "InstancesDeactivate", true},
    {&g_VAR_rockPlaceNum, 3000, oSmallRock, 3072, 12944, false, nullptr, nullptr, "InstancesDeactivate",
     false},
    {&g_VAR_canoepartsNum, 150, oCanoeParts, 3072, 12944, false, nullptr, nullptr, "InstancesDeactivate",
     false},
    {&g_VAR_birdSpawnNum, 235, oBird, 3136, 12872, false, &g_VAR_birdX, &g_VAR_birdY, "InstancesActivate",
     false},
    {&g_VAR_deerSpawnNum, 300, oDeer, 3136, 12872, false, &g_VAR_deerX, &g_VAR_deerY, "InstancesActivate",
     false},
    {&g_VAR_wolfSpawnNum, 75, oWolf, 3136, 12872, false, &g_VAR_wolfX, &g_VAR_wolfY, "InstancesActivate",
     false},
}};

// Sets the pass's count to its start value.
inline void StartWorldPass(CInstance* self, const WorldPass& pass)
{
    SetVar(self, *pass.count, QXRValue(pass.start));
}

// Runs the pass until its count is 0.
inline void RunWorldPass(CInstance* self, CInstance* other, const WorldPass& pass)
{
    QXRValue layer, evolved;
    layer = pass.layer;
    evolved = 1LL;
    while (Var(self, *pass.count) > 0)
    {
        const double xHigh = pass.roomSized ? Real(BuiltinVar(self, g_VAR_room_width)) : pass.high;
        const double x = QXKSC_random_range(pass.roomSized ? 0 : pass.low, xHigh);
        if (pass.xVar) SetVar(self, *pass.xVar, QXRValue(x));
        const double yHigh = pass.roomSized ? Real(BuiltinVar(self, g_VAR_room_height)) : pass.high;
        const double y = QXKSC_random_range(pass.roomSized ? 0 : pass.low, yHigh);
        if (pass.yVar) SetVar(self, *pass.yVar, QXRValue(y));
        QXRValue made = CreateOnLayer(self, other, x, y, layer, pass.object);
        if (pass.berryKind && QXKSC_instance_exists(self, other, INT32_RValue(&made)))
            QXKSC_Variable_SetValue(INT32_RValue(&made), g_VAR_evolveBsh.id, ARRAY_INDEX_NONE, &evolved);
        SetVar(self, *pass.count, Var(self, *pass.count) - 1);
    }
}

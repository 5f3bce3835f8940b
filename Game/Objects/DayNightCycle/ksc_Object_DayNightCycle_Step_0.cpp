// The step event of DayNightCycle: game time runs (1.25 game seconds a step) while the world is
// ready and the game not paused, draining food and water each game minute and starting a new day
// at hour 24, which tops the small rocks up to 3000; every eighth day animals and plants are
// respawned; wolves come in a batch at night; the night overlay follows the hour in half-hour rows.
#include <array>
#include <cmath>

#include "Game/Support/World.h"

namespace
{
struct DarknessRow
{
    double hours, darkness, merge;
};
// Opacity and colour mix of the night overlay by half hour: darkest from 21:00 to 3:00, lightest
// at noon.
constexpr std::array<DarknessRow, 48> kDarkness = {{
    {0, 0.7, 0.1},     {0.5, 0.7, 0.1},   {1, 0.7, 0.1},     {1.5, 0.7, 0.1},   {2, 0.7, 0.1},
    {2.5, 0.7, 0.1},   {3, 0.7, 0.1},     {3.5, 0.65, 0.1},  {4, 0.6, 0.2},     {4.5, 0.55, 0.2},
    {5, 0.5, 0.3},     {5.5, 0.45, 0.3},  {6, 0.4, 0.4},     {6.5, 0.38, 0.4},  {7, 0.35, 0.5},
    {7.5, 0.32, 0.5},  {8, 0.3, 0.6},     {8.5, 0.29, 0.6},  {9, 0.27, 0.8},    {9.5, 0.25, 0.8},
    {10, 0.23, 0.9},   {10.5, 0.21, 0.9}, {11, 0.2, 1},      {11.5, 0.15, 1},   {12, 0.1, 1},
    {12.5, 0.15, 1},   {13, 0.2, 1},      {13.5, 0.22, 1},   {14, 0.25, 0.9},   {14.5, 0.28, 0.9},
    {15, 0.3, 0.8},    {15.5, 0.32, 0.8}, {16, 0.35, 0.7},   {16.5, 0.38, 0.7}, {17, 0.4, 0.5},
    {17.5, 0.42, 0.5}, {18, 0.45, 0.4},   {18.5, 0.48, 0.4}, {19, 0.5, 0.3},    {19.5, 0.55, 0.3},
    {20, 0.6, 0.2},    {20.5, 0.65, 0.2}, {21, 0.7, 0.1},    {21.5, 0.7, 0.1},  {22, 0.7, 0.1},
    {22.5, 0.7, 0.1},  {23, 0.7, 0.1},    {23.5, 0.7, 0.1},
}};

constexpr double kStockedRocks = 3000;
constexpr int32_t kRespawnDays = 7; // the periodic respawn runs when more days than this have passed
// Night, for the night wolves: as the wolves attack, after 20:00 and before 4:00.
constexpr double kNightAfter = 20, kNightBefore = 4;

struct Batch
{
    int32_t object;
    const VariableRef* xVar; // the clock keeps the last point drawn
    const VariableRef* yVar;
    const char* layer;
    bool removedInView; // an instance standing inside the view is destroyed at once
};
constexpr Batch kRockBatch = {oSmallRock, &g_VAR_rockX, &g_VAR_rockY, "InstancesDeactivate", true};
constexpr Batch kBirdBatch = {oBird, &g_VAR_birdX, &g_VAR_birdY, "Instances", false};
constexpr Batch kDeerBatch = {oDeer, &g_VAR_deerX, &g_VAR_deerY, "Instances", false};
constexpr Batch kWolfBatch = {oWolf, &g_VAR_wolfX, &g_VAR_wolfY, "Instances", false};
constexpr Batch kTreeBatch = {oGrownTree, &g_VAR_treeX, &g_VAR_treeY, "InstancesDeactivate", true};
constexpr Batch kBushBatch = {oBush, &g_VAR_bushX, &g_VAR_bushY, "InstancesDeactivate", true};
constexpr Batch kSaplingBatch = {oBerryBushGrow, &g_VAR_bushBerryX, &g_VAR_bushBerryY, "InstancesActivate",
                                 true};

// `count` instances of the batch, each at a random point of the inner room (x drawn first). A
// night wolf is marked so that the morning can take it away again.
void RunBatch(CInstance* self, CInstance* other, const Batch& batch, double count, bool nightWolf = false)
{
    QXRValue layer, marked(1.0);
    layer = batch.layer;
    for (double i = 0; i < count; ++i)
    {
        const double x = QXKSC_random_range(3072, 12944);
        SetVar(self, *batch.xVar, QXRValue(x));
        const double y = QXKSC_random_range(3072, 12944);
        SetVar(self, *batch.yVar, QXRValue(y));
        QXRValue made = CreateOnLayer(self, other, x, y, layer, batch.object);
        if (nightWolf)
            QXKSC_Variable_SetValue(INT32_RValue(&made), g_VAR_nightWolf.id, ARRAY_INDEX_NONE, &marked);
        if (!batch.removedInView || !StandsInRect(self, other, made, ViewRectangle(self, other))) continue;
        QXRValue* target[] = {&made};
        QXKSC_instance_destroy(self, other, 1, target);
    }
}

// A share of the live instances of the kind, rounded up.
double Share(CInstance* self, CInstance* other, int32_t object, double fraction)
{
    return Ceil(self, other, CountOf(self, other, object) * fraction);
}

// The new day's rocks: every rock counts, also those the culling keeps deactivated (they are
// activated for the count and deactivated again by the next culling); counting only the rocks near
// the view would add close to 3000 rocks every day without bound.
void TopUpRocks(CInstance* self, CInstance* other)
{
    QXKSC_instance_activate_object(self, other, oSmallRock);
    RunBatch(self, other, kRockBatch, kStockedRocks - Ceil(self, other, CountOf(self, other, oSmallRock)));
}

void RunClock(CInstance* self, CInstance* other)
{
    SetVar(self, g_VAR_seconds, Var(self, g_VAR_seconds) + Var(self, g_VAR_timeIncrement));
    if (Var(self, g_VAR_seconds) >= 60)
    {
        SetVar(self, g_VAR_seconds, QXRValue(0.0));
        SetVar(self, g_VAR_minutes, Var(self, g_VAR_minutes) + 1);
        for (auto [stat, drain] : {std::pair{&g_VAR_hungerValue, 0.035}, {&g_VAR_thirstValue, 0.055}})
        {
            if (Global(*stat) - drain <= 0)
                SetGlobal(*stat, QXRValue(0.0));
            else
                SetGlobal(*stat, Global(*stat) - drain);
        }
    }
    if (Var(self, g_VAR_minutes) == 30 && Global(g_VAR_incremented) == 0)
    {
        SetVar(self, g_VAR_hours, Var(self, g_VAR_hours) + 0.5);
        SetGlobal(g_VAR_incremented, QXRValue(1.0));
    }
    if (Var(self, g_VAR_minutes) >= 60)
    {
        SetGlobal(g_VAR_hungerValue, Global(g_VAR_hungerValue) - 0.001);
        SetVar(self, g_VAR_minutes, QXRValue(0.0));
        SetVar(self, g_VAR_hours, Var(self, g_VAR_hours) + 0.5);
        SetVar(self, g_VAR_hoursDisplay, Var(self, g_VAR_hoursDisplay) + 1);
        SetGlobal(g_VAR_incremented, QXRValue(0.0));
    }
    if (!(Var(self, g_VAR_hours) >= 24)) return;

    // A new day.
    if (Global(g_VAR_trunkRepaired) == 1) SetGlobal(g_VAR_trunkDayRepair, Global(g_VAR_trunkDayRepair) - 1);
    SetVar(self, g_VAR_hours, QXRValue(0.0));
    SetVar(self, g_VAR_hoursDisplay, QXRValue(0.0));
    SetVar(self, g_VAR_day, Var(self, g_VAR_day) + 1);
    SetVar(self, g_VAR_dayRespawn, Var(self, g_VAR_dayRespawn) + 1);
    TopUpRocks(self, other);
    // 30 days a month, 12 months a year; `day` itself never resets (plants age by it).
    QXRValue months(Real(Var(self, g_VAR_day)) / 30), years(Real(Var(self, g_VAR_day)) / 360), whole;
    Builtin(self, other, whole, g_FUNC_floor, {&months});
    SetVar(self, g_VAR_month, QXRValue(std::fmod(Real(whole), 12)));
    Builtin(self, other, whole, g_FUNC_floor, {&years});
    SetVar(self, g_VAR_year, whole);
}

void Respawn(CInstance* self, CInstance* other)
{
    RunBatch(self, other, kBirdBatch, Share(self, other, oBird, 1.0 / 3));
    RunBatch(self, other, kDeerBatch, Share(self, other, oDeer, 1.0 / 3));
    RunBatch(self, other, kWolfBatch, Share(self, other, oWolf, 0.25));
    RunBatch(self, other, kTreeBatch, Share(self, other, oGrownTree, 0.25));
    RunBatch(self, other, kBushBatch, Share(self, other, oBush, 0.25));
    RunBatch(self, other, kSaplingBatch, Share(self, other, oBerryBushGrow, 0.25));
}

// One batch of half as many wolves again at the night's first step; in daytime the night wolves
// that stand outside the view go.
void NightWolves(CInstance* self, CInstance* other)
{
    const QXRValue hours = Var(self, g_VAR_hours);
    if (Compare(hours, QXRValue(kNightAfter)) > 0 || Compare(hours, QXRValue(kNightBefore)) < 0)
    {
        if (!(Var(self, g_VAR_respawnedWolf) == 0)) return;
        RunBatch(self, other, kWolfBatch, Share(self, other, oWolf, 0.5), true);
        SetVar(self, g_VAR_respawnedWolf, QXRValue(1.0));
        return;
    }
    SetVar(self, g_VAR_respawnedWolf, QXRValue(0.0));
    const ViewRect view = ViewRectangle(self, other);
    for (WithBlock with(self, other, int32_t(oWolf)); with.Next();)
    {
        if (!(Var(self, g_VAR_nightWolf) == 1)) continue;
        if (InRect(self, other, BuiltinVar(self, g_VAR_x), BuiltinVar(self, g_VAR_y), view)) continue;
        QXKSC_instance_destroy(self, other, 0, nullptr);
    }
}
} // namespace

void ksc_Object_DayNightCycle_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_DayNightCycle_Step_0", self);
    frame.line(1);
    if (!IsSet(Global(g_VAR_loadingProcess)) && Global(g_VAR_gamePaused) == 0) RunClock(self, other);

    frame.line(2);
    if (Var(self, g_VAR_dayRespawn) > kRespawnDays)
    {
        Respawn(self, other);
        SetVar(self, g_VAR_dayRespawn, QXRValue(0.0));
    }
    frame.line(3);
    NightWolves(self, other);

    frame.line(4);
    if (!(Global(g_VAR_playerDie) == 0)) return;
    const QXRValue hours = Var(self, g_VAR_hours);
    for (const DarknessRow& row : kDarkness)
    {
        if (!(hours == row.hours)) continue;
        SetVar(self, g_VAR_darkness, QXRValue(row.darkness));
        SetVar(self, g_VAR_dayNightMerge, QXRValue(row.merge));
    }
}

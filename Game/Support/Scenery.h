#pragma once
// What the scenery's events share: the day counter, relocation by re-creation, the plants' create
// template (PlantSpawnCheck) over its family table, the spot test of the two plant shadows and
// the removal of an overlapped shadow. Main thread, inside a compiled function's frame.
//
// Relocation is re-creation: the replacement is created at a random spot (x drawn before y), its
// create event runs at once, nested, and only then does the old instance destroy itself; the
// event that relocated goes on running on the destroyed instance, which meets nothing from then on.
#include <array>

#include "Game/Support/Harvest.h"
#include "Game/Support/Player.h"
#include "Game/Support/WorldItems.h"

// day of DayNightCycle, read through the object (raises when no clock exists).
inline QXRValue Today()
{
    return ObjectVar(DayNightCycle, g_VAR_day);
}

// A relocation area: x in [left, right), y in [top, bottom).
struct Area
{
    double left, right, top, bottom;
};
// The inner square every obstacle move lands in.
inline constexpr Area kInnerSquare = {3072, 12944, 3072, 12944};
// A pond moved off another thing lands a little further in.
inline constexpr Area kPondSquare = {3273, 12745, 3273, 12745};
// The whole room, for a plant on a blocking tile.
inline Area WholeRoom(CInstance* self)
{
    return {0, Real(BuiltinVar(self, g_VAR_room_width)), 0, Real(BuiltinVar(self, g_VAR_room_height))};
}

// A new `object` at a random spot of `area` on "InstancesDeactivate", then `beforeDestroy`, then
// self destroyed (its Destroy event runs inside the call).
template <typename BeforeDestroy>
void Relocate(CInstance* self, CInstance* other, int32_t object, const Area& area,
              BeforeDestroy beforeDestroy)
{
    const double x = Real(Draw(self, other, area.left, area.right));
    const double y = Real(Draw(self, other, area.top, area.bottom));
    CreateOnLayer(self, other, x, y, "InstancesDeactivate", object);
    beforeDestroy();
    QXKSC_instance_destroy(self, other, 0, nullptr);
}
inline void Relocate(CInstance* self, CInstance* other, int32_t object, const Area& area)
{
    Relocate(self, other, object, area, [] {});
}

// The first of `kinds` that self's mask meets at its own position (place_meeting), in order.
template <typename Kinds> bool MeetsAny(CInstance* self, CInstance* other, const Kinds& kinds)
{
    for (int32_t kind : kinds)
        if (MeetsHere(self, other, kind)) return true;
    return false;
}

// A tile under self's (x, y) on the tilemap self's collisionMap holds.
inline bool OnCollisionTile(CInstance* self, CInstance* other)
{
    return TileAt(self, other, Var(self, g_VAR_collisionMap), X(self), Y(self));
}
// A tile under self's (x, y) on the tilemap of the named layer, looked up now.
inline bool OnLayerTile(CInstance* self, CInstance* other, const char* layer)
{
    return TileAt(self, other, TilemapOf(self, other, layer), X(self), Y(self));
}

// When self's mask overlaps an active `shadow`, the nearest active one (first in the kind's list
// on a tie) destroys itself, in a with block on it.
inline void RemoveOverlappedShadow(CInstance* self, CInstance* other, int32_t shadow)
{
    if (!MeetsHere(self, other, shadow)) return;
    const QXRValue nearest = Nearest(self, other, shadow);
    for (WithBlock with(self, other, nearest); with.Next();)
        QXKSC_instance_destroy(self, other, 0, nullptr);
}

// What a plant blocks on: structures, the player, the house and its floor, ponds and snares.
inline constexpr std::array<int32_t, 8> kPlantObstacles = {oDeadCampfire, oCampfire,   oFence,     oPlayer,
                                                           oHouse,        oHouseFloor, oBodyWater, oSnare};
// What a bush moves off in its step: the same without the player and snares.
inline constexpr std::array<int32_t, 6> kBushStepObstacles = {oDeadCampfire, oCampfire,   oFence,
                                                              oHouse,        oHouseFloor, oBodyWater};
// What a plant shadow removes itself on (tested with its own mask): the tree shadow also on snares.
inline constexpr std::array<int32_t, 8> kTreeShadowObstacles = {
    oDeadCampfire, oSnare, oCampfire, oFence, oPlayer, oHouse, oHouseFloor, oBodyWater};
inline constexpr std::array<int32_t, 7> kBushShadowObstacles = {
    oDeadCampfire, oCampfire, oFence, oPlayer, oHouse, oHouseFloor, oBodyWater};

// One row of the plants' family.
struct PlantKind
{
    int32_t object;         // the plant, and the kind of its replacement
    int32_t shadow;         // made at the plant's spot
    bool removesTreeShadow; // an obstacle move first removes an overlapped tree shadow
    void (*look)(CInstance* self, CInstance* other);
    void (*variables)(CInstance* self, CInstance* other);
};

inline void TreeLook(CInstance* self, CInstance* other)
{
    SetBuiltinVar(self, g_VAR_image_speed, QXRValue(0.0));
    SetBuiltinVar(self, g_VAR_image_index, Draw(self, other, 1, 3));
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-Real(Y(self))));
}
// The generator runs on: trees made in one clock tick still draw apart.
inline void TreeVariables(CInstance* self, CInstance* other)
{
    const QXRValue zero(0.0);
    SetVar(self, g_VAR_treeFall, zero);
    SetVar(self, g_VAR_treeFallAngle, zero);
    QXRValue a(20.0), b(30.0), c(40.0), d(50.0), hits;
    Builtin(self, other, hits, g_FUNC_choose, {&a, &b, &c, &d});
    SetVar(self, g_VAR_hitFallNum, hits);
    SetVar(self, g_VAR_hitThisSlash, zero);
    SetVar(self, g_VAR_hasHitNum, zero);
    SetVar(self, g_VAR_twigHave, Draw(self, other, 1, 4));
    SetVar(self, g_VAR_leafHave, Draw(self, other, 1, 3));
    SetVar(self, g_VAR_sapHave, Draw(self, other, 1, 2));
    SetVar(self, g_VAR_dayCreated, Today());
    SetVar(self, g_VAR_daysOld, zero);
}
inline void BushLook(CInstance* self, CInstance* other)
{
    QXRValue two(2.0), look;
    Builtin(self, other, look, g_FUNC_random, {&two});
    SetVar(self, g_VAR_imageIndex, look);
    SetBuiltinVar(self, g_VAR_image_speed, QXRValue(0.0));
    SetBuiltinVar(self, g_VAR_image_index, Var(self, g_VAR_imageIndex));
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-Real(Y(self))));
}
inline void BushVariables(CInstance* self, CInstance* other)
{
    SetVar(self, g_VAR_hitThisSlash, QXRValue(0.0));
    SetVar(self, g_VAR_dayCreated, Today());
    SetVar(self, g_VAR_fibreHave, Draw(self, other, 1, 5));
}
inline void BerryBushLook(CInstance* self, CInstance*)
{
    SetBuiltinVar(self, g_VAR_image_speed, QXRValue(0.0));
    SetBuiltinVar(self, g_VAR_image_index, QXRValue(1.0));
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-Real(Y(self))));
}
inline void BerryBushVariables(CInstance* self, CInstance* other)
{
    const QXRValue zero(0.0);
    SetVar(self, g_VAR_evolvedNum, zero);
    SetVar(self, g_VAR_evolveBsh, zero);
    SetVar(self, g_VAR_dayCreated, Today());
    SetVar(self, g_VAR_daysOld, zero);
    SetVar(self, g_VAR_fibreHave, Draw(self, other, 1, 5));
    SetVar(self, g_VAR_berryHave, Draw(self, other, 1, 3));
}

inline constexpr std::array<PlantKind, 3> kPlantKinds = {{
    {oGrownTree, oGrownTreeShadow, true, TreeLook, TreeVariables},
    {oBush, oShadowBush, false, BushLook, BushVariables},
    {oBerryBush, oShadowBush, false, BerryBushLook, BerryBushVariables},
}};

inline const PlantKind& PlantKindOf(int32_t object)
{
    for (const PlantKind& kind : kPlantKinds)
        if (kind.object == object) return kind;
    return kPlantKinds[0];
}

// The create event of a grown plant. Every step runs, also on a plant that destroyed itself in an
// earlier one: a plant on a "Coll" tile so makes two replacements (whole room, then the inner
// square), one on water or desert one (whole room).
inline void PlantSpawnCheck(CInstance* self, CInstance* other, int32_t object)
{
    const PlantKind& kind = PlantKindOf(object);
    ReadCollisionMap(self, other);
    if (OnLayerTile(self, other, "tilesWater") || OnLayerTile(self, other, "Coll") ||
        OnLayerTile(self, other, "tilesIslandsDesert"))
        Relocate(self, other, kind.object, WholeRoom(self));
    if (MeetsAny(self, other, kPlantObstacles) || OnCollisionTile(self, other))
        Relocate(self, other, kind.object, kInnerSquare,
                 [&]
                 {
                     if (kind.removesTreeShadow) RemoveOverlappedShadow(self, other, oGrownTreeShadow);
                 });
    CreateOnLayer(self, other, Real(X(self)), Real(Y(self)), "InstancesDeactivate", kind.shadow);
    kind.look(self, other);
    kind.variables(self, other);
}

// The create event of a plant shadow: it destroys itself on a water, desert or "Coll" tile, or
// where its own mask meets one of `obstacles`.
template <typename Kinds> void ShadowSpotTest(CInstance* self, CInstance* other, const Kinds& obstacles)
{
    ReadCollisionMap(self, other);
    if (OnLayerTile(self, other, "tilesWater") || OnLayerTile(self, other, "tilesIslandsDesert") ||
        MeetsAny(self, other, obstacles) || OnCollisionTile(self, other))
        QXKSC_instance_destroy(self, other, 0, nullptr);
}

// daysOld = day - dayCreated; at 7 or more a new period begins (dayCreated + 7, daysOld - 7) and
// true is answered, so the caller refills. One period per call: a plant that slept through
// several catches up one per step.
inline bool NewPeriod(CInstance* self)
{
    SetVar(self, g_VAR_daysOld, Today() - Var(self, g_VAR_dayCreated));
    if (Compare(Var(self, g_VAR_daysOld), QXRValue(7.0)) < 0) return false;
    SetVar(self, g_VAR_dayCreated, Var(self, g_VAR_dayCreated) + 7);
    SetVar(self, g_VAR_daysOld, Var(self, g_VAR_daysOld) - 7);
    return true;
}

// The step of a bush or berry bush, before its regrowth: the collision map looked up again, and a
// move to the inner square when a structure, the house, its floor, a pond or a "Coll" tile is on
// its spot.
inline void BushSpotTest(CInstance* self, CInstance* other, int32_t object)
{
    ReadCollisionMap(self, other);
    if (MeetsAny(self, other, kBushStepObstacles) || OnCollisionTile(self, other))
        Relocate(self, other, object, kInnerSquare);
}

#pragma once
// What the bird, the deer, the wolf and the arrow share: states held as strings, the pause every
// animal obeys, the alarm radius, the ground tests of the deer and the wolf, the idle, wander and
// flee steps of those two over one row per kind, the replacement made elsewhere, the kill an arrow
// makes and the loot a killed animal drops. Main thread, inside a compiled function's frame.
#include <array>
#include <initializer_list>

#include "Game/Support/Harvest.h"
#include "Game/Support/Player.h"
#include "Game/Support/Scenery.h"
#include "Game/Support/WorldItems.h"

inline QXRValue TextValue(const char* text)
{
    QXRValue value;
    value = text;
    return value;
}
inline QXRValue WholeNumber(long long number)
{
    QXRValue value;
    value = number;
    return value;
}

// The state string, compared by its text as the runtime's == compares.
inline bool StateIs(CInstance* self, const char* state)
{
    return Compare(Var(self, g_VAR_state), TextValue(state), false) == 0;
}
inline void SetState(CInstance* self, const char* state)
{
    SetVar(self, g_VAR_state, TextValue(state));
}

// The animals' states, timers and movement run only while the game is neither paused nor loading.
inline bool AnimalsAct()
{
    return Global(g_VAR_loadingProcess) == 0 && Global(g_VAR_gamePaused) == 0;
}
// The paused game freezes every animal's animation.
inline void FreezeWhilePaused(CInstance* self)
{
    if (IsSet(Global(g_VAR_gamePaused))) SetBuiltinVar(self, g_VAR_image_speed, Number(0));
}

inline bool PlayerExists(CInstance* self, CInstance* other)
{
    return Exists(self, other, oPlayer);
}

// choose(values...) through its row: one of at most 24 values, each as likely.
inline QXRValue ChooseAmong(CInstance* self, CInstance* other, std::initializer_list<double> values)
{
    std::array<QXRValue, 24> held;
    std::array<QXRValue*, 24> args;
    int count = 0;
    for (double value : values)
    {
        if (count == int(held.size())) break;
        held[count] = QXRValue(value);
        args[count] = &held[count];
        ++count;
    }
    QXRValue chosen;
    return QXKSC_CallLegacyFunction(self, other, chosen, count, g_FUNC_choose.id, args.data());
}

// alertDistance: 150 while distance_to_object(oRockShard) reads true (above half a pixel, or no
// active shard at all: 1000000), 220 once a shard touches the animal's box.
inline void SetAlarmRadius(CInstance* self, CInstance* other)
{
    SetVar(self, g_VAR_alertDistance, Number(IsSet(DistanceTo(self, other, oRockShard)) ? 150 : 220));
}
// distance_to_object(kind) < alertDistance, strictly beyond the epsilon.
inline bool WithinAlarm(CInstance* self, CInstance* other, int32_t kind)
{
    return Compare(DistanceTo(self, other, kind), Var(self, g_VAR_alertDistance)) < 0;
}

// A tile of collisionMap at (px, py): an empty cell, a point outside and a missing map read false.
inline bool TileAtPoint(CInstance* self, CInstance* other, double px, double py)
{
    return TileAt(self, other, Var(self, g_VAR_collisionMap), Number(px), Number(py));
}
// Open at (px, py): no tile there, and self's mask moved there meets neither the house nor water.
inline bool OpenAt(CInstance* self, CInstance* other, double px, double py)
{
    return !TileAtPoint(self, other, px, py) && !Meets(self, other, Number(px), Number(py), oHouse) &&
           !Meets(self, other, Number(px), Number(py), oBodyWater);
}

// A new `object` at a random spot of `area` (x drawn before y) on "InstancesActivate", its create
// event run inside the call, then self destroyed (no loot: deathReason is still 0).
inline void ReplaceElsewhere(CInstance* self, CInstance* other, int32_t object, const Area& area)
{
    const double x = Real(Draw(self, other, area.left, area.right));
    const double y = Real(Draw(self, other, area.top, area.bottom));
    CreateOnLayer(self, other, x, y, "InstancesActivate", object);
    QXKSC_instance_destroy(self, other, 0, nullptr);
}
// Where the deer and the wolf land when replaced; the bird lands a little further in.
inline constexpr Area kAnimalSquare = kInnerSquare;
inline constexpr Area kBirdSquare = kPondSquare;

// The arrow's hit on `other`: deathReason 1 (a 64-bit integer) and destroyed, in a with block on
// it, so its destroy event drops the loot; then the arrow destroys itself.
inline void KillOther(CInstance* self, CInstance* other)
{
    for (WithBlock with(self, other, Number(-2)); with.Next();)
    {
        SetVar(self, g_VAR_deathReason, WholeNumber(1));
        QXKSC_instance_destroy(self, other, 0, nullptr);
    }
    QXKSC_instance_destroy(self, other, 0, nullptr);
}

// One kind of loot: random_range(low, high) drawn as a real, one `object` per pass while the
// count stays above 0 (so ceil of the draw, `low` itself only on an exact draw of it).
struct Loot
{
    int32_t object;
    double low, high;
};
// A killed animal's loot, every item on its own point on "InstancesDeactivate" (each item's own
// check removes it over water or a "Coll" tile); nothing while deathReason is 0.
inline void DropLoot(CInstance* self, CInstance* other, std::initializer_list<Loot> loot)
{
    if (Var(self, g_VAR_deathReason) == 0) return;
    for (const Loot& kind : loot)
        Repeat(Draw(self, other, kind.low, kind.high),
               [&] {
                   CreateOnLayer(self, other, Real(X(self)), Real(Y(self)), "InstancesDeactivate",
                                 kind.object);
               });
}

// The deer and the wolf, row by row: their sprites, the walking codes for up and down (1 is right
// and 2 left for both), how long a rest lasts, the animation speeds, what turns a wanderer.
struct AnimalKind
{
    double spriteUp, spriteDown, spriteLeft, spriteRight, spriteIdle;
    double codeUp, codeDown;
    double idleSteps;       // the rest ends in this idle step
    double idleImageSpeed;  // image_speed of every idle step after the first
    bool fenceTurns;        // a fence on the spot turns a wanderer as the house and water do
    bool hurtSlows;         // the wandering speed is 0.5 × hurtFactor, else 0.5
    double fleeAcrossSpeed; // image_speed of a move in the horizontal-first order
    double fleeUpDownSpeed; // image_speed of a move in the vertical-first order
};
inline constexpr AnimalKind kDeer = {sDeerUp, sDeerDown, sDeerLeft, sDeerRight, sDeerIdle, -1, -2,
                                     20,      1,         false,     true,       0.75,      1};
inline constexpr AnimalKind kWolf = {sWolfUp, sWolfDown, sWolfLeft, sWolfRight, sWolfIdle, -2, -1,
                                     12,      0.5,       true,      false,      1.5,       2};

// The idle block: while "Idle" and idleTime below the rest's length, one more idle step. The
// first shows the resting sprite facing right (frame 0) or left (frame 20) at speed 0.5; a later
// one that reaches the length goes back to "Wandering".
inline void IdleStep(CInstance* self, CInstance* other, const AnimalKind& kind)
{
    if (!StateIs(self, "Idle") || Compare(Var(self, g_VAR_idleTime), Number(kind.idleSteps)) >= 0) return;
    SetVar(self, g_VAR_idleTime, Var(self, g_VAR_idleTime) + 1);
    SetBuiltinVar(self, g_VAR_image_speed, Number(kind.idleImageSpeed));
    if (!(BuiltinVar(self, g_VAR_sprite_index) == kind.spriteIdle))
    {
        SetBuiltinVar(self, g_VAR_sprite_index, Number(kind.spriteIdle));
        SetVar(self, g_VAR_dir, ChooseAmong(self, other, {1, 2}));
        if (Var(self, g_VAR_dir) == 1) SetBuiltinVar(self, g_VAR_image_index, Number(0));
        if (Var(self, g_VAR_dir) == 2) SetBuiltinVar(self, g_VAR_image_index, Number(20));
        SetBuiltinVar(self, g_VAR_image_speed, Number(0.5));
        return;
    }
    if (Compare(Var(self, g_VAR_idleTime), Number(kind.idleSteps)) < 0) return;
    SetState(self, "Wandering");
    SetBuiltinVar(self, g_VAR_image_speed, Number(0));
    SetVar(self, g_VAR_idleTime, Number(0));
}

// The first blocked side sets dir away from it: a tile 10 pixels right (or the house, water, and
// for the wolf a fence, on the animal's own spot) sends it left; a tile left, right; below, up;
// above, down. No blocked side keeps dir.
inline void TurnFromObstacles(CInstance* self, CInstance* other, const AnimalKind& kind)
{
    const double x = Real(X(self)), y = Real(Y(self));
    const bool onObstacle = MeetsHere(self, other, oHouse) || MeetsHere(self, other, oBodyWater) ||
                            (kind.fenceTurns && MeetsHere(self, other, oFence));
    double dir;
    if (TileAtPoint(self, other, x + 10, y) || onObstacle)
        dir = 2;
    else if (TileAtPoint(self, other, x - 10, y))
        dir = 1;
    else if (TileAtPoint(self, other, x, y + 10))
        dir = kind.codeUp;
    else if (TileAtPoint(self, other, x, y - 10))
        dir = kind.codeDown;
    else
        return;
    SetVar(self, g_VAR_dir, Number(dir));
}

// The wandering block: the turn from obstacles, the direction timer (a new code each second of
// room speed, drawn after the turn and so overriding it), one walking move, and a rest on the
// codes 0, 3 and -3.
inline void WanderStep(CInstance* self, CInstance* other, const AnimalKind& kind)
{
    if (!StateIs(self, "Wandering")) return;
    TurnFromObstacles(self, other, kind);
    if (Var(self, g_VAR_dirtime) > 0)
        SetVar(self, g_VAR_dirtime, Var(self, g_VAR_dirtime) - 1);
    else
    {
        SetVar(self, g_VAR_dirtime, BuiltinVar(self, g_VAR_room_speed));
        SetVar(self, g_VAR_dir, ChooseAmong(self, other, {-2, -1, 1, 2, 0, 3, -3}));
    }
    const double speed = kind.hurtSlows ? 0.5 * Real(Var(self, g_VAR_hurtFactor)) : 0.5;
    const QXRValue dir = Var(self, g_VAR_dir);
    double dx = 0, dy = 0, sprite = 0;
    if (dir == 1) dx = speed, sprite = kind.spriteRight;
    if (dir == 2) dx = -speed, sprite = kind.spriteLeft;
    if (dir == kind.codeUp) dy = -speed, sprite = kind.spriteUp;
    if (dir == kind.codeDown) dy = speed, sprite = kind.spriteDown;
    if (sprite != 0)
    {
        if (dx != 0) SetBuiltinVar(self, g_VAR_x, X(self) + dx);
        if (dy != 0) SetBuiltinVar(self, g_VAR_y, Y(self) + dy);
        SetBuiltinVar(self, g_VAR_sprite_index, Number(sprite));
        SetBuiltinVar(self, g_VAR_image_speed, Number(speed));
    }
    if (dir == 0 || dir == 3 || dir == -3) SetState(self, "Idle");
}

// "Flee" for room_speed × 2.5 steps from now.
inline void StartFleeing(CInstance* self)
{
    SetState(self, "Flee");
    SetVar(self, g_VAR_fleetime, BuiltinVar(self, g_VAR_room_speed) * 2.5);
}

// The flee timer, in every state: counts down, and back to "Wandering" once it is out.
inline void FleeTimer(CInstance* self)
{
    if (Var(self, g_VAR_fleetime) > 0)
        SetVar(self, g_VAR_fleetime, Var(self, g_VAR_fleetime) - 1);
    else if (StateIs(self, "Flee"))
        SetState(self, "Wandering");
}

// The flee move: at most one step of 2 pixels away from the player (px, py). Horizontal first
// while both side points are free of tiles and water, else vertical first; each try needs its
// player condition and its probe point open.
inline void FleeStep(CInstance* self, CInstance* other, const AnimalKind& kind)
{
    if (!StateIs(self, "Flee")) return;
    const QXRValue px = ObjectVar(oPlayer, g_VAR_x), py = ObjectVar(oPlayer, g_VAR_y);
    const QXRValue x = X(self), y = Y(self);
    const double fx = Real(x), fy = Real(y);
    const auto move = [&](double dx, double dy, double sprite, double imageSpeed)
    {
        if (dx != 0) SetBuiltinVar(self, g_VAR_x, x + dx);
        if (dy != 0) SetBuiltinVar(self, g_VAR_y, y + dy);
        SetBuiltinVar(self, g_VAR_sprite_index, Number(sprite));
        SetBuiltinVar(self, g_VAR_image_speed, Number(imageSpeed));
    };
    const bool across = !TileAtPoint(self, other, fx - 10, fy) && !TileAtPoint(self, other, fx + 10, fy) &&
                        !Meets(self, other, Number(fx - 10), y, oBodyWater) &&
                        !Meets(self, other, Number(fx + 10), y, oBodyWater);
    if (across)
    {
        const double speed = kind.fleeAcrossSpeed;
        if (Compare(px, x) > 0 && OpenAt(self, other, fx - 10, fy))
            move(-2, 0, kind.spriteLeft, speed);
        else if (Compare(px, x) < 0 && OpenAt(self, other, fx + 10, fy))
            move(2, 0, kind.spriteRight, speed);
        else if (Compare(py, y) < 0 && OpenAt(self, other, fx, fy + 10))
            move(0, 2, kind.spriteDown, speed);
        else if (Compare(py, y) > 0 && OpenAt(self, other, fx, fy - 10) && Compare(y - py, x - px) > 0)
            move(0, -2, kind.spriteUp, speed);
        return;
    }
    const double speed = kind.fleeUpDownSpeed;
    if (Compare(py, y) < 0 && OpenAt(self, other, fx, fy + 10))
        move(0, 2, kind.spriteDown, speed);
    else if (Compare(py, y) > 0 && OpenAt(self, other, fx, fy - 10))
        move(0, -2, kind.spriteUp, speed);
    else if (Compare(px, x) > 0 && OpenAt(self, other, fx - 10, fy))
        move(-2, 0, kind.spriteLeft, speed);
    else if (Compare(px, x) < 0 && OpenAt(self, other, fx + 10, fy))
        move(2, 0, kind.spriteRight, speed);
}

// The view rectangle of camera 0 holds self's position, edges included.
inline bool SelfInView(CInstance* self, CInstance* other)
{
    return InRect(self, other, X(self), Y(self), ViewRectangle(self, other));
}

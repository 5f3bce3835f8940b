/*
 * Each preview instance keeps its state in its own variables, and a constant row picks the
 * branches that the shared functions take. The create has to run before the first step, because
 * the step reads collisionMap, evolveBsh and sideUp back from the instance. A step works in a
 * fixed order: resting depth, move, snap, tile probes, fence frame, obstacle tests, then the
 * global flag and the look. The order matters, since the verdict has to be about the position the
 * preview finally takes in that step.
 */
#pragma once
// The placement previews: one create and one step template driven by each member's row (depth
// base, snap, obstacle list, looks). A preview follows the player's movement, probes the "Coll"
// tiles 10 pixels around it and its obstacles, and publishes its verdict in its global flag.
// Main thread, inside a compiled function's frame.
#include "Game/Support/Player.h"
#include "Game/Support/WorldItems.h"

// How the verdict is shown. Frames and BerryColour write image_index, while Campfire and Fence
// swap sprite_index, which leaves the fence's image_index free for its joining frame.
enum class PreviewLook
{
    Frames,      // image_index 0 free, 1 blocked
    BerryColour, // image_index evolveBsh free, 6 blocked
    Campfire,    // sprite 80 free, 81 blocked
    Fence,       // sprite 129 free, 130 blocked; the frame joins the fences around
};

// The rows are compile-time constants that hold only pointers to the global's reference and to a
// static obstacle list, so they own nothing.
struct PreviewMember
{
    // Rewritten in every step with 1 for free and 0 for blocked.
    const VariableRef* const flag;
    bool digDepth; // depth 100 − y (else −y), snapped to 16, −(y + 1) at rest
    // An image_speed of 0 stops the animation from advancing the frame that the step picks; false
    // leaves the speed as it was.
    bool setsImageSpeed;
    // Fence also turns on the snap and the resting depth, even though its row leaves digDepth
    // false.
    PreviewLook look;
    const int32_t* const obstacles;
    // Must match the length of the list: a larger count reads past its end, a smaller one ignores
    // the last kinds.
    int obstacleCount;
};

// The kinds of kPlaceObstacles plus oDig, so a hole cannot go on top of another.
inline constexpr int32_t kDigObstacles[] = {oBush,          oDig,       oPlayer,       oFence,    oHouse,
                                            oSmallTree,     oGrownTree, oHouseFloor,   oCampfire, oBerryBush,
                                            oBerryBushGrow, oBodyWater, oDeadCampfire, oSnare};
inline constexpr int32_t kPlaceObstacles[] = {
    oBush,     oPlayer,    oFence,         oHouse,     oSmallTree,    oGrownTree, oHouseFloor,
    oCampfire, oBerryBush, oBerryBushGrow, oBodyWater, oDeadCampfire, oSnare};
// Holds the same 13 kinds as kPlaceObstacles; the order changes only which test ends the loop, not
// the verdict.
inline constexpr int32_t kBerryObstacles[] = {oBush,          oSnare,     oPlayer,      oFence,    oHouse,
                                              oSmallTree,     oGrownTree, oHouseFloor,  oCampfire, oBerryBush,
                                              oBerryBushGrow, oBodyWater, oDeadCampfire};
// Leaves out oSnare, so a snare does not block a fence.
inline constexpr int32_t kFenceObstacles[] = {oBush,      oPlayer,        oFence,      oHouse,
                                              oSmallTree, oGrownTree,     oHouseFloor, oCampfire,
                                              oBerryBush, oBerryBushGrow, oBodyWater,  oDeadCampfire};

inline constexpr PreviewMember kDigPreview{&g_VAR_canDig, true, true, PreviewLook::Frames, kDigObstacles, 14};
inline constexpr PreviewMember kSnarePreview{&g_VAR_canPlaceSnare, false,           true,
                                             PreviewLook::Frames,  kPlaceObstacles, 13};
inline constexpr PreviewMember kTreePreview{&g_VAR_canPlantTree, false,           false,
                                            PreviewLook::Frames, kPlaceObstacles, 13};
inline constexpr PreviewMember kBerryPreview{&g_VAR_canPlantBushBerry, false,           true,
                                             PreviewLook::BerryColour, kBerryObstacles, 13};
inline constexpr PreviewMember kCampfirePreview{&g_VAR_canPlaceCampfire, false,           false,
                                                PreviewLook::Campfire,   kPlaceObstacles, 13};
inline constexpr PreviewMember kFencePreview{&g_VAR_canPlaceFence, false,           true,
                                             PreviewLook::Fence,   kFenceObstacles, 12};

inline void SetDepthBy(CInstance* self, const PreviewMember& member, const QXRValue& y)
{
    SetBuiltinVar(self, g_VAR_depth, member.digDepth ? QXRValue(100.0) - y : QXRValue(0.0) - y);
}

inline void PreviewCreate(CInstance* self, CInstance* other, const PreviewMember& member)
{
    ReadCollisionMap(self, other);
    if (member.setsImageSpeed) SetBuiltinVar(self, g_VAR_image_speed, QXRValue(0.0));
    if (member.look == PreviewLook::BerryColour) SetVar(self, g_VAR_evolveBsh, QXRValue(0.0));
    if (member.look == PreviewLook::Fence) SetVar(self, g_VAR_sideUp, QXRValue(0.0));
    SetDepthBy(self, member, Y(self));
}

// round(value / 16) * 16 through the row (halves to even).
inline QXRValue SnapTo16(CInstance* self, CInstance* other, const QXRValue& value)
{
    // 104 / 16 = 6.5 rounds to 6 and gives 96, while 120 / 16 = 7.5 rounds to 8 and gives 128. A
    // multiple of 16 comes back unchanged, so snapping again at rest causes no drift.
    QXRValue cells = value / 16.0, rounded;
    Builtin(self, other, rounded, g_FUNC_round, {&cells});
    return rounded * 16.0;
}

// The fence preview's frame from the fences around it (17 pixels up and down, 16 across); the
// upright frame latches sideUp.
inline void FencePreviewFrame(CInstance* self, CInstance* other)
{
    const QXRValue x = X(self), y = Y(self);
    const bool above = Meets(self, other, x, y - 17, oFence), below = Meets(self, other, x, y + 17, oFence),
               left = Meets(self, other, x - 16, y, oFence), right = Meets(self, other, x + 16, y, oFence);
    const auto frameTo = [&](double frame) { SetBuiltinVar(self, g_VAR_image_index, QXRValue(frame)); };
    // Later assignments win: 6 stands only when no side neighbour replaces it, and with fences on
    // both sides the right one's 2 replaces the left one's 4.
    if (!above && !below) frameTo(6);
    if (!(above && below))
    {
        if (left) frameTo(4);
        if (right) frameTo(2);
    }
    // image_index is read back after the assignments above, so the upright frame is taken only if
    // the frame still reads 0 at this point.
    if ((above || below) && Var(self, g_VAR_sideUp) == 0 && BuiltinVar(self, g_VAR_image_index) == 0)
    {
        frameTo(1);
        SetVar(self, g_VAR_sideUp, QXRValue(1.0));
    }
    // Corner frames need the latch, which nothing here sets back to 0. If no test below matches,
    // the frame stays as it was; with fences above, below and to the right, 3 replaces 2.
    if (!(Var(self, g_VAR_sideUp) == 1)) return;
    if (right && above) frameTo(2);
    if (right && below) frameTo(3);
    if (left && above) frameTo(4);
    if (left && below) frameTo(5);
}

inline void PreviewStep(CInstance* self, CInstance* other, const PreviewMember& member)
{
    // Written first so that a move can replace it: a dig preview at y = 160 rests at depth -161,
    // but a step that moves it from there sets 100 - 160 = -60. Other previews keep the depth of
    // their last move.
    if (member.digDepth || member.look == PreviewLook::Fence)
        SetBuiltinVar(self, g_VAR_depth, QXRValue(0.0) - (Y(self) + 1));
    // With no player there is nothing to follow.
    if (Exists(self, other, oPlayer))
    {
        const QXRValue y0 = Y(self), hSpeed = ObjectVar(oPlayer, g_VAR_hSpeed),
                       vSpeed = ObjectVar(oPlayer, g_VAR_vSpeed), px = ObjectVar(oPlayer, g_VAR_x),
                       py = ObjectVar(oPlayer, g_VAR_y);
        bool moved = true;
        QXRValue nx, ny;
        // Horizontal speed wins over vertical: a player at (200, 300) moving right and down puts
        // the preview at (220, 300). Moving straight up puts it at (200, 278). With both speeds at
        // zero the preview stays where it is.
        if (Above(hSpeed, 0))
            nx = px + 20, ny = py;
        else if (Below(hSpeed, 0))
            nx = px - 20, ny = py;
        else if (Above(vSpeed, 0))
            nx = px, ny = py + 10;
        else if (Below(vSpeed, 0))
            nx = px, ny = py - 22;
        else
            moved = false;
        if (moved)
        {
            // Uses the y from before this move, so the depth trails the position by one step.
            SetDepthBy(self, member, y0);
            SetBuiltinVar(self, g_VAR_x, nx);
            SetBuiltinVar(self, g_VAR_y, ny);
        }
    }
    // Snapping comes before the probes, so tiles and obstacles are tested at the grid position.
    if (member.digDepth || member.look == PreviewLook::Fence)
    {
        SetBuiltinVar(self, g_VAR_x, SnapTo16(self, other, X(self)));
        SetBuiltinVar(self, g_VAR_y, SnapTo16(self, other, Y(self)));
    }
    const QXRValue map = Var(self, g_VAR_collisionMap), x = X(self), y = Y(self);
    bool blocked = false;
    // At (160, 160) this reads (160, 170), (160, 150), (170, 160) and (150, 160); the centre
    // itself is not read.
    for (const auto& [dx, dy] : {std::pair{0.0, 10.0}, {0.0, -10.0}, {10.0, 0.0}, {-10.0, 0.0}})
        if (TileAt(self, other, map, x + dx, y + dy)) blocked = true;
    // Runs whatever the tiles said, so a blocked fence preview still shows how it would join.
    if (member.look == PreviewLook::Fence) FencePreviewFrame(self, other);
    // Skipped when a tile already blocks, and ends at the first kind that overlaps.
    for (int i = 0; i < member.obstacleCount && !blocked; ++i)
        blocked = Meets(self, other, x, y, member.obstacles[i]);
    SetGlobal(*member.flag, QXRValue(blocked ? 0.0 : 1.0));
    switch (member.look)
    {
    case PreviewLook::Frames:
        SetBuiltinVar(self, g_VAR_image_index, QXRValue(blocked ? 1.0 : 0.0));
        break;
    case PreviewLook::BerryColour:
        // evolveBsh is read anew in each step, so a change to it shows as soon as the spot is
        // free.
        SetBuiltinVar(self, g_VAR_image_index, blocked ? QXRValue(6.0) : Var(self, g_VAR_evolveBsh));
        break;
    case PreviewLook::Campfire:
        SetBuiltinVar(self, g_VAR_sprite_index, QXRValue(blocked ? 81.0 : 80.0));
        break;
    case PreviewLook::Fence:
        SetBuiltinVar(self, g_VAR_sprite_index, QXRValue(blocked ? 130.0 : 129.0));
        break;
    }
}

// The motion built-ins: velocity, heading for a point, a random free place, grid snapping,
// bouncing, moving to contact or out of contact, wrapping around the room, and paths. They act
// on the caller, and on nothing when the caller is not an instance.
#include <cmath>
#include <cstdint>

#include "Files/Base/Random.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Game_Rows.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sprite/Sprite_Main.h"

using namespace Function_Game;

namespace
{
constexpr int32_t kRandomTries = 100;
constexpr double kSnapTolerance = 0.001;

// A random whole coordinate in [low, high) (just low for an empty range), snapped down to a
// multiple of `snap` when it is above 0.
float RandomCoordinate(int32_t low, int32_t high, int32_t snap)
{
    const int64_t span = int64_t(high) - int64_t(low);
    // A range wider than a 32-bit draw can give (a box millions of pixels off the room) draws
    // from the widest one it can.
    const int32_t draw = span > INT32_MAX ? INT32_MAX : span < -INT32_MAX ? -INT32_MAX : int32_t(span);
    int64_t value = int64_t(low) + QXRandom(draw);
    if (snap > 0) value = int64_t(snap) * int64_t(std::floor(float(value) * (1.0f / float(snap))));
    return float(value);
}

// Whether a coordinate lies on the grid of `snap` (within 0.001 of the nearest multiple, halves
// of the quotient going to the even multiple); a snap of 0 or less imposes nothing.
bool OnGrid(double value, double snap)
{
    if (!(snap > 0)) return true;
    const double n = std::nearbyint(value / snap);
    return std::fabs(value - n * snap) < kSnapTolerance;
}
} // namespace

BUILTIN_ROUTINE(F_MotionSet)
{
    ArgumentView a(argc, args);
    const float direction = a.Float(0);
    const float speed = a.Float(1);
    QXKSC_motion_set(self, direction, speed);
}

BUILTIN_ROUTINE(F_MotionAdd)
{
    ArgumentView a(argc, args);
    const float direction = a.Float(0);
    const float speed = a.Float(1);
    if (CInstance* caller = InstanceOrNull(self)) caller->AddTo_Speed(direction, speed);
}

namespace
{
// The ranges of a random position that keep the instance's box inside the running room (its box
// brought up to date first), or the room itself for an instance without sprite and mask.
struct RandomRanges
{
    int32_t left, right, top, bottom;
};

RandomRanges RandomRangesOf(CInstance* caller)
{
    const float width = float(Run_Room->m_width), height = float(Run_Room->m_height);
    if (!Sprite_Exists(caller->m_SpriteIndex) && !Sprite_Exists(caller->m_MaskIndex))
        return {0, Run_Room->m_width, 0, Run_Room->m_height};
    if (caller->m_InstFlags & INSTANCE_BBOX_DIRTY) caller->Compute_BoundingBox(true);
    const tagQXRECT& box = caller->m_bbox;
    return {RoundToInt32(caller->m_x - float(box.left)), RoundToInt32(width + caller->m_x - float(box.right)),
            RoundToInt32(caller->m_y - float(box.top)),
            RoundToInt32(height + caller->m_y - float(box.bottom))};
}

void MoveRandomWithin(CInstance* caller, const RandomRanges& r, int32_t hsnap, int32_t vsnap, int32_t tries)
{
    for (int32_t i = 0; i < tries; ++i)
    {
        const float x = RandomCoordinate(r.left, r.right, hsnap);
        const float y = RandomCoordinate(r.top, r.bottom, vsnap);
        if (!Command_IsFree(caller, x, y)) continue;
        caller->SetPosition(x, y);
        return;
    }
}
} // namespace

void MoveRandomFree(CInstance* caller, int32_t hsnap, int32_t vsnap, int32_t tries)
{
    if (!Run_Room || !caller) return;
    MoveRandomWithin(caller, RandomRangesOf(caller), hsnap, vsnap, tries);
}

BUILTIN_ROUTINE(F_MoveRandom)
{
    ArgumentView a(argc, args);
    CInstance* caller = InstanceOrNull(self);
    if (!Run_Room || !caller) return;
    // The ranges come before the snaps are read, which may raise.
    const RandomRanges ranges = RandomRangesOf(caller);
    const int32_t hsnap = a.Int32(0);
    const int32_t vsnap = a.Int32(1);
    MoveRandomWithin(caller, ranges, hsnap, vsnap, kRandomTries);
}

BUILTIN_ROUTINE(F_PlaceSnapped)
{
    ArgumentView a(argc, args);
    const double hsnap = a.Real(0);
    const double vsnap = a.Real(1);
    CInstance* caller = InstanceOrNull(self);
    const bool snapped = caller && OnGrid(caller->m_x, hsnap) && OnGrid(caller->m_y, vsnap);
    ReplaceReal(&result, snapped ? 1 : 0);
}

BUILTIN_ROUTINE(F_MoveSnap)
{
    ArgumentView a(argc, args);
    const float hsnap = a.Float(0);
    const float vsnap = a.Float(1);
    QXKSC_move_snap(self, hsnap, vsnap);
}

BUILTIN_ROUTINE(F_MoveTowardsPoint)
{
    ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1), speed = a.Float(2);
    if (CInstance* caller = InstanceOrNull(self)) Command_MoveTowards(caller, x, y, speed);
}

BUILTIN_ROUTINE(F_MoveBounceSolid)
{
    ArgumentView a(argc, args);
    const bool advanced = a.Bool(0);
    if (CInstance* caller = InstanceOrNull(self)) Command_Bounce(caller, advanced, false);
}

BUILTIN_ROUTINE(F_MoveBounceAll)
{
    ArgumentView a(argc, args);
    const bool advanced = a.Bool(0);
    if (CInstance* caller = InstanceOrNull(self)) Command_Bounce(caller, advanced, true);
}

BUILTIN_ROUTINE(F_MoveContactSolid)
{
    ArgumentView a(argc, args);
    const float direction = a.Float(0), maximum = a.Float(1);
    if (CInstance* caller = InstanceOrNull(self)) Command_MoveContact(caller, false, direction, maximum);
}

BUILTIN_ROUTINE(F_MoveContactAll)
{
    ArgumentView a(argc, args);
    const float direction = a.Float(0), maximum = a.Float(1);
    if (CInstance* caller = InstanceOrNull(self)) Command_MoveContact(caller, true, direction, maximum);
}

BUILTIN_ROUTINE(F_MoveOutsideSolid)
{
    ArgumentView a(argc, args);
    const float direction = a.Float(0), maximum = a.Float(1);
    if (CInstance* caller = InstanceOrNull(self)) Command_MoveOutside(caller, false, direction, maximum);
}

BUILTIN_ROUTINE(F_MoveOutsideAll)
{
    ArgumentView a(argc, args);
    const float direction = a.Float(0), maximum = a.Float(1);
    if (CInstance* caller = InstanceOrNull(self)) Command_MoveOutside(caller, true, direction, maximum);
}

BUILTIN_ROUTINE(F_MoveWrap)
{
    ArgumentView a(argc, args);
    const bool horizontal = a.Bool(0);
    const bool vertical = a.Bool(1);
    const float margin = a.Float(2);
    CInstance* caller = InstanceOrNull(self);
    if (!Run_Room || !caller) return;
    // Independent of the sprite and of the direction of motion (unlike the wrap action).
    if (horizontal)
    {
        const float width = float(Run_Room->m_width);
        if (caller->m_x < -margin) caller->SetPosition(caller->m_x + width + 2 * margin, caller->m_y);
        if (caller->m_x > width + margin) caller->SetPosition(caller->m_x - width - 2 * margin, caller->m_y);
    }
    if (vertical)
    {
        const float height = float(Run_Room->m_height);
        if (caller->m_y < -margin) caller->SetPosition(caller->m_x, caller->m_y + height + 2 * margin);
        if (caller->m_y > height + margin)
            caller->SetPosition(caller->m_x, caller->m_y - height - 2 * margin);
    }
}

BUILTIN_ROUTINE(F_PathStart)
{
    ArgumentView a(argc, args);
    const int32_t path = a.Int32(0);
    const float speed = a.Float(1);
    const bool absolute = a.Bool(3);
    const int32_t endAction = a.Int32(2);
    if (CInstance* caller = InstanceOrNull(self))
        caller->Assign_Path(path, speed, 1, 0, !absolute, endAction);
}

BUILTIN_ROUTINE(F_PathEnd)
{
    if (CInstance* caller = InstanceOrNull(self)) caller->Assign_Path(-1, 0, 1, 0, false, 0);
}

void QXKSC_motion_set(CInstance* self, float direction, float speed)
{
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    caller->SetDirection(direction);
    caller->SetSpeed(speed);
}

void QXKSC_move_snap(CInstance* self, float hsnap, float vsnap)
{
    if (CInstance* caller = InstanceOrNull(self)) Command_Snap(caller, hsnap, vsnap);
}

// The step event of oCamera: the view's centre eases a fifteenth of the way to the followed
// instance, stays far enough from the room's edges that the view shows nothing outside it, then
// shakes by the amplitude left of a shake, which dies away over its length.
#include "Game/Support/World.h"

namespace
{
constexpr double kEasing = 15;

// clamp(value, low, high) through its row.
QXRValue Clamped(CInstance* self, CInstance* other, const QXRValue& value, const QXRValue& low,
                 const QXRValue& high)
{
    QXRValue result;
    Builtin(self, other, result, g_FUNC_clamp,
            {const_cast<QXRValue*>(&value), const_cast<QXRValue*>(&low), const_cast<QXRValue*>(&high)});
    return result;
}
} // namespace

void ksc_Object_oCamera_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oCamera_Step_0", self);
    frame.line(1);
    const int32_t follow = INT32_RValue(&Var(self, g_VAR_follow));
    if (QXKSC_instance_exists(self, other, follow))
    {
        SetVar(self, g_VAR_xTo, ObjectVar(follow, g_VAR_x));
        SetVar(self, g_VAR_yTo, ObjectVar(follow, g_VAR_y));
    }

    frame.line(2);
    QXRValue x = BuiltinVar(self, g_VAR_x), y = BuiltinVar(self, g_VAR_y);
    SetBuiltinVar(self, g_VAR_x, x + (Var(self, g_VAR_xTo) - x) / kEasing);
    y = BuiltinVar(self, g_VAR_y);
    SetBuiltinVar(self, g_VAR_y, y + (Var(self, g_VAR_yTo) - y) / kEasing);

    frame.line(3);
    const QXRValue halfWidth(Var(self, g_VAR_viewWidthHalf)), halfHeight(Var(self, g_VAR_viewHeightHalf));
    SetBuiltinVar(self, g_VAR_x,
                  Clamped(self, other, BuiltinVar(self, g_VAR_x), halfWidth,
                          BuiltinVar(self, g_VAR_room_width) - halfWidth));
    SetBuiltinVar(self, g_VAR_y,
                  Clamped(self, other, BuiltinVar(self, g_VAR_y), halfHeight,
                          BuiltinVar(self, g_VAR_room_height) - halfHeight));

    // Two draws every step, also without a shake (an empty range gives 0).
    frame.line(4);
    const double remain = Real(Var(self, g_VAR_shakeRemain));
    SetBuiltinVar(self, g_VAR_x, BuiltinVar(self, g_VAR_x) + QXKSC_random_range(-remain, remain));
    SetBuiltinVar(self, g_VAR_y, BuiltinVar(self, g_VAR_y) + QXKSC_random_range(-remain, remain));

    // Without a shake the step is 1 / 0 × 0, not a number, and max keeps 0.
    frame.line(5);
    QXRValue floor(0.0),
        left = Var(self, g_VAR_shakeRemain) -
               (1.0 / Var(self, g_VAR_shakeLength)) * Var(self, g_VAR_shakeMagnitude),
        remaining;
    QXRValue* candidates[] = {&floor, &left};
    QXKSC_max(remaining, 2, candidates);
    SetVar(self, g_VAR_shakeRemain, remaining);

    frame.line(6);
    QXRValue camera = ViewCamera(self), viewX = BuiltinVar(self, g_VAR_x) - halfWidth,
             viewY = BuiltinVar(self, g_VAR_y) - halfHeight, ignored;
    Builtin(self, other, ignored, g_FUNC_camera_set_view_pos, {&camera, &viewX, &viewY});
}

/*
 * Lets scripts tune the gesture recognisers by reading and writing the globals of Run_Gestures.h
 * directly; no second copy of a setting is kept here. Four small templates take the address of a
 * global as their template argument, so the table row decides which setting a routine works on,
 * and only the tap count flag has its own pair. Times are scaled between seconds and microseconds
 * on the way in and out, while floats are stored as given. AddGestureFunctions walks the table and
 * registers each row by name.
 */
#include "Files/Function/Function_Gesture.h"

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Run/Run_Gestures.h"

class CInstance;

namespace
{

// A time setting: seconds in, whole microseconds kept (a time past the integers truncates as the
// conversion instruction does).
template <int64_t* setting> BUILTIN_ROUTINE(F_SetTime)
{
    *setting = TruncToInt64(ArgumentView(argc, args).Real(0) * 1000000.0);
}

template <int64_t* setting> BUILTIN_ROUTINE(F_GetTime)
{
    // Undoes the scaling of F_SetTime: 0.25 seconds is stored as 250000 and reads back as 0.25.
    // Fractions of a microsecond were dropped on the way in and do not come back.
    ReplaceReal(&result, double(*setting) / 1000000.0);
}

template <float* setting> BUILTIN_ROUTINE(F_SetFloat)
{
    *setting = ArgumentView(argc, args).Float(0);
}

template <float* setting> BUILTIN_ROUTINE(F_GetFloat)
{
    // The setting is held in single precision, so a script that sets 0.1 reads back about
    // 0.1000000015.
    ReplaceReal(&result, double(*setting));
}

BUILTIN_ROUTINE(F_SetTapCount)
{
    g_GestureUseTapCount = ArgumentView(argc, args).Bool(0);
}

BUILTIN_ROUTINE(F_GetTapCount)
{
    // The flag is answered as the number 1 or 0, not as a bool value.
    ReplaceReal(&result, g_GestureUseTapCount ? 1.0 : 0.0);
}
} // namespace

// The rows in registration order: the eleven setters, then the eleven getters.
extern const BuiltinFunctionRow g_GestureFunctionRows[] = {
    {"gesture_drag_time", F_SetTime<&g_GestureDragTriggerTime>, 1},
    {"gesture_drag_distance", F_SetFloat<&g_GestureDragTriggerDistance>, 1},
    {"gesture_flick_speed", F_SetFloat<&g_GestureFlickTriggerSpeed>, 1},
    {"gesture_double_tap_time", F_SetTime<&g_GestureDoubleTapTriggerTime>, 1},
    {"gesture_double_tap_distance", F_SetFloat<&g_GestureDoubleTapTriggerDistance>, 1},
    {"gesture_pinch_distance", F_SetFloat<&g_GesturePinchTriggerDistance>, 1},
    {"gesture_pinch_angle_towards", F_SetFloat<&g_GesturePinchPointAngleTowardsThreshold>, 1},
    {"gesture_pinch_angle_away", F_SetFloat<&g_GesturePinchPointAngleAwayThreshold>, 1},
    {"gesture_rotate_time", F_SetTime<&g_GestureRotateTriggerTime>, 1},
    {"gesture_rotate_angle", F_SetFloat<&g_GestureRotateTriggerAngle>, 1},
    {"gesture_tap_count", F_SetTapCount, 1},
    {"gesture_get_drag_time", F_GetTime<&g_GestureDragTriggerTime>, 0},
    {"gesture_get_drag_distance", F_GetFloat<&g_GestureDragTriggerDistance>, 0},
    {"gesture_get_flick_speed", F_GetFloat<&g_GestureFlickTriggerSpeed>, 0},
    {"gesture_get_double_tap_time", F_GetTime<&g_GestureDoubleTapTriggerTime>, 0},
    {"gesture_get_double_tap_distance", F_GetFloat<&g_GestureDoubleTapTriggerDistance>, 0},
    {"gesture_get_pinch_distance", F_GetFloat<&g_GesturePinchTriggerDistance>, 0},
    {"gesture_get_pinch_angle_towards", F_GetFloat<&g_GesturePinchPointAngleTowardsThreshold>, 0},
    {"gesture_get_pinch_angle_away", F_GetFloat<&g_GesturePinchPointAngleAwayThreshold>, 0},
    {"gesture_get_rotate_time", F_GetTime<&g_GestureRotateTriggerTime>, 0},
    {"gesture_get_rotate_angle", F_GetFloat<&g_GestureRotateTriggerAngle>, 0},
    {"gesture_get_tap_count", F_GetTapCount, 0},
    {nullptr, nullptr, 0},
};

void AddGestureFunctions()
{
    // Stops at the row with a null name, which therefore has to stay last.
    for (const BuiltinFunctionRow* row = g_GestureFunctionRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, false);
}

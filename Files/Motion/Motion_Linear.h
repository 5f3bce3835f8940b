#pragma once
// Straight-line stepping towards a goal that stops at obstacles, and the tests the steppers
// share. Obstacles are instances: those of one object (or instance id), or with the object -3
// every instance (checkall) or only solid ones. Directions are degrees counter-clockwise on
// screen, y growing downwards (0 right, 90 up). Main thread only.
#include <cstdint>

class CInstance;
class CPath;

// The object that stands for every instance.
constexpr int32_t kMotionAllInstances = -3;

// The instance collision queries the free test asks (the run serves them; by default nothing
// is ever in the way).
struct MotionHooks
{
    // Whether `self` placed at (x, y) meets an instance of `object`.
    bool (*isMeeting)(CInstance* self, int32_t object, float x, float y);
    // Whether `self` placed at (x, y) meets no instance of `object`.
    bool (*isEmpty)(CInstance* self, int32_t object, float x, float y);
    // Whether `self` placed at (x, y) meets no solid instance.
    bool (*isFree)(CInstance* self, float x, float y);

    static MotionHooks Default();
};
extern MotionHooks g_MotionHooks;

// Whether the instance may stand at (x, y): it meets no instance of `object`; with -3, no
// instance at all (checkall) or no solid one.
bool TestFree(CInstance* instance, float x, float y, int32_t object, bool checkall);
// The direction from (x1, y1) to (x2, y2): 0 for the same point, 90 straight up.
float ComputeDir(float x1, float y1, float x2, float y2);
// The difference of two directions, each first brought into [0, 360), folded into [0, 180].
float DiffDir(float a, float b);

// One step of at most `stepsize` pixels straight towards (x, y): the instance moves (and turns to
// the move's direction) only when the new place is free. True when the goal is reached, or was
// within the step even though the goal itself is blocked.
bool Motion_Linear_Step(CInstance* instance, float x, float y, float stepsize, int32_t object, bool checkall);
// Runs linear steps ahead and writes the positions into `path` (cleared, made straight and open,
// speed 100), ending on the goal. False for a null path, a step size not above 0, or when a step
// makes no progress. The instance's position and direction are restored.
bool Motion_Linear_Path(CInstance* instance, CPath* path, float x, float y, float stepsize, int32_t object,
                        bool checkall);

/*
 * Moves an instance in straight steps towards a goal and can plan such a walk as a path.
 * Motion_Linear_Step works out the next position, asks TestFree about it through the hooks, and
 * moves only if it is free. Motion_Linear_Path repeats that step on the real instance, records
 * where it stood and then puts it back.
 */
#include "Files/Motion/Motion_Linear.h"

#include <cmath>

#include "Files/Instance/Instance_Class.h"
#include "Files/Path/Path_Class.h"

MotionHooks MotionHooks::Default()
{
    return {[](CInstance*, int32_t, float, float) { return false; },
            [](CInstance*, int32_t, float, float) { return true; },
            [](CInstance*, float, float) { return true; }};
}

MotionHooks g_MotionHooks = MotionHooks::Default();

namespace
{
constexpr double kRadiansToDegrees = 180.0 / 3.141592653589793;

// Brings a direction into [0, 360).
double Wrapped(double direction)
{
    // fmod keeps the sign of its input, so -90 stays -90 and needs the added 360 to become 270.
    direction = std::fmod(direction, 360.0);
    return direction < 0 ? direction + 360.0 : direction;
}
} // namespace

bool TestFree(CInstance* instance, float x, float y, int32_t object, bool checkall)
{
    if (object != kMotionAllInstances) return !g_MotionHooks.isMeeting(instance, object, x, y);
    return checkall ? g_MotionHooks.isEmpty(instance, kMotionAllInstances, x, y)
                    : g_MotionHooks.isFree(instance, x, y);
}

float ComputeDir(float x1, float y1, float x2, float y2)
{
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    if (dx == 0) return dy > 0 ? 270.0f : dy < 0 ? 90.0f : 0.0f;
    const double a = std::atan2(dy, dx) * kRadiansToDegrees;
    // Since y grows downwards, the angle is negated: down-right gives a = 45 and the result 315,
    // up-right gives -45 and the result 45.
    return float(a > 0 ? 360.0 - a : -a);
}

float DiffDir(float a, float b)
{
    const double difference = std::fabs(Wrapped(a) - Wrapped(b));
    // The shorter way round is taken: 350 and 10 differ by 340, which becomes 20.
    return float(difference > 180 ? 360 - difference : difference);
}

bool Motion_Linear_Step(CInstance* instance, float x, float y, float stepsize, int32_t object, bool checkall)
{
    const float x0 = instance->m_x, y0 = instance->m_y;
    // Returning here also keeps the distance, a divisor below, from being zero.
    if (x0 == x && y0 == y) return true;
    const double dx = double(x) - x0, dy = double(y) - y0;
    const double distance = std::sqrt(dx * dx + dy * dy);
    const bool reached = distance <= stepsize;
    // The last step lands exactly on the goal: from 0 to 10 in steps of 4 the positions are 4, 8
    // and 10.
    const float nx = reached ? x : float(x0 + dx * stepsize / distance);
    const float ny = reached ? y : float(y0 + dy * stepsize / distance);
    if (TestFree(instance, nx, ny, object, checkall))
    {
        instance->SetDirection(ComputeDir(x0, y0, nx, ny));
        instance->SetPosition(nx, ny);
    }
    return reached;
}

bool Motion_Linear_Path(CInstance* instance, CPath* path, float x, float y, float stepsize, int32_t object,
                        bool checkall)
{
    if (!path || !(stepsize > 0)) return false;
    // The look-ahead moves the instance itself, so its state is saved for the end.
    const float x0 = instance->m_x, y0 = instance->m_y, direction = instance->m_direction;
    path->Clear();
    path->SetKind(CPath::kStraight);
    path->SetClosed(false);
    bool found = false;
    for (;;)
    {
        const float px = instance->m_x, py = instance->m_y;
        path->AddPoint(px, py, 100);
        if (Motion_Linear_Step(instance, x, y, stepsize, object, checkall))
        {
            path->AddPoint(x, y, 100);
            found = true;
            break;
        }
        // A blocked step leaves the position unchanged, and repeating it would loop forever.
        if (instance->m_x == px && instance->m_y == py) break;
    }
    instance->SetPosition(x0, y0);
    instance->SetDirection(direction);
    return found;
}

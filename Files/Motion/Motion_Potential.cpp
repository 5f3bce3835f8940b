/*
 * Moves an instance around obstacles one step at a time, or runs the same steps ahead to record a
 * path. A step fans out from the goal's direction and takes the first direction TryDir accepts;
 * within one step of the goal it hands over to linear motion. The path builder really moves the
 * instance through these steps, so it has to put position and direction back before it returns.
 * Both read the global settings at the moment they run.
 */
#include "Files/Motion/Motion_Potential.h"

#include <algorithm>
#include <cmath>

#include "Files/Instance/Instance_Class.h"
#include "Files/Motion/Motion_Linear.h"
#include "Files/Path/Path_Class.h"

float Pot_Maxrot = 30;
float Pot_Step = 10;
float Pot_Ahead = 3;
bool Pot_OnSpot = true;

namespace
{
constexpr double kDegreesToRadians = 3.141592653589793 / 180.0;

// One try of direction `d`: within the largest turn from the instance's direction, with the
// look-ahead point and the step point free; the instance turns and steps on success.
bool TryDir(float d, CInstance* instance, float stepsize, int32_t object, bool checkall)
{
    if (DiffDir(d, instance->m_direction) > Pot_Maxrot) return false;
    const double c = std::cos(d * kDegreesToRadians), s = std::sin(d * kDegreesToRadians);
    const float x = instance->m_x, y = instance->m_y;
    // With a step of 4 and Pot_Ahead 3, direction 90 probes (x, y - 12) and then (x, y - 4); the
    // sine is subtracted because y grows downwards.
    const double ahead = double(Pot_Ahead) * stepsize;
    if (!TestFree(instance, float(x + ahead * c), float(y - ahead * s), object, checkall)) return false;
    const float nx = float(x + stepsize * c), ny = float(y - stepsize * s);
    if (!TestFree(instance, nx, ny, object, checkall)) return false;
    instance->SetDirection(d);
    instance->SetPosition(nx, ny);
    return true;
}

float AtLeastOne(float value)
{
    return std::max(value, 1.0f);
}
} // namespace

void Motion_Potential_Settings(float maxrot, float rotstep, float ahead, bool onspot)
{
    Pot_Maxrot = AtLeastOne(maxrot);
    // The floor of 1 keeps the search loop in Motion_Potential_Step advancing, with at most 180
    // offsets per step.
    Pot_Step = AtLeastOne(rotstep);
    Pot_Ahead = AtLeastOne(ahead);
    Pot_OnSpot = onspot;
}

bool Motion_Potential_Step(CInstance* instance, float x, float y, float stepsize, int32_t object,
                           bool checkall)
{
    const float x0 = instance->m_x, y0 = instance->m_y;
    if (x0 == x && y0 == y) return true;
    const double dx = double(x) - x0, dy = double(y) - y0;
    if (std::sqrt(dx * dx + dy * dy) <= stepsize)
        return Motion_Linear_Step(instance, x, y, stepsize, object, checkall);

    // Directions ever further from the goal's, on either side (t itself twice).
    const float t = ComputeDir(x0, y0, x, y);
    // With a step of 10 and a goal at 90 the tries run 90, 90, 80, 100, 70, 110 and so on up to an
    // offset of 170. The smallest free detour wins, and of two equal ones the minus side.
    for (float s = 0; s < 180; s += Pot_Step)
    {
        if (TryDir(t - s, instance, stepsize, object, checkall)) return false;
        if (TryDir(t + s, instance, stepsize, object, checkall)) return false;
    }
    // The position stays, but the new heading brings other directions within Pot_Maxrot on the
    // next call.
    if (Pot_OnSpot) instance->SetDirection(instance->m_direction + Pot_Maxrot);
    return false;
}

bool Motion_Potential_Path(CInstance* instance, CPath* path, float x, float y, float stepsize, float factor,
                           int32_t object, bool checkall)
{
    if (!(stepsize > 0) || !path || !(factor >= 1)) return false;
    const float x0 = instance->m_x, y0 = instance->m_y, direction = instance->m_direction;
    path->Clear();
    path->SetKind(CPath::kStraight);
    path->SetClosed(false);
    path->AddPoint(x0, y0, 100);
    const double limit = double(factor) * std::hypot(double(x) - x0, double(y) - y0);
    // Steps that left the length as it was, in a row.
    constexpr int32_t kMostStandingSteps = 100;
    int32_t standing = 0;
    float previous = path->GetPathLength();
    bool found = false;
    for (;;)
    {
        if (Motion_Potential_Step(instance, x, y, stepsize, object, checkall))
        {
            path->AddPoint(x, y, 100);
            found = true;
            break;
        }
        path->AddPoint(instance->m_x, instance->m_y, 100);
        const float length = path->GetPathLength();
        if (length > limit) break;
        // A turn on the spot adds no length, so some standing steps are normal: at 30 degrees
        // each, a full turn takes 12.
        if (length != previous)
            standing = 0;
        else if (standing == kMostStandingSteps)
            break;
        else
            ++standing;
        previous = length;
    }
    instance->SetPosition(x0, y0);
    instance->SetDirection(direction);
    return found;
}

// The screen-geometry rows of the maths family (distances, directions, lengths along a direction,
// dot products, angle differences) and their direct entries. Most compute in single precision, as
// the game's movement code expects the same bits every run; angles are degrees counter-clockwise
// with y pointing down the screen.
#include <cmath>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/QXKSC.h"
#include "Files/Function/Function_Math_Rows.h"
#include "Platform/Matrix.h"

namespace
{
// Single-precision degree conversions.
constexpr float kToRadiansF = 0.01745329424738884f;
constexpr float kToDegreesF = 57.2957763671875f;

// The square root of s > 0 from the reciprocal-root estimate and one Newton step; 0 for 0.
float RootOf(float s)
{
    if (s == 0) return 0;
    const float e = Matrix_ReciprocalSqrt(s);
    const float r = s * e;
    return -0.5f * r * (r * e - 3.0f);
}

// dot / sqrt(m) for the product m of two squared lengths; a zero length gives NaN.
float Normalised(float dot, float m)
{
    const float e = Matrix_ReciprocalSqrt(m);
    return dot * (e * -0.5f * (m * e * e - 3.0f));
}

// A length along a direction: snapped to its integer part when its fraction is below 0.0001,
// so values just above an integer snap down to it and values just below stay.
float SnapTowardZero(float value)
{
    float whole = 0;
    const float fraction = std::modf(value, &whole);
    return std::fabs(fraction) < 0.0001f ? whole : value;
}
} // namespace

float QXKSC_point_direction(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    if (dx == 0 || std::isnan(dx))
    {
        if (dy > 0) return 270;
        return dy < 0 ? 90 : 0;
    }
    const float a = std::atan2(dy, dx) * kToDegreesF;
    return a > 0 ? 360 - a : 0.0f - a; // 0 - a, so a zero angle gives +0
}

float QXKSC_lengthdir_x(float length, float direction)
{
    return SnapTowardZero(length * std::cos(direction * kToRadiansF));
}

float QXKSC_lengthdir_y(float length, float direction)
{
    return SnapTowardZero(length * std::sin(direction * -kToRadiansF));
}

BUILTIN_ROUTINE(F_PointDistance)
{
    const ArgumentView view(argc, args);
    const float x1 = view.Float(0), y1 = view.Float(1), x2 = view.Float(2), y2 = view.Float(3);
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    ReplaceReal(result, RootOf(dx * dx + dy * dy));
}

BUILTIN_ROUTINE(F_PointDistance3D)
{
    const ArgumentView view(argc, args);
    const float x1 = view.Float(0), y1 = view.Float(1), z1 = view.Float(2);
    const float x2 = view.Float(3), y2 = view.Float(4), z2 = view.Float(5);
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float dz = z2 - z1;
    ReplaceReal(result, RootOf(dx * dx + dy * dy + dz * dz));
}

BUILTIN_ROUTINE(F_PointDirection)
{
    const ArgumentView view(argc, args);
    const float x1 = view.Float(0), y1 = view.Float(1), x2 = view.Float(2), y2 = view.Float(3);
    ReplaceReal(result, QXKSC_point_direction(x1, y1, x2, y2));
}

BUILTIN_ROUTINE(F_LengthdirX)
{
    const ArgumentView view(argc, args);
    const float length = view.Float(0);
    const float direction = view.Float(1);
    ReplaceReal(result, QXKSC_lengthdir_x(length, direction));
}

BUILTIN_ROUTINE(F_LengthdirY)
{
    const ArgumentView view(argc, args);
    const float length = view.Float(0);
    const float direction = view.Float(1);
    ReplaceReal(result, QXKSC_lengthdir_y(length, direction));
}

BUILTIN_ROUTINE(F_DotProduct)
{
    const ArgumentView view(argc, args);
    const double x1 = view.Real(0), y1 = view.Real(1), x2 = view.Real(2), y2 = view.Real(3);
    ReplaceReal(result, x1 * x2 + y1 * y2);
}

BUILTIN_ROUTINE(F_DotProduct3D)
{
    const ArgumentView view(argc, args);
    const double x1 = view.Real(0), y1 = view.Real(1), z1 = view.Real(2);
    const double x2 = view.Real(3), y2 = view.Real(4), z2 = view.Real(5);
    ReplaceReal(result, z1 * z2 + (y1 * y2 + x1 * x2));
}

BUILTIN_ROUTINE(F_DotProductNormalised)
{
    const ArgumentView view(argc, args);
    const float x1 = view.Float(0), y1 = view.Float(1), x2 = view.Float(2), y2 = view.Float(3);
    ReplaceReal(result, Normalised(x1 * x2 + y1 * y2, (x1 * x1 + y1 * y1) * (x2 * x2 + y2 * y2)));
}

BUILTIN_ROUTINE(F_DotProduct3DNormalised)
{
    const ArgumentView view(argc, args);
    const float x1 = view.Float(0), y1 = view.Float(1), z1 = view.Float(2);
    const float x2 = view.Float(3), y2 = view.Float(4), z2 = view.Float(5);
    ReplaceReal(result, Normalised(x1 * x2 + y1 * y2 + z1 * z2,
                                   (x1 * x1 + y1 * y1 + z1 * z1) * (x2 * x2 + y2 * y2 + z2 * z2)));
}

BUILTIN_ROUTINE(F_AngleDifference)
{
    // Registered with one argument; reads two (a missing one raises the reader's error).
    const ArgumentView view(argc, args);
    const float destination = view.Float(0);
    const float source = view.Float(1);
    ReplaceReal(result, std::fmod(std::fmod(destination - source, 360.0f) + 540.0f, 360.0f) - 180.0f);
}

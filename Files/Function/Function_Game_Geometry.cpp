// The geometry built-ins: is a point in a rectangle, triangle or circle, and how does a rectangle
// lie relative to another rectangle, a triangle or a circle (0 apart, 1 wholly inside, 2
// overlapping otherwise). Single precision throughout; no instance is involved.
#include <algorithm>

#include "Files/Function/Function_Game_Rows.h"
#include "Files/Support/Geometry.h"
#include "Platform/Matrix.h"

using namespace Function_Game;

namespace
{
struct SPoint
{
    float x, y;
};

float Dot(SPoint a, SPoint b)
{
    return a.x * b.x + a.y * b.y;
}

// The smallest and largest projection of the points on the axis.
void project_pts(const SPoint* points, int count, SPoint axis, float& minimum, float& maximum)
{
    minimum = maximum = Dot(points[0], axis);
    for (int i = 1; i < count; ++i)
    {
        const float d = Dot(points[i], axis);
        minimum = std::min(minimum, d);
        maximum = std::max(maximum, d);
    }
}

// The normal of the edge from a to b.
SPoint get_axis(SPoint a, SPoint b)
{
    return {a.y - b.y, b.x - a.x};
}

// The distance of (x, y) from the origin through the reciprocal square root every CPU rounds
// alike; exactly 0 at the origin.
float Length(float x, float y)
{
    const float squared = x * x + y * y;
    return squared == 0 ? 0 : squared * Matrix_ReciprocalSqrt(squared);
}

// The float arguments 0 .. N-1, read in order.
template <int N> void ReadFloats(const ArgumentView& a, float (&out)[N])
{
    for (int i = 0; i < N; ++i)
        out[i] = a.Float(i);
}
} // namespace

BUILTIN_ROUTINE(F_Point_In_Rectangle)
{
    float v[6];
    ReadFloats(ArgumentView(argc, args), v);
    const float px = v[0], py = v[1];
    // The corners are not reordered: a rectangle given right to left holds no point.
    ReplaceReal(&result, v[2] <= px && px <= v[4] && v[3] <= py && py <= v[5] ? 1 : 0);
}

BUILTIN_ROUTINE(F_Point_In_Triangle)
{
    float v[8];
    ReadFloats(ArgumentView(argc, args), v);
    ReplaceReal(&result, Point_In_Triangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]) ? 1 : 0);
}

BUILTIN_ROUTINE(F_Point_In_Circle)
{
    float v[5];
    ReadFloats(ArgumentView(argc, args), v);
    ReplaceReal(&result, Length(v[0] - v[2], v[1] - v[3]) <= v[4] ? 1 : 0);
}

BUILTIN_ROUTINE(F_Rectangle_In_Rectangle)
{
    float v[8];
    ReadFloats(ArgumentView(argc, args), v);
    const float sl = std::min(v[0], v[2]), sr = std::max(v[0], v[2]);
    const float st = std::min(v[1], v[3]), sb = std::max(v[1], v[3]);
    const float dl = std::min(v[4], v[6]), dr = std::max(v[4], v[6]);
    const float dt = std::min(v[5], v[7]), db = std::max(v[5], v[7]);
    auto inDestination = [&](float x, float y) { return dl <= x && x <= dr && dt <= y && y <= db; };
    const int inside = int(inDestination(sl, st)) + int(inDestination(sr, st)) + int(inDestination(sr, sb)) +
                       int(inDestination(sl, sb));
    if (inside == 4)
    {
        ReplaceReal(&result, 1);
        return;
    }
    // Otherwise any shared point of the two closed rectangles is an overlap.
    const bool overlap = inside > 0 || (sl <= dr && dl <= sr && st <= db && dt <= sb);
    ReplaceReal(&result, overlap ? 2 : 0);
}

BUILTIN_ROUTINE(F_Rectangle_In_Triangle)
{
    float v[10];
    ReadFloats(ArgumentView(argc, args), v);
    const SPoint rectangle[4] = {{v[0], v[1]}, {v[2], v[1]}, {v[2], v[3]}, {v[0], v[3]}};
    const SPoint triangle[3] = {{v[4], v[5]}, {v[6], v[7]}, {v[8], v[9]}};
    int inside = 0;
    for (const SPoint& corner : rectangle)
        inside += Point_In_Triangle(corner.x, corner.y, v[4], v[5], v[6], v[7], v[8], v[9]) ? 1 : 0;
    if (inside > 0)
    {
        ReplaceReal(&result, inside == 4 ? 1 : 2);
        return;
    }
    // No corner inside: separating axes decide, touching projections counting as apart.
    const SPoint axes[5] = {{0, 1},
                            {1, 0},
                            get_axis(triangle[0], triangle[1]),
                            get_axis(triangle[1], triangle[2]),
                            get_axis(triangle[2], triangle[0])};
    for (const SPoint& axis : axes)
    {
        float tmin, tmax, rmin, rmax;
        project_pts(triangle, 3, axis, tmin, tmax);
        project_pts(rectangle, 4, axis, rmin, rmax);
        if (!(tmax > rmin && rmax > tmin))
        {
            ReplaceReal(&result, 0);
            return;
        }
    }
    ReplaceReal(&result, 2);
}

BUILTIN_ROUTINE(F_Rectangle_In_Circle)
{
    float v[7];
    ReadFloats(ArgumentView(argc, args), v);
    const float x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3], cx = v[4], cy = v[5], radius = v[6];
    const float r2 = radius * radius;
    auto squared = [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
    // The rectangle's point nearest the centre (corners as given).
    const float nx = std::min(std::max(x1, cx), x2), ny = std::min(std::max(y1, cy), y2);
    if (squared(nx, ny) > r2)
    {
        ReplaceReal(&result, 0);
        return;
    }
    const bool whole =
        squared(x1, y1) <= r2 && squared(x2, y1) <= r2 && squared(x2, y2) <= r2 && squared(x1, y2) <= r2;
    ReplaceReal(&result, whole ? 1 : 2);
}

// Instance collision tests: a point, rectangle, ellipse or line against one instance, and one
// instance against another. Each test goes through up to three stages, each reached only when
// the one before has not decided: the bounding box, a separating-axis test for rotated-rectangle
// masks, and the mask pixels for precise tests, or for an instance with a skeleton the
// skeleton's bounding-box attachments (its box then comes from them too).
#include <algorithm>
#include <cmath>

#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Debug/Profiler.h"
#include "Files/Instance/InstanceRounding.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace
{
constexpr float kNegativeRadiansPerDegree = -0.017453294f;

// The separating-axis shapes keep their coordinates in double precision; the tests compute in
// single precision on them.
struct s_point
{
    double x, y;
};
// Four corners in cyclic order around a rectangle.
struct s_points
{
    s_point p[4];
};
struct s_pointsLine
{
    s_point p[2];
};
// The unit normals of a rectangle's edges p0->p1 and p1->p2.
struct s_axis
{
    s_point a[2];
};

// The unit normal of the edge from `from` to `to`; a zero-length edge gives an axis that is not a
// number, with which every comparison fails.
s_point EdgeNormal(const s_point& from, const s_point& to)
{
    const float dx = float(to.x - from.x), dy = float(to.y - from.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    return {-dy / length, dx / length};
}

s_axis sa_getAxes(const s_points& rect)
{
    return {{EdgeNormal(rect.p[0], rect.p[1]), EdgeNormal(rect.p[1], rect.p[2])}};
}

float Dot(const s_point& point, const s_point& axis)
{
    return float(point.x) * float(axis.x) + float(point.y) * float(axis.y);
}

void sa_getProjection(const s_points& rect, const s_point& axis, float& min, float& max)
{
    min = max = Dot(rect.p[0], axis);
    for (int i = 1; i < 4; ++i)
    {
        const float d = Dot(rect.p[i], axis);
        min = std::min(min, d);
        max = std::max(max, d);
    }
}

s_point sa_getAxisLine(const s_pointsLine& line)
{
    return EdgeNormal(line.p[0], line.p[1]);
}

void sa_getProjectionLine(const s_pointsLine& line, const s_point& axis, float& min, float& max)
{
    const float a = Dot(line.p[0], axis), b = Dot(line.p[1], axis);
    min = std::min(a, b);
    max = std::max(a, b);
}

// Touching intervals are apart.
bool Overlap(float min1, float max1, float min2, float max2)
{
    return max1 > min2 && min1 < max2;
}

bool sa_checkCollision(const s_points& a, const s_points& b)
{
    const s_axis axesA = sa_getAxes(a), axesB = sa_getAxes(b);
    for (const s_axis* axes : {&axesA, &axesB})
    {
        for (const s_point& axis : axes->a)
        {
            float min1, max1, min2, max2;
            sa_getProjection(a, axis, min1, max1);
            sa_getProjection(b, axis, min2, max2);
            if (!Overlap(min1, max1, min2, max2)) return false;
        }
    }
    return true;
}

// Strictly inside: a point on an edge is outside.
bool sa_checkCollisionPoint(const s_points& rect, const s_point& point)
{
    for (const s_point& axis : sa_getAxes(rect).a)
    {
        float min, max;
        sa_getProjection(rect, axis, min, max);
        const float d = Dot(point, axis);
        if (!(min < d && d < max)) return false;
    }
    return true;
}

bool sa_checkCollisionLine(const s_points& rect, const s_pointsLine& line)
{
    const s_axis axes = sa_getAxes(rect);
    const s_point axisList[3] = {axes.a[0], axes.a[1], sa_getAxisLine(line)};
    for (const s_point& axis : axisList)
    {
        float min1, max1, min2, max2;
        sa_getProjection(rect, axis, min1, max1);
        sa_getProjectionLine(line, axis, min2, max2);
        if (!Overlap(min1, max1, min2, max2)) return false;
    }
    return true;
}

// The x coordinates are stretched by |ry / rx|, which turns the ellipse into a circle of radius
// |ry|; `rect` and `centre` are the caller's copies.
bool sa_checkCollisionEllipse(s_points rect, s_point centre, float rx, float ry)
{
    const float stretch = std::fabs(ry / rx);
    for (s_point& corner : rect.p)
        corner.x = float(corner.x) * stretch;
    centre.x = float(centre.x) * stretch;
    const float radius = std::fabs(ry);
    for (const s_point& axis : sa_getAxes(rect).a)
    {
        float min, max;
        sa_getProjection(rect, axis, min, max);
        const float c = Dot(centre, axis);
        if (!(max > c - radius && c + radius > min)) return false;
    }
    return true;
}

// The instance's mask box turned by its image angle about its position, in room pixels. The
// caller makes sure the mask sprite exists.
s_points getPoints(const CInstance* instance, const CSprite* sprite)
{
    const tagQXRECT& box = sprite->m_bbox;
    const float ox = float(sprite->m_xOrigin), oy = float(sprite->m_yOrigin);
    const float sx = instance->m_ImageScaleX, sy = instance->m_ImageScaleY;
    const float L = (float(std::min(box.left, box.right)) - ox) * sx;
    const float R = (float(std::max(box.left, box.right)) + 1 - ox) * sx;
    const float T = (float(std::min(box.top, box.bottom)) - oy) * sy;
    const float B = (float(std::max(box.top, box.bottom)) + 1 - oy) * sy;
    const float a = instance->m_ImageAngle * kNegativeRadiansPerDegree;
    const float c = std::cos(a), s = std::sin(a);
    const float tx = instance->m_x - 0.5f, ty = instance->m_y - 0.5f;
    return {{{tx + c * L - s * T, ty + c * T + s * L},
             {tx + c * R - s * T, ty + c * T + s * R},
             {tx + c * R - s * B, ty + c * B + s * R},
             {tx + c * L - s * B, ty + c * B + s * L}}};
}

// The rectangle with corners (x1, y1) and (x2, y2), in the cyclic order (x1, y1), (x2, y1),
// (x2, y2), (x1, y2).
s_points BoxPoints(float x1, float y1, float x2, float y2)
{
    return {{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}};
}

// d / h with IEEE results for h = 0 (0 / 0 is not a number, d / 0 infinite).
double Ratio(int64_t d, int64_t h)
{
    if (h != 0) return double(d) / double(h);
    if (d == 0) return std::nan("");
    return d > 0 ? HUGE_VAL : -HUGE_VAL;
}

// Whether the integer point lies in the ellipse inscribed in `rect`: half sizes by integer
// division, inside when the normalised distance squared is at most 1.
bool InEll(const tagQXRECT& rect, int64_t x, int64_t y)
{
    const int64_t cx = (int64_t(rect.right) + rect.left) / 2, cy = (int64_t(rect.bottom) + rect.top) / 2;
    const int64_t hx = (int64_t(rect.right) - rect.left) / 2, hy = (int64_t(rect.bottom) - rect.top) / 2;
    const double ex = Ratio(x - cx, hx), ey = Ratio(y - cy, hy);
    return ex * ex + ey * ey <= 1.0;
}

// The box stage of the shape tests: the region [xmin, xmax] x [ymin, ymax] misses the box
// [left, right + 1) x [top, bottom + 1).
bool MissesBox(const tagQXRECT& box, float xmin, float ymin, float xmax, float ymax)
{
    return xmin >= float(box.right) + 1 || xmax < float(box.left) || ymin >= float(box.bottom) + 1 ||
           ymax < float(box.top);
}

bool HasFrames(const CSprite* sprite)
{
    return sprite && sprite->m_numFrames > 0;
}

// The shared start of the shape tests: the box brought up to date (a skeleton's from its pose);
// then the box stage. Returns the mask sprite when the test goes on, null when it answers false.
CSprite* ShapeTestStart(CInstance* instance, float xmin, float ymin, float xmax, float ymax)
{
    if (instance->SkeletonAnimation()) instance->ComputeSkeletonBox();
    if (instance->m_InstFlags & INSTANCE_BBOX_DIRTY) instance->Compute_BoundingBox(true);
    if (instance->Marked() || MissesBox(instance->m_bbox, xmin, ymin, xmax, ymax)) return nullptr;
    CSprite* sprite = instance->GetMaskSprite();
    return HasFrames(sprite) ? sprite : nullptr;
}
} // namespace

CSprite* CInstance::GetMaskSprite() const
{
    return Sprite_Data(m_MaskIndex >= 0 ? m_MaskIndex : m_SpriteIndex);
}

bool CInstance::Collision_Point(float x, float y, bool precise)
{
    CSprite* sprite = ShapeTestStart(this, x, y, x, y);
    if (!sprite) return false;
    if (sprite->m_rotatedRect && !sa_checkCollisionPoint(getPoints(this, sprite), {x, y})) return false;
    if (!precise || !sprite->m_precise) return true;
    if (CSkeletonInstance* skeleton = m_pSkeletonAnimation)
    {
        SkeletonDrawScope scope(this);
        return skeleton->PointCollision(GetImageIndex(), m_x, m_y, m_ImageScaleX, m_ImageScaleY, m_ImageAngle,
                                        x, y);
    }
    return sprite->PreciseCollisionPoint(Instance_Truncate(m_ImageIndex), m_bbox, Instance_Nearest(m_x),
                                         Instance_Nearest(m_y), m_ImageScaleX, m_ImageScaleY, m_ImageAngle,
                                         Instance_Nearest(x), Instance_Nearest(y));
}

bool CInstance::Collision_Rectangle(float x1, float y1, float x2, float y2, bool precise)
{
    const float xmin = std::min(x1, x2), xmax = std::max(x1, x2);
    const float ymin = std::min(y1, y2), ymax = std::max(y1, y2);
    CSprite* sprite = ShapeTestStart(this, xmin, ymin, xmax, ymax);
    if (!sprite) return false;
    if (sprite->m_rotatedRect && !sa_checkCollision(getPoints(this, sprite), BoxPoints(x1, y1, x2, y2)))
        return false;
    if (!precise || !(m_InstFlags & INSTANCE_PRECISE_BBOX)) return true;
    if (CSkeletonInstance* skeleton = m_pSkeletonAnimation)
    {
        SkeletonDrawScope scope(this);
        return skeleton->RectangleCollision(GetImageIndex(), m_x, m_y, m_ImageScaleX, m_ImageScaleY,
                                            m_ImageAngle, x1, y1, x2, y2);
    }
    const tagQXRECT rect{Instance_Nearest(xmin), Instance_Nearest(ymin), Instance_Nearest(xmax),
                         Instance_Nearest(ymax)};
    return sprite->PreciseCollisionRectangle(Instance_Truncate(m_ImageIndex), m_bbox, Instance_Nearest(m_x),
                                             Instance_Nearest(m_y), m_ImageScaleX, m_ImageScaleY,
                                             m_ImageAngle, rect);
}

bool CInstance::Collision_Ellipse(float x1, float y1, float x2, float y2, bool precise)
{
    const float xmin = std::min(x1, x2), xmax = std::max(x1, x2);
    const float ymin = std::min(y1, y2), ymax = std::max(y1, y2);
    CSprite* sprite = ShapeTestStart(this, xmin, ymin, xmax, ymax);
    if (!sprite) return false;
    // An ellipse one pixel across after rounding is its rectangle.
    if (Instance_Nearest(x1) == Instance_Nearest(x2) || Instance_Nearest(y1) == Instance_Nearest(y2))
        return Collision_Rectangle(x1, y1, x2, y2, precise);

    const tagQXRECT rect{Instance_Nearest(xmin), Instance_Nearest(ymin), Instance_Nearest(xmax),
                         Instance_Nearest(ymax)};
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const tagQXRECT& box = m_bbox;
    const bool besideBox = cx >= float(box.left) && cx <= float(box.right);
    const bool besideBoxVertically = cy >= float(box.top) && cy <= float(box.bottom);
    if (!besideBox && !besideBoxVertically)
    {
        // The centre lies diagonally outside the box: only a box corner can be inside.
        if (!InEll(rect, box.left, box.top) && !InEll(rect, box.left, box.bottom) &&
            !InEll(rect, box.right, box.top) && !InEll(rect, box.right, box.bottom))
            return false;
    }
    if (sprite->m_rotatedRect && !sa_checkCollisionEllipse(getPoints(this, sprite), {cx, cy},
                                                           std::fabs(x1 - x2) / 2, std::fabs(y2 - y1) / 2))
        return false;
    if (!precise || !(m_InstFlags & INSTANCE_PRECISE_BBOX)) return true;
    if (CSkeletonInstance* skeleton = m_pSkeletonAnimation)
    {
        SkeletonDrawScope scope(this);
        return skeleton->EllipseCollision(GetImageIndex(), float(Instance_Nearest(m_x)),
                                          float(Instance_Nearest(m_y)), m_ImageScaleX, m_ImageScaleY,
                                          m_ImageAngle, rect);
    }
    return sprite->PreciseCollisionEllipse(Instance_Truncate(m_ImageIndex), m_bbox, Instance_Nearest(m_x),
                                           Instance_Nearest(m_y), m_ImageScaleX, m_ImageScaleY, m_ImageAngle,
                                           rect);
}

bool CInstance::Collision_Line(float x1, float y1, float x2, float y2, bool precise)
{
    CSprite* sprite =
        ShapeTestStart(this, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    if (!sprite) return false;
    // The start is the end with the smaller x (the first on equal x).
    float sx = x1, sy = y1, ex = x2, ey = y2;
    if (x2 < x1)
    {
        std::swap(sx, ex);
        std::swap(sy, ey);
    }
    // Clip to the box's columns [left, right + 1]. The box stage keeps ex >= left, so the
    // divisors are at least 1.
    const float left = float(m_bbox.left), pastRight = float(m_bbox.right) + 1;
    if (sx < left)
    {
        sy += (left - sx) * (ey + 1 - sy) / (ex + 1 - sx);
        sx = left;
    }
    if (ex > pastRight)
    {
        ey += (pastRight - ex) * (ey + 1 - sy) / (ex + 1 - sx);
        ex = pastRight;
    }
    const float top = float(m_bbox.top), pastBottom = float(m_bbox.bottom) + 1;
    if ((sy < top && ey < top) || (sy >= pastBottom && ey >= pastBottom)) return false;
    if (sprite->m_rotatedRect && !sa_checkCollisionLine(getPoints(this, sprite), {{{sx, sy}, {ex, ey}}}))
        return false;
    if (!precise || !(m_InstFlags & INSTANCE_PRECISE_BBOX)) return true;
    if (CSkeletonInstance* skeleton = m_pSkeletonAnimation)
    {
        SkeletonDrawScope scope(this);
        return skeleton->LineCollision(GetImageIndex(), m_x, m_y, m_ImageScaleX, m_ImageScaleY, m_ImageAngle,
                                       sx, sy, ex, ey);
    }
    return sprite->PreciseCollisionLine(Instance_Truncate(m_ImageIndex), m_bbox, Instance_Nearest(m_x),
                                        Instance_Nearest(m_y), m_ImageScaleX, m_ImageScaleY, m_ImageAngle,
                                        Instance_Nearest(sx), Instance_Nearest(sy), Instance_Nearest(ex),
                                        Instance_Nearest(ey));
}

bool CInstance::Collision_Instance(CInstance* other, bool precise, bool recompute)
{
    ProfileBlock profile(kProfileSection, kSectionCollisionInstance);
    if (!other || other == this || Marked() || other->Marked()) return false;
    // A skeleton without a mask collides through its bounding boxes.
    const bool skeleton = SkeletonAnimation() != nullptr,
               otherSkeleton = other->SkeletonAnimation() != nullptr;
    if (skeleton && m_MaskIndex < 0) return Collision_Skeleton(other, precise);
    if (otherSkeleton && other->m_MaskIndex < 0) return other->Collision_Skeleton(this, precise);
    if (recompute)
    {
        if (other->m_InstFlags & INSTANCE_BBOX_DIRTY) other->Compute_BoundingBox(true);
        if (m_InstFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(true);
    }
    const tagQXRECT &a = m_bbox, &b = other->m_bbox;
    if (b.left > a.right || b.right < a.left || b.top > a.bottom || b.bottom < a.top) return false;
    CSprite* sprite = GetMaskSprite();
    CSprite* otherSprite = other->GetMaskSprite();
    if (!HasFrames(sprite) || !HasFrames(otherSprite)) return false;

    const bool eitherPrecise = sprite->m_precise || otherSprite->m_precise;
    const bool eitherRotated = sprite->m_rotatedRect || otherSprite->m_rotatedRect;
    if (!eitherRotated && (!precise || !eitherPrecise)) return true;
    // Rotated rectangles decide here; before a pixel test this is the tighter, cheaper filter.
    if (!sa_checkCollision(getPoints(this, sprite), getPoints(other, otherSprite))) return false;
    if (!precise || !eitherPrecise) return true;
    return sprite->PreciseCollision(Instance_Truncate(m_ImageIndex), m_bbox, Instance_Nearest(m_x),
                                    Instance_Nearest(m_y), m_ImageScaleX, m_ImageScaleY, m_ImageAngle,
                                    otherSprite, Instance_Truncate(other->m_ImageIndex), other->m_bbox,
                                    Instance_Nearest(other->m_x), Instance_Nearest(other->m_y),
                                    other->m_ImageScaleX, other->m_ImageScaleY, other->m_ImageAngle);
}

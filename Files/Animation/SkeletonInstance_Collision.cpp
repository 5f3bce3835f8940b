// Skeleton bounds and collisions: the bounding-box attachments of a posed skeleton against a
// point, a segment, a rectangle, an ellipse, another skeleton or a sprite's mask. Every test poses
// the skeleton first (for the instance being tested, CSkeletonSprite::ms_drawInstance).
#include "Files/Animation/SkeletonInstance.h"

#include "Files/Animation/SkeletonRuntime.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Base/Rect.h"
#include "Files/Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>

namespace
{
// The whole pixels of `value` towards zero, false when it is not finite or out of range.
bool Truncated(double value, int64_t& out)
{
    // Casting NaN, an infinity or a value beyond the range of int64_t is undefined, so those are
    // turned away first. The limit also lies below 2^53, where a double still holds every whole
    // number exactly.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e15) return false;
    out = int64_t(value);
    return true;
}

// The pixels common to a rectangle and the skeleton's box (cut towards zero), both ends included;
// false when they share none.
bool ScanArea(const tagQXRECT& rect, const spSkeletonBounds* bounds, int64_t& left, int64_t& top,
              int64_t& right, int64_t& bottom)
{
    int64_t minX, minY, maxX, maxY;
    if (!Truncated(bounds->minX, minX) || !Truncated(bounds->minY, minY) || !Truncated(bounds->maxX, maxX) ||
        !Truncated(bounds->maxY, maxY))
        return false;
    // The rectangle's sides are widened to 64 bits to compare with the cut box. A rectangle
    // spanning 10 to 20 against a box from 15.8 to 40.2 leaves columns 15 to 20.
    left = std::max<int64_t>(rect.left, minX);
    right = std::min<int64_t>(rect.right, maxX);
    top = std::max<int64_t>(rect.top, minY);
    bottom = std::min<int64_t>(rect.bottom, maxY);
    // Equality passes because both ends are included: left == right is an area one pixel wide.
    return left <= right && top <= bottom;
}

// Whether `value` (not finite counts as outside) floors into [0, limit).
bool FloorsInside(double value, double limit)
{
    if (!std::isfinite(value)) return false;
    // Flooring keeps values just below zero outside: -0.3 floors to -1, while a plain cast would
    // give 0 and let it in.
    const double floored = std::floor(value);
    return floored >= 0 && floored < limit;
}
} // namespace

// Writes `box` only on success. Without a skeleton, without polygons, or with a bound that cannot
// be converted, the caller's rectangle keeps its old values.
bool CSkeletonInstance::ComputeBoundingBox(tagQXRECT& box, float frame, float x, float y, float xscale,
                                           float yscale, float angle)
{
    if (!m_skeleton) return false;
    // Posed first, so a state never posed before finds its polygons.
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, CSkeletonSprite::ms_drawInstance, nullptr);
    if (m_bounds->count == 0) return false;
    int64_t left, top, right, bottom;
    // Adds a half and then cuts towards zero, so 10.6 becomes 11 and -10.6 becomes -10. All four
    // sides go into locals first, so one failing side leaves `box` untouched.
    if (!Truncated(double(m_bounds->minX) + 0.5, left) || !Truncated(double(m_bounds->minY) + 0.5, top) ||
        !Truncated(double(m_bounds->maxX) + 0.5, right) || !Truncated(double(m_bounds->maxY) + 0.5, bottom))
        return false;
    // Truncated lets through values far wider than 32 bits; clamping pins them to the nearest
    // limit, where a bare cast would change the number.
    box.left = int32_t(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
    box.top = int32_t(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX));
    box.right = int32_t(std::clamp<int64_t>(right, INT32_MIN, INT32_MAX));
    box.bottom = int32_t(std::clamp<int64_t>(bottom, INT32_MIN, INT32_MAX));
    return true;
}

// Unlike ComputeBoundingBox this takes no frame or transform and gives the bounds as unrounded
// floats. The outputs are written only when there is at least one polygon.
bool CSkeletonInstance::GetBoundingBox(float& left, float& top, float& right, float& bottom)
{
    if (!m_skeleton) return false;
    RefreshBounds();
    if (m_bounds->count == 0) return false;
    left = m_bounds->minX;
    top = m_bounds->minY;
    right = m_bounds->maxX;
    bottom = m_bounds->maxY;
    return true;
}

int32_t CSkeletonInstance::GetNumBoundingBoxAttachments()
{
    if (!m_skeleton || !m_bounds) return 0;
    RefreshBounds();
    return m_bounds->count;
}

// Each output is optional, and a null pointer skips it. `name` points into the attachment's own
// string, so it is good only while that attachment lives and keeps its name; `points` receives a
// copy.
bool CSkeletonInstance::GetBoundingBoxAttachment(int32_t n, const char** name, int32_t* count,
                                                 std::vector<float>* points)
{
    if (!m_skeleton || !m_bounds) return false;
    RefreshBounds();
    // One index serves both lists, since boundingBoxes[n] and polygons[n] describe the same
    // attachment.
    if (n < 0 || n >= m_bounds->count) return false;
    const std::vector<float>& polygon = m_bounds->polygons[size_t(n)];
    if (name) *name = m_bounds->boundingBoxes[size_t(n)]->name.c_str();
    // The polygon is x, y pairs, so 8 floats are reported as 4 points.
    if (count) *count = int32_t(polygon.size() / 2);
    if (points) *points = polygon;
    return true;
}

bool CSkeletonInstance::PointCollision(float frame, float x, float y, float xscale, float yscale, float angle,
                                       float px, float py)
{
    if (!m_skeleton) return false;
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, CSkeletonSprite::ms_drawInstance, nullptr);
    return spSkeletonBounds_containsPoint(m_bounds, px, py) != nullptr;
}

bool CSkeletonInstance::LineCollision(float frame, float x, float y, float xscale, float yscale, float angle,
                                      float x1, float y1, float x2, float y2)
{
    if (!m_skeleton) return false;
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, CSkeletonSprite::ms_drawInstance, nullptr);
    return spSkeletonBounds_intersectsSegment(m_bounds, x1, y1, x2, y2) != nullptr;
}

bool CSkeletonInstance::RectangleCollision(float frame, float x, float y, float xscale, float yscale,
                                           float angle, float x1, float y1, float x2, float y2)
{
    if (!m_skeleton) return false;
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, CSkeletonSprite::ms_drawInstance, nullptr);
    // A diagonal followed by the four sides. The diagonal finds polygons the sides miss: with a
    // rectangle from 0,0 to 10,10 and a small square from 4 to 6 inside it, no side touches the
    // square but the diagonal crosses it. The corners may come in either order, as swapping them
    // yields the same four sides.
    const float segments[5][4] = {
        {x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
    for (const auto& s : segments)
        if (spSkeletonBounds_intersectsSegment(m_bounds, s[0], s[1], s[2], s[3])) return true;
    return false;
}

// Walks the outline of every polygon of `other` and tests each edge as a segment against this
// skeleton's polygons, stopping at the first crossing.
bool CSkeletonInstance::SkeletonCollision(float frame, float x, float y, float xscale, float yscale,
                                          float angle, CSkeletonInstance* other, float otherFrame,
                                          float otherX, float otherY, float otherXscale, float otherYscale,
                                          float otherAngle)
{
    if (!m_skeleton || !other || !other->m_skeleton) return false;
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, CSkeletonSprite::ms_drawInstance, nullptr);
    // Both skeletons must be posed before the loop, because it compares world vertices from the
    // two m_bounds. Only this skeleton is posed for ms_drawInstance; the other gets no instance.
    other->SetAnimationTransform(otherFrame, otherX, otherY, otherXscale, otherYscale, otherAngle, nullptr,
                                 nullptr);
    const spSkeletonBounds* theirs = other->m_bounds;
    for (int32_t p = 0; p < theirs->count; ++p)
    {
        const std::vector<float>& polygon = theirs->polygons[size_t(p)];
        const size_t n = polygon.size() / 2;
        if (n < 1) continue;
        for (size_t i = 0; i < n; ++i)
        {
            // The modulo closes the outline: with 4 points, edge 3 runs from point 3 back to point
            // 0.
            const size_t next = (i + 1) % n;
            if (spSkeletonBounds_intersectsSegment(m_bounds, polygon[2 * i], polygon[2 * i + 1],
                                                   polygon[2 * next], polygon[2 * next + 1]))
                return true;
        }
    }
    return false;
}

// Goes through the pixels shared by the sprite's box and the skeleton's box, maps each back into
// the sprite's image, and reports a hit when the pixel is solid there and also lies in a bounding
// polygon.
bool CSkeletonInstance::SpriteCollision(float frame, float x, float y, float xscale, float yscale,
                                        float angle, CSprite* sprite, const tagQXRECT& spriteBox,
                                        int32_t image, float spriteX, float spriteY, float spriteXscale,
                                        float spriteYscale, float spriteAngle)
{
    if (!m_skeleton) return false;
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, CSkeletonSprite::ms_drawInstance, nullptr);
    if (!sprite || sprite->m_numFrames <= 0 || !m_bounds) return false;
    sprite->UnpackWADMask();
    // While this stays null, every pixel within the image's width and height counts as solid.
    const CMask* mask = nullptr;
    if (sprite->m_precise && !sprite->m_masks.empty())
        mask = &sprite->m_masks[size_t(Sprite_WrapImage(image, int32_t(sprite->m_masks.size())))];
    int64_t left, top, right, bottom;
    if (!ScanArea(spriteBox, m_bounds, left, top, right, bottom)) return false;
    // Degrees to radians, negated because y grows downwards. At 90 degrees c is about 0 and s
    // about -1, so a pixel 5 above the sprite's position (dy = -5) lands 5 columns to the right of
    // the origin.
    const double a = double(spriteAngle) * -0.017453292, c = std::cos(a), s = std::sin(a);
    for (int64_t i = left; i <= right; ++i)
        for (int64_t j = top; j <= bottom; ++j)
        {
            const double dx = double(i) - spriteX, dy = double(j) - spriteY;
            // In floating point: a zero scale gives no finite column and so no pixel.
            int64_t column, row;
            // Undoes the drawing transform in reverse: position, rotation, scale, then the origin.
            // Unrotated, with dx = 10, a scale of 2 and an origin of 4, the column is 9.
            if (!Truncated(sprite->m_xOrigin + (dx * c + dy * s) / spriteXscale, column) ||
                !Truncated(sprite->m_yOrigin + (dy * c - dx * s) / spriteYscale, row))
                continue;
            if (column < 0 || row < 0 || column >= sprite->m_width || row >= sprite->m_height) continue;
            if (mask)
            {
                // The mask is read as one byte per pixel, row after row. The index is built in 64
                // bits so that it cannot overflow, and a pixel past the end of the bytes counts as
                // empty.
                const uint64_t at = uint64_t(row) * uint64_t(sprite->m_width) + uint64_t(column);
                if (at >= mask->bytes.size() || mask->bytes[at] == 0) continue;
            }
            if (spSkeletonBounds_containsPoint(m_bounds, float(i), float(j))) return true;
        }
    return false;
}

// Tests the shared pixels in three stages: inside the ellipse, inside the skeleton's rectangle as
// mapped back through the transform, and finally inside a bounding polygon.
bool CSkeletonInstance::EllipseCollision(float frame, float x, float y, float xscale, float yscale,
                                         float angle, const tagQXRECT& ellipseBox)
{
    if (!m_skeleton) return false;
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, CSkeletonSprite::ms_drawInstance, nullptr);
    if (!m_bounds) return false;
    // Sides are widened before adding so the sum cannot overflow. Centre and radii are whole
    // numbers: a box from 0 to 9 gives centre 4 and radius 4, which leaves column 9 outside the
    // ellipse.
    const int64_t centreX = (int64_t(ellipseBox.left) + ellipseBox.right) / 2;
    const int64_t centreY = (int64_t(ellipseBox.top) + ellipseBox.bottom) / 2;
    const int64_t radiusX = (int64_t(ellipseBox.right) - ellipseBox.left) / 2;
    const int64_t radiusY = (int64_t(ellipseBox.bottom) - ellipseBox.top) / 2;
    // A radius of 0 holds no pixel.
    if (radiusX == 0 || radiusY == 0) return false;
    int64_t left, top, right, bottom;
    if (!ScanArea(ellipseBox, m_bounds, left, top, right, bottom)) return false;
    const double width = double(m_bounds->maxX) - m_bounds->minX,
                 height = double(m_bounds->maxY) - m_bounds->minY;
    // Where the skeleton's position lies within its own bounds; both branches below use it to turn
    // a pixel into an offset from the box's corner.
    const double fromLeft = double(m_skeleton->x) - m_bounds->minX,
                 fromTop = double(m_skeleton->y) - m_bounds->minY;
    const bool plain = xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < 0.0001f;
    const double a = double(angle) * -0.017453294, c = std::cos(a), s = std::sin(a);
    int64_t originX = 0, originY = 0;
    // Without scaling or rotation the box's corner is one whole pixel, found once before the loop.
    // With x = 100 and fromLeft = 20 it is 79.5 cut to 79. The conversion is skipped for other
    // transforms, which never read these origins.
    if (plain &&
        (!Truncated(double(x) - 0.5 - fromLeft, originX) || !Truncated(double(y) - 0.5 - fromTop, originY)))
        return false;
    for (int64_t i = left; i <= right; ++i)
        for (int64_t j = top; j <= bottom; ++j)
        {
            const double ex = double(i - centreX) / double(radiusX),
                         ey = double(j - centreY) / double(radiusY);
            // The usual ellipse equation; a pixel exactly on the edge gives 1 and counts as
            // inside.
            if (ex * ex + ey * ey > 1) continue;
            if (plain)
            {
                const double u = double(i - originX), v = double(j - originY);
                if (u < 0 || u >= width || v < 0 || v >= height) continue;
            }
            else
            {
                // Rotates the pixel back about the position, divides by the scale and shifts to
                // the box's corner. A zero scale gives an infinity or NaN, which FloorsInside
                // rejects.
                const double dx = double(i) - x, dy = double(j) - y;
                if (!FloorsInside((dy * s + dx * c) / xscale + fromLeft, width) ||
                    !FloorsInside((dy * c - dx * s) / yscale + fromTop, height))
                    continue;
            }
            if (spSkeletonBounds_containsPoint(m_bounds, float(i), float(j))) return true;
        }
    return false;
}

// Clipping triangles by a slot's convex polygon, and the bounding polygons of a posed skeleton.
#include "Files/Animation/SkeletonRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Shoelace sum, halved: positive when the points turn from +x towards +y, negative the other way.
// For (0,0), (1,0), (1,1) the three terms are 0, 1 and 0, so the area is 0.5. The products are
// taken in double to limit cancellation between large coordinates. An empty list skips the loop
// and gives 0.
double SignedArea(const std::vector<float>& points)
{
    double area = 0;
    const size_t n = points.size() / 2;
    for (size_t i = 0; i < n; ++i)
    {
        const size_t j = (i + 1) % n;
        area += double(points[2 * i]) * points[2 * j + 1] - double(points[2 * j]) * points[2 * i + 1];
    }
    return area / 2;
}

// Keeps the part of `in` (x, y pairs) on the inner side of each edge of the convex polygon
// `clip`, whose area is positive.
void ClipPolygon(const std::vector<float>& clip, std::vector<float>& in, std::vector<float>& out)
{
    // Each edge cuts what the previous one left, and the result ends up in `in`; `out` is only
    // working space. Once fewer than three points (six floats) remain the loop stops, so the
    // caller must check the size of `in` before using it.
    const size_t edges = clip.size() / 2;
    for (size_t e = 0; e < edges && in.size() >= 6; ++e)
    {
        const float ax = clip[2 * e], ay = clip[2 * e + 1];
        const float bx = clip[2 * ((e + 1) % edges)], by = clip[2 * ((e + 1) % edges) + 1];
        // Cross product of the edge with the vector from its start to the point. It is zero on the
        // edge's line and positive on the inner side, which holds only because the polygon's area
        // is positive; the opposite winding would keep the outside.
        auto side = [&](float x, float y) { return double(bx - ax) * (y - ay) - double(by - ay) * (x - ax); };
        out.clear();
        const size_t n = in.size() / 2;
        for (size_t i = 0; i < n; ++i)
        {
            const float px = in[2 * i], py = in[2 * i + 1];
            const float qx = in[2 * ((i + 1) % n)], qy = in[2 * ((i + 1) % n) + 1];
            const double sp = side(px, py), sq = side(qx, qy);
            if (sp >= 0) out.insert(out.end(), {px, py});
            // The side from p to q meets the edge's line between them. One value is at least 0 and
            // the other below 0, so the divisor cannot be zero. With sp = 3 and sq = -1, t is
            // 0.75, three quarters of the way from p to q.
            if ((sp >= 0) != (sq >= 0))
            {
                const float t = float(sp / (sp - sq));
                out.insert(out.end(), {px + (qx - px) * t, py + (qy - py) * t});
            }
        }
        // The cut shape becomes the input of the next edge, and the old buffer is cleared and
        // reused there.
        in.swap(out);
    }
}

// Solves for the place of the crossing along each segment, t on the first and u on the second;
// both must lie within 0 to 1, so touching at an end counts. Parallel segments have d = 0 and are
// reported as not crossing, even when they overlap.
bool SegmentsCross(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4)
{
    const double d = double(x2 - x1) * (y4 - y3) - double(y2 - y1) * (x4 - x3);
    if (d == 0) return false;
    const double t = (double(x3 - x1) * (y4 - y3) - double(y3 - y1) * (x4 - x3)) / d;
    const double u = (double(x3 - x1) * (y2 - y1) - double(y3 - y1) * (x2 - x1)) / d;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}
} // namespace

spSkeletonClipping* spSkeletonClipping_create()
{
    return new spSkeletonClipping;
}

// Frees an object from spSkeletonClipping_create; a null pointer is allowed, as for any delete.
void spSkeletonClipping_dispose(spSkeletonClipping* clipping)
{
    delete clipping;
}

// Poses the clip polygon for the slot and makes it the active one. A call while another clip is
// active is ignored, so clips do not nest. clipAttachment is set last: a polygon without area
// returns earlier and leaves clipping off.
void spSkeletonClipping_clipStart(spSkeletonClipping* clipping, spSlot* slot, spClippingAttachment* clip)
{
    if (clipping->clipAttachment || !clip) return;
    clipping->polygon.resize(clip->vertices.size());
    spVertexAttachment_computeWorldVertices(clip, slot, 0, clip->worldVerticesLength,
                                            clipping->polygon.data(), 0, 2);
    // A mirrored skeleton turns the polygon round; the clipper wants one winding.
    const double area = SignedArea(clipping->polygon);
    if (area == 0) return;
    // Reverses the order of the points, swapping x and y as a pair so that no point is torn apart:
    // A, B, C, D becomes D, C, B, A. The size cannot be 0 here, since an empty polygon has area 0
    // and has already returned.
    if (area < 0)
        for (size_t i = 0, j = clipping->polygon.size() - 2; i < j; i += 2, j -= 2)
        {
            std::swap(clipping->polygon[i], clipping->polygon[j]);
            std::swap(clipping->polygon[i + 1], clipping->polygon[j + 1]);
        }
    clipping->clipAttachment = clip;
}

// Meant to be called with each slot in turn: clipping ends only when the slot is the one the clip
// names as its end. Any other slot, a null slot or no active clip changes nothing.
void spSkeletonClipping_clipEnd(spSkeletonClipping* clipping, spSlot* slot)
{
    if (clipping->clipAttachment && slot && clipping->clipAttachment->endSlot == slot->data)
        spSkeletonClipping_clipEnd2(clipping);
}

// Ends clipping whatever the slot. The clipped output is emptied too, so it must be used before
// this call.
void spSkeletonClipping_clipEnd2(spSkeletonClipping* clipping)
{
    clipping->clipAttachment = nullptr;
    clipping->polygon.clear();
    clipping->clippedVertices.clear();
    clipping->clippedUVs.clear();
    clipping->clippedTriangles.clear();
}

bool spSkeletonClipping_isClipping(const spSkeletonClipping* clipping)
{
    return clipping->clipAttachment != nullptr;
}

// Replaces the clipped output with the parts of the triangles inside the active polygon. `stride`
// is in floats and serves both `vertices` and `uvs`; the output is tightly packed pairs. Corners
// are not shared between output triangles, because each cut shape gets its own points.
void spSkeletonClipping_clipTriangles(spSkeletonClipping* clipping, const float* vertices, int verticesLength,
                                      const unsigned short* triangles, int trianglesLength, const float* uvs,
                                      int stride)
{
    clipping->clippedVertices.clear();
    clipping->clippedUVs.clear();
    clipping->clippedTriangles.clear();
    if (stride < 2) return;
    const int vertexCount = verticesLength / stride;
    for (int t = 0; t + 2 < trianglesLength; t += 3)
    {
        const int i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        const float x0 = vertices[i0 * stride], y0 = vertices[i0 * stride + 1];
        const float x1 = vertices[i1 * stride], y1 = vertices[i1 * stride + 1];
        const float x2 = vertices[i2 * stride], y2 = vertices[i2 * stride + 1];
        // Twice the signed area of the triangle, and the divisor of the weights below. A flat
        // triangle covers nothing and would divide by zero, so it is skipped.
        const double d = double(y1 - y2) * (x0 - x2) + double(x2 - x1) * (y0 - y2);
        if (d == 0) continue;
        clipping->scratch.assign({x0, y0, x1, y1, x2, y2});
        ClipPolygon(clipping->polygon, clipping->scratch, clipping->scratch2);
        const size_t points = clipping->scratch.size() / 2;
        const size_t base = clipping->clippedVertices.size() / 2;
        // Output indices are unsigned short. With base + points at most 65535 the largest index is
        // 65534, so the casts below lose nothing. A shape that would pass the limit is left out,
        // while a later, smaller one may still fit.
        if (points < 3 || base + points > UINT16_MAX) continue;
        for (size_t p = 0; p < points; ++p)
        {
            const float x = clipping->scratch[2 * p], y = clipping->scratch[2 * p + 1];
            // The texture coordinates of the new point, by its barycentric place in the triangle.
            const float a = float((double(y1 - y2) * (x - x2) + double(x2 - x1) * (y - y2)) / d);
            const float b = float((double(y2 - y0) * (x - x2) + double(x0 - x2) * (y - y2)) / d);
            // The three weights sum to 1, so the third needs no division. At the first corner a is
            // 1 and b is 0, which gives that corner's own coordinates.
            const float c = 1 - a - b;
            clipping->clippedVertices.insert(clipping->clippedVertices.end(), {x, y});
            clipping->clippedUVs.insert(
                clipping->clippedUVs.end(),
                {uvs[i0 * stride] * a + uvs[i1 * stride] * b + uvs[i2 * stride] * c,
                 uvs[i0 * stride + 1] * a + uvs[i1 * stride + 1] * b + uvs[i2 * stride + 1] * c});
        }
        // A triangle cut by a convex polygon stays convex, so a fan from its first point covers
        // it. Five points at base 10 give (10,11,12), (10,12,13) and (10,13,14).
        for (size_t p = 1; p + 1 < points; ++p)
            clipping->clippedTriangles.insert(clipping->clippedTriangles.end(),
                                              {static_cast<unsigned short>(base),
                                               static_cast<unsigned short>(base + p),
                                               static_cast<unsigned short>(base + p + 1)});
    }
}

// ---- Bounds ---------------------------------------------------------------------------------

spSkeletonBounds* spSkeletonBounds_create()
{
    return new spSkeletonBounds;
}

void spSkeletonBounds_dispose(spSkeletonBounds* bounds)
{
    delete bounds;
}

// Collects the bounding box attachments now shown by the slots and poses their polygons. Entry p
// of boundingBoxes and of polygons belong together. Both queries test the overall box first, so
// pass updateAabb as true when queries follow a change of pose.
void spSkeletonBounds_update(spSkeletonBounds* bounds, const spSkeleton* skeleton, bool updateAabb)
{
    bounds->boundingBoxes.clear();
    size_t count = 0;
    for (const spSlot* slot : skeleton->slots)
    {
        if (!slot->attachment || slot->attachment->type != SP_ATTACHMENT_BOUNDING_BOX) continue;
        auto* box = static_cast<spBoundingBoxAttachment*>(slot->attachment);
        bounds->boundingBoxes.push_back(box);
        // The polygon list only grows, so its buffers are reused on later updates. Entries from
        // `count` on may be left from an earlier pose and must not be read.
        if (bounds->polygons.size() <= count) bounds->polygons.emplace_back();
        std::vector<float>& polygon = bounds->polygons[count++];
        polygon.resize(box->vertices.size());
        spVertexAttachment_computeWorldVertices(box, slot, 0, box->worldVerticesLength, polygon.data(), 0, 2);
    }
    bounds->count = int(count);
    if (!updateAabb) return;
    bounds->minX = bounds->minY = bounds->maxX = bounds->maxY = 0;
    // The first point sets all four limits; starting from the zeros above would wrongly stretch
    // the box to the origin.
    bool first = true;
    for (size_t p = 0; p < count; ++p)
        for (size_t i = 0; i + 1 < bounds->polygons[p].size(); i += 2)
        {
            const float x = bounds->polygons[p][i], y = bounds->polygons[p][i + 1];
            if (first)
            {
                bounds->minX = bounds->maxX = x;
                bounds->minY = bounds->maxY = y;
                first = false;
                continue;
            }
            bounds->minX = std::min(bounds->minX, x);
            bounds->maxX = std::max(bounds->maxX, x);
            bounds->minY = std::min(bounds->minY, y);
            bounds->maxY = std::max(bounds->maxY, y);
        }
}

// Returns the first box, in slot order, whose polygon holds the point, or null. The cheap test
// against the overall box comes first. Each polygon is then judged by the even-odd rule, so it
// need not be convex.
spBoundingBoxAttachment* spSkeletonBounds_containsPoint(const spSkeletonBounds* bounds, float x, float y)
{
    if (x < bounds->minX || x > bounds->maxX || y < bounds->minY || y > bounds->maxY) return nullptr;
    for (int p = 0; p < bounds->count; ++p)
    {
        const std::vector<float>& polygon = bounds->polygons[size_t(p)];
        const size_t n = polygon.size() / 2;
        bool inside = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++)
        {
            const float xi = polygon[2 * i], yi = polygon[2 * i + 1], xj = polygon[2 * j],
                        yj = polygon[2 * j + 1];
            // Counts the sides crossed by a ray going towards +x. The strict comparison on one end
            // only makes a shared corner count once and rules out yi == yj, so the division is
            // sound. For the square (0,0) to (4,4) and the point (1,2), only the side at x = 4 is
            // crossed: one crossing, inside.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
        if (inside) return bounds->boundingBoxes[size_t(p)];
    }
    return nullptr;
}

// Returns the first box, in slot order, with a side that the segment touches or crosses. The test
// is against the outline of each polygon, after a quick rejection by the overall box.
spBoundingBoxAttachment* spSkeletonBounds_intersectsSegment(const spSkeletonBounds* bounds, float x1,
                                                            float y1, float x2, float y2)
{
    if (std::max(x1, x2) < bounds->minX || std::min(x1, x2) > bounds->maxX ||
        std::max(y1, y2) < bounds->minY || std::min(y1, y2) > bounds->maxY)
        return nullptr;
    for (int p = 0; p < bounds->count; ++p)
    {
        const std::vector<float>& polygon = bounds->polygons[size_t(p)];
        const size_t n = polygon.size() / 2;
        // j trails i and starts at the last point, so the closing side is tested first. An empty
        // polygon runs no iteration, and the wrapped value of j is never used.
        for (size_t i = 0, j = n - 1; i < n; j = i++)
            if (SegmentsCross(x1, y1, x2, y2, polygon[2 * j], polygon[2 * j + 1], polygon[2 * i],
                              polygon[2 * i + 1]))
                return bounds->boundingBoxes[size_t(p)];
    }
    return nullptr;
}

/*
 * Keeps a path's control points and derives from them the internal points that are followed and
 * drawn. Edits change m_points and then call ComputeInternal, which rebuilds m_internal as
 * straight legs or a subdivided curve and then sums the distances into m_length. GetPosition turns
 * a fraction of that length into a place and speed, and Draw samples the curve through it. Code
 * that touches the points, kind, closed flag or precision must refresh the internal points before
 * a position is asked for; AddPoint does so in place for a straight open path.
 */
#include "Files/Path/Path_Class.h"

#include <algorithm>
#include <cmath>

#include "Files/Base/Saturate.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Support/WadReader.h"

const PathPoint g_wayPoint = {0, 0, 1};

namespace
{
constexpr double kPi = 3.141592653589793;
// The centre's bounds start here, so an empty path is centred on (0, 0).
constexpr float kCentreBound = 100000000.0f;

PathPoint Midpoint(const PathPoint& a, const PathPoint& b)
{
    // The speed is averaged too, so along a smooth path it blends from point to point instead of
    // jumping.
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

// Subdivision goes on while a control leg is longer than 4 pixels.
bool LongLeg(const PathPoint& a, const PathPoint& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    // Squares are compared, 16 being 4 * 4, which saves a root: a leg of (4, 0) stops the
    // subdivision, (4, 1) with 17 goes on.
    return dx * dx + dy * dy > 16;
}

// The leg from an internal point to the next: one formula for recomputes and appends, so both
// give the same bits.
float Leg(const PathInternalPoint& from, float x, float y)
{
    const float dx = x - from.x, dy = y - from.y;
    return std::sqrt(dx * dx + dy * dy);
}
// Room for `capacity` entries: at least that, and at least twice what the vector has when it must
// grow, so a recompute of a long curve is not quadratic in its points.
template <typename T> void ReserveAtLeast(std::vector<T>& points, int32_t capacity)
{
    // With room for 12 and 18 asked for, 24 are reserved, so the next request, for 24, moves
    // nothing.
    if (points.capacity() >= size_t(capacity)) return;
    points.reserve(std::max(size_t(capacity), 2 * points.capacity()));
}
} // namespace

void CPath::Free(CPath* path)
{
    delete path;
}

void CPath::ReserveControlPoint()
{
    // m_controlCapacity is a counter of its own, which the vector's real capacity may exceed; it
    // must stay at or above the count once a point has been added.
    if (GetCount() < m_controlCapacity) return;
    m_controlCapacity += 6;
    ReserveAtLeast(m_points, m_controlCapacity);
}

void CPath::AddInternalPoint(const PathPoint& point)
{
    if (int32_t(m_internal.size()) >= m_internalCapacity)
    {
        m_internalCapacity += 11;
        ReserveAtLeast(m_internal, m_internalCapacity);
    }
    // The length stays 0 until ComputeLength or AddPoint fills it in.
    m_internal.push_back({point.x, point.y, point.speed, 0});
}

void CPath::ComputeLinear()
{
    for (const PathPoint& point : m_points)
        AddInternalPoint(point);
    // The closing leg is a real internal point equal to the first, so its distance counts in the
    // length.
    if (m_closed && !m_points.empty()) AddInternalPoint(m_points.front());
}

// Halves a quadratic Bezier piece with ends p1, p3 and control p2. The left half is handled before
// the middle is added and the right half after it, which keeps the points in path order. The ends
// are never added here, so a piece gives at most 2^depth - 1 points: 15 at depth 4.
void CPath::HandlePiece(int32_t depth, const PathPoint& p1, const PathPoint& p2, const PathPoint& p3)
{
    if (depth <= 0) return;
    // The curve's point halfway: (50, 0), (100, 0), (100, 50) give (87.5, 12.5).
    const PathPoint middle = {(p1.x + 2 * p2.x + p3.x) / 4, (p1.y + 2 * p2.y + p3.y) / 4,
                              (p1.speed + 2 * p2.speed + p3.speed) / 4};
    if (LongLeg(p1, p2)) HandlePiece(depth - 1, p1, Midpoint(p1, p2), middle);
    AddInternalPoint(middle);
    if (LongLeg(p2, p3)) HandlePiece(depth - 1, middle, Midpoint(p2, p3), p3);
}

void CPath::ComputeCurved()
{
    const int32_t n = GetCount();
    if (n == 0) return;
    const int32_t closed = m_closed ? 1 : 0;
    if (!m_closed) AddInternalPoint(m_points.front());
    // A precision set by SetPrecision is within the limit already; one loaded from a file may not
    // be, and recursion doubles the work at each level.
    const int32_t depth = std::min(m_precision, kMaxSubdivision);
    // An open path has n - 2 pieces, one around each inner control point; a closed one has n, the
    // indices wrapping by % n. With n = 4, i runs 0 to 1 when open and 0 to 3 when closed. An open
    // path of one or two points has no pieces and gets just its ends.
    for (int32_t i = 0; i <= n + 2 * closed - 3; ++i)
    {
        const PathPoint& a = m_points[size_t(i % n)];
        const PathPoint& b = m_points[size_t((i + 1) % n)];
        const PathPoint& d = m_points[size_t((i + 2) % n)];
        HandlePiece(depth, Midpoint(a, b), b, Midpoint(b, d));
    }
    if (!m_closed)
    {
        AddInternalPoint(m_points.back());
        return;
    }
    // A closed path whose pieces added nothing (precision 0) stays without points.
    if (!m_internal.empty())
    {
        // A closed curve ends at its first subdivided point, not at a control point, as the curve
        // need not touch those.
        const PathInternalPoint first = m_internal.front();
        AddInternalPoint({first.x, first.y, first.speed});
    }
}

void CPath::ComputeLength()
{
    m_length = 0;
    if (m_internal.empty()) return;
    m_internal[0].length = 0;
    for (size_t i = 1; i < m_internal.size(); ++i)
    {
        const PathInternalPoint& previous = m_internal[i - 1];
        // A running total, so the previous entry must be final first. Legs are never negative,
        // which keeps the lengths in the order GetPosition's search needs.
        m_internal[i].length = previous.length + Leg(previous, m_internal[i].x, m_internal[i].y);
    }
    if (m_internal.size() >= 2) m_length = m_internal.back().length;
}

void CPath::ComputeInternal()
{
    m_internal.clear();
    // Kinds other than kSmooth count as straight, including odd values that LoadFromChunk stores
    // as read.
    if (m_kind == kSmooth)
        ComputeCurved();
    else
        ComputeLinear();
    ComputeLength();
}

void CPath::Clear()
{
    m_points = {};
    m_internal = {};
    m_controlCapacity = m_internalCapacity = 0;
    // With no control points left, this brings m_length back to 0.
    ComputeInternal();
}

void CPath::Assign(const CPath& other)
{
    if (&other == this) return;
    m_kind = other.m_kind;
    m_closed = other.m_closed;
    // Copied without clamping, so a value from a data file survives the copy.
    m_precision = other.m_precision;
    m_points = other.m_points;
    m_points.shrink_to_fit();
    m_controlCapacity = other.GetCount();
    ComputeInternal();
}

void CPath::SetKind(int32_t kind)
{
    m_kind = kind == kSmooth ? kSmooth : kStraight;
    ComputeInternal();
}

void CPath::SetClosed(bool closed)
{
    m_closed = closed;
    ComputeInternal();
}

void CPath::SetPrecision(int32_t precision)
{
    // At 0 a smooth closed path has no internal points and a smooth open one only its two ends.
    m_precision = std::clamp(precision, 0, kMaxPrecision);
    ComputeInternal();
}

int32_t CPath::AddPoint(float x, float y, float speed)
{
    ReserveControlPoint();
    m_points.push_back({x, y, speed});
    // A straight open path's internal points are its control points: the new one extends the
    // length by its leg, with the same arithmetic as a recompute, so path builders stay linear.
    if (m_kind != kSmooth && !m_closed)
    {
        const PathPoint& point = m_points.back();
        AddInternalPoint(point);
        // Taken after the append, since growing the vector may move its entries. A first point
        // keeps length 0.
        PathInternalPoint& added = m_internal.back();
        if (m_internal.size() >= 2)
        {
            const PathInternalPoint& previous = m_internal[m_internal.size() - 2];
            added.length = previous.length + Leg(previous, point.x, point.y);
            m_length = added.length;
        }
        return GetCount() - 1;
    }
    // A closed path has its closing point last and a smooth one ends in a curve the new point
    // reshapes, so neither can simply be extended.
    ComputeInternal();
    return GetCount() - 1;
}

void CPath::InsertPoint(int32_t n, float x, float y, float speed)
{
    if (n < 0 || n > GetCount()) return;
    ReserveControlPoint();
    m_points.insert(m_points.begin() + n, {x, y, speed});
    ComputeInternal();
}

void CPath::ChangePoint(int32_t n, float x, float y, float speed)
{
    if (n < 0 || n >= GetCount()) return;
    m_points[size_t(n)] = {x, y, speed};
    ComputeInternal();
}

void CPath::DeletePoint(int32_t n)
{
    if (n < 0 || n >= GetCount()) return;
    m_points.erase(m_points.begin() + n);
    ComputeInternal();
}

// The reference points into m_points and is good only until the control points next change.
const PathPoint& CPath::GetPoint(int32_t n) const
{
    return n >= 0 && n < GetCount() ? m_points[size_t(n)] : g_wayPoint;
}

void CPath::GetPosition(float f, float* x, float* y, float* speed) const
{
    *x = 0;
    *y = 0;
    *speed = 100;
    if (m_internal.empty()) return;
    const PathInternalPoint* points = m_internal.data();
    const size_t count = m_internal.size();
    const PathInternalPoint* hit = nullptr;
    // Covers the cases with no segment to interpolate in, so the search below has at least two
    // points and a length other than 0.
    if (count == 1 || m_length == 0)
        hit = &points[0];
    else if (f <= 0)
        hit = &points[0];
    else if (f >= 1)
        hit = &points[count - 1];
    if (hit)
    {
        *x = hit->x;
        *y = hit->y;
        *speed = hit->speed;
        return;
    }
    // The segment [j, j + 1] holding distance d: the last j <= count - 2 whose successor's
    // length is at most d (lengths never decrease, so a binary search finds it).
    const float d = f * m_length;
    // The last point is left out of the search, so next is at most that point and next[0] always
    // exists. For lengths 0, 100, 200 and f = 0.75, d is 150 and next is the third point.
    const PathInternalPoint* next = std::partition_point(
        points + 1, points + count - 1, [d](const PathInternalPoint& p) { return d >= p.length; });
    const PathInternalPoint& a = next[-1];
    const PathInternalPoint& b = next[0];
    // Coinciding neighbours make a segment of no length, and t would divide by zero.
    if (a.length == b.length)
    {
        *x = a.x;
        *y = a.y;
        *speed = a.speed;
        return;
    }
    // In the same example t is (150 - 100) / (200 - 100) = 0.5, halfway along the second leg.
    const float t = (d - a.length) / (b.length - a.length);
    *x = a.x + (b.x - a.x) * t;
    *y = a.y + (b.y - a.y) * t;
    *speed = a.speed + (b.speed - a.speed) * t;
}

float CPath::XPosition(float f) const
{
    // GetPosition sets all three on every route, so they need no initial values.
    float x, y, speed;
    GetPosition(f, &x, &y, &speed);
    return x;
}

float CPath::YPosition(float f) const
{
    float x, y, speed;
    GetPosition(f, &x, &y, &speed);
    return y;
}

float CPath::Speed(float f) const
{
    float x, y, speed;
    GetPosition(f, &x, &y, &speed);
    return speed;
}

void CPath::Center(float* cx, float* cy) const
{
    // The box is that of the control points, so a smooth path turns and scales about the same
    // centre as a straight one with these points.
    float left = kCentreBound, right = -kCentreBound, top = kCentreBound, bottom = -kCentreBound;
    for (const PathPoint& p : m_points)
    {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    *cx = (left + right) / 2;
    *cy = (top + bottom) / 2;
}

void CPath::Shift(float dx, float dy)
{
    for (PathPoint& p : m_points)
    {
        p.x += dx;
        p.y += dy;
    }
    ComputeInternal();
}

void CPath::Reverse()
{
    // Speeds move with their points, and a closed path A, B, C now starts at C.
    std::reverse(m_points.begin(), m_points.end());
    ComputeInternal();
}

void CPath::Mirror()
{
    float cx, cy;
    // The centre must be taken before the loop moves any point. With cx = 50, x = 0 goes to 100
    // and the box stays put.
    Center(&cx, &cy);
    for (PathPoint& p : m_points)
        p.x = 2 * cx - p.x;
    ComputeInternal();
}

void CPath::Flip()
{
    float cx, cy;
    Center(&cx, &cy);
    for (PathPoint& p : m_points)
        p.y = 2 * cy - p.y;
    ComputeInternal();
}

void CPath::Rotate(float angle)
{
    float cx, cy;
    Center(&cx, &cy);
    const double a = double(angle) * kPi / 180;
    const float c = float(std::cos(a)), s = float(std::sin(a));
    for (PathPoint& p : m_points)
    {
        // Both offsets are taken before p.x is overwritten, as p.y needs the old dx. At 90 degrees
        // a point 10 to the right ends 10 above the centre, y growing downwards.
        const float dx = p.x - cx, dy = p.y - cy;
        p.x = cx + dx * c + dy * s;
        p.y = cy + dy * c - dx * s;
    }
    ComputeInternal();
}

void CPath::Scale(float xscale, float yscale)
{
    float cx, cy;
    Center(&cx, &cy);
    for (PathPoint& p : m_points)
    {
        // A negative factor also mirrors: -1 gives 2 * cx - p.x, as in Mirror. A factor of 0 puts
        // the points on one line.
        p.x = cx + (p.x - cx) * xscale;
        p.y = cy + (p.y - cy) * yscale;
    }
    ComputeInternal();
}

void CPath::Append(const CPath* other)
{
    if (!other || other->m_points.empty()) return;
    // A copy first: a path may be appended to itself.
    const std::vector<PathPoint> added = other->m_points;
    for (const PathPoint& p : added)
    {
        ReserveControlPoint();
        m_points.push_back(p);
    }
    // Once for the whole batch, not for each point added.
    ComputeInternal();
}

void CPath::Draw(float x, float y, bool absolute) const
{
    if (!absolute)
    {
        float startX, startY, speed;
        GetPosition(0, &startX, &startY, &speed);
        // Taking the start off first makes the vertex at fraction 0 land on the given (x, y).
        x -= startX;
        y -= startY;
    }
    // One vertex per 4 pixels; a length that is not a number draws nothing.
    const int64_t k = SaturatingTrunc<int32_t>(std::round(double(m_length) * 0.25));
    if (k <= 0) return;
    // Held in 64 bits, since k + 1 would overflow 32 bits at the top of the range.
    const int64_t count = m_closed ? k + 1 : k;
    const uint32_t colour = GR_Color_To_D3DColor(GR_Draw_Get_Color(), uint32_t(Draw_Alpha));
    // A strip longer than the batch takes goes out in pieces, each starting at the vertex the
    // previous one ended on.
    const int64_t most = Graphics::GetMaxDynamicVertexCount();
    // Stepping by most - 1 repeats the joining vertex: with most = 100 and count = 250 the pieces
    // cover 0 to 99, 99 to 198 and 198 to 249.
    for (int64_t first = 0;; first += most - 1)
    {
        const int64_t n = std::min(most, count - first);
        auto* v = static_cast<SVertexColour*>(
            Graphics::AllocVerts(ePrim_LineStrip, g_SolidWhiteTexturePtr, kVertexFormatColour, int32_t(n)));
        if (!v) return;
        for (int64_t i = 0; i < n; ++i)
        {
            float px, py, speed;
            GetPosition(float(double(first + i) / double(count)), &px, &py, &speed);
            v[i] = {px + x, py + y, GR_Depth, colour};
        }
        if (first + n >= count) break;
    }
}

bool CPath::LoadFromChunk(WadReader& wad, uint64_t record)
{
    // Values go into locals and are checked first, so a failed read leaves the path's own fields
    // as they were.
    int32_t kind = 0, precision = 0, count = 0;
    uint32_t closed = 0;
    if (!wad.I32(record + 4, kind) || !wad.U32(record + 8, closed) || !wad.I32(record + 12, precision) ||
        !wad.I32(record + 16, count))
        return false;
    // Must come before the cast to unsigned below, where -1 would become a huge count.
    if (count < 0) return wad.Fail("negative point count", record + 16);
    if (!wad.CountFits(uint64_t(count), 12, record + 20, wad.length)) return false;

    m_kind = kind;
    m_closed = closed != 0;
    // Kept as read; ComputeCurved limits the depth, and a negative value makes HandlePiece add
    // nothing.
    m_precision = precision;
    m_points.resize(size_t(count));
    m_controlCapacity = count;
    for (int32_t i = 0; i < count; ++i)
    {
        // Points are 12 bytes each after a 20-byte head, so point 2 starts at record + 44.
        const uint8_t* at = wad.At(record + 20 + 12ull * uint64_t(i));
        m_points[size_t(i)] = {Wad_FloatWord(at, 0), Wad_FloatWord(at, 1), Wad_FloatWord(at, 2)};
    }
    ComputeInternal();
    return true;
}

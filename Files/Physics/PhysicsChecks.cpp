// The checks that keep script values from the physics library's assertions, and the fixture
// filter words.
#include <algorithm>

#include "Files/Base/Console.h"
#include "Files/Physics/PhysicsBox2D.h"
#include "Files/Physics/PhysicsWorld.h"

bool PhysicsCheck(bool ok, const wchar_t* what)
{
    if (ok) return true;
    if (CPhysicsWorld::ms_relaxedAssertions)
        CPhysicsWorld::quixal_b2relassert(false, what);
    else if (CPhysicsWorld::ms_debugTraceMsg[0] != '\0')
        dbg_csol->Output("%ls %s\n", what, CPhysicsWorld::ms_debugTraceMsg);
    else
        dbg_csol->Output("%ls\n", what);
    return false;
}

bool CheckUnlocked(const b2World* world)
{
    return PhysicsCheck(!world->IsLocked(), L"the physics world cannot change while it steps");
}

bool PolygonAcceptable(const b2Vec2* points, int32_t count)
{
    if (count < 3 || count > b2_maxPolygonVertices) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!InReach(points[i].x) || !InReach(points[i].y)) return false;

    // The library welds points closer than half the linear slop, then wraps a hull around the
    // rest: the same computation, so the same hull.
    b2Vec2 welded[b2_maxPolygonVertices];
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        bool unique = true;
        for (int32_t j = 0; j < n && unique; ++j)
            unique =
                b2DistanceSquared(points[i], welded[j]) >= (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
        if (unique) welded[n++] = points[i];
    }
    if (n < 3) return false;

    int32_t i0 = 0;
    float x0 = welded[0].x;
    for (int32_t i = 1; i < n; ++i)
        if (welded[i].x > x0 || (welded[i].x == x0 && welded[i].y < welded[i0].y)) i0 = i, x0 = welded[i].x;
    int32_t hull[b2_maxPolygonVertices];
    int32_t m = 0;
    for (int32_t ih = i0;;)
    {
        if (m >= b2_maxPolygonVertices) return false;
        hull[m] = ih;
        int32_t ie = 0;
        for (int32_t j = 1; j < n; ++j)
        {
            if (ie == ih)
            {
                ie = j;
                continue;
            }
            const b2Vec2 r = welded[ie] - welded[hull[m]];
            const b2Vec2 v = welded[j] - welded[hull[m]];
            const float c = b2Cross(r, v);
            if (c < 0.0f) ie = j;
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0) break;
    }
    if (m < 3) return false;

    // Edges of some length, and an area (the library divides by it), with a margin of a few
    // rounding steps.
    b2Vec2 vertices[b2_maxPolygonVertices];
    for (int32_t i = 0; i < m; ++i)
        vertices[i] = welded[hull[i]];
    for (int32_t i = 0; i < m; ++i)
    {
        const b2Vec2 edge = vertices[i + 1 < m ? i + 1 : 0] - vertices[i];
        if (!(edge.LengthSquared() > 4 * b2_epsilon * b2_epsilon)) return false;
    }
    float area = 0;
    for (int32_t i = 1; i + 1 < m; ++i)
        area += 0.5f * b2Cross(vertices[i] - vertices[0], vertices[i + 1] - vertices[0]);
    return area > 4 * b2_epsilon;
}

bool ChainAcceptable(const b2Vec2* points, int32_t count, bool loop)
{
    if (count < (loop ? 3 : 2)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!InReach(points[i].x) || !InReach(points[i].y)) return false;
    const int32_t steps = loop ? count : count - 1;
    for (int32_t i = 0; i < steps; ++i)
        if (!(b2DistanceSquared(points[i], points[(i + 1) % count]) > b2_linearSlop * b2_linearSlop))
            return false;
    return true;
}

bool MassDataAcceptable(std::span<const ShapeDensity> shapes, bool fixedRotation)
{
    // The library's mass reset, step by step: the sums in its fixture order, the centre, then the
    // inertia moved to the centre, which must stay positive.
    float mass = 0, inertia = 0;
    b2Vec2 centre(0, 0);
    for (const ShapeDensity& item : shapes)
    {
        if (item.density == 0.0f) continue;
        b2MassData data;
        item.shape->ComputeMass(&data, item.density);
        mass += data.mass;
        centre += data.mass * data.center;
        inertia += data.I;
    }
    if (mass > 0) centre *= 1.0f / mass;
    if (!(inertia > 0) || fixedRotation) return true;
    const float aboutCentre = inertia - mass * b2Dot(centre, centre);
    return aboutCentre > 4 * b2_epsilon * inertia;
}

void SetFixtureFilterWords(b2Fixture* fixture, uint32_t category, uint32_t mask)
{
    const uintptr_t words = FilterWords(category, mask);
    if (fixture->GetUserData().pointer == words) return;
    fixture->GetUserData().pointer = words;
    fixture->Refilter();
}

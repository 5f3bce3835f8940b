/*
 * Keeps the table of fixture templates and checks the shapes put in them. A fixture gets its id
 * from the factory, then a shape from one of the setters, then points one at a time if it is a
 * polygon or chain; Finalise tests it for binding. Each setter clears the old shape through
 * DeleteShape, so no radius, extent or point outlives it. The table owns the fixtures, so a
 * pointer from CreateFixture or FindFixture dies with DestroyFixture or Clear.
 */
#include "Files/Physics/PhysicsFixture.h"

#include <cmath>
#include <map>
#include <memory>

#include "Files/Code/Error.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"

namespace
{
std::map<int32_t, std::unique_ptr<CPhysicsFixture>> s_fixtures;
int32_t s_lastFixtureId = 0;

// The cross test of an outline: every point off the edge from point i to point i + 1 lies on its
// clockwise-on-screen side (or on it).
bool Convex(const std::vector<PhysicsPoint>& points)
{
    const size_t count = points.size();
    for (size_t i = 0; i < count; ++i)
    {
        const PhysicsPoint& from = points[i];
        const size_t next = i + 1 < count ? i + 1 : 0;
        const float ex = points[next].x - from.x, ey = points[next].y - from.y;
        for (size_t j = 0; j < count; ++j)
        {
            if (j == i || j == next) continue;
            const float dx = points[j].x - from.x, dy = points[j].y - from.y;
            // With y down, (0,0), (1,0), (1,1) runs clockwise on screen: edge (1,0) and offset
            // (1,1) give 1 × 1 - 0 × 1 = 1, which passes, while the reverse order gives -1. The
            // slightly negative bound lets collinear points through despite rounding.
            if (!(ex * dy - ey * dx > -0.00001f)) return false;
        }
    }
    return true;
}
} // namespace

void CPhysicsFixture::DeleteShape()
{
    // The material settings and m_closed are left alone; SetChainShape writes m_closed anew.
    m_shape = PhysicsShapeKind::None;
    m_radius = m_halfWidth = m_halfHeight = 0;
    m_points.clear();
}

void CPhysicsFixture::SetCircleShape(float radius)
{
    DeleteShape();
    m_shape = PhysicsShapeKind::Circle;
    m_radius = radius;
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight)
{
    DeleteShape();
    m_shape = PhysicsShapeKind::Box;
    m_halfWidth = halfWidth;
    m_halfHeight = halfHeight;
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2)
{
    DeleteShape();
    m_shape = PhysicsShapeKind::Edge;
    m_points = {{x1, y1}, {x2, y2}};
}

void CPhysicsFixture::SetPolygonShape()
{
    DeleteShape();
    m_shape = PhysicsShapeKind::Polygon;
    m_points.reserve(kMaxPolygonPoints);
}

void CPhysicsFixture::SetChainShape(bool closed)
{
    DeleteShape();
    m_shape = PhysicsShapeKind::Chain;
    m_closed = closed;
    m_points.reserve(kMaxPolygonPoints);
}

bool CPhysicsFixture::CheckPolygonIntegrity() const
{
    return Convex(m_points);
}

bool CPhysicsFixture::AddShapePoint(float x, float y)
{
    switch (m_shape)
    {
    case PhysicsShapeKind::None:
        QXError("physics_fixture_add_point called without shape having been set");
        return false;
    case PhysicsShapeKind::Chain:
        m_points.push_back({x, y});
        return true;
    case PhysicsShapeKind::Polygon:
        // A ninth point is refused without an error and is not stored.
        if (m_points.size() >= kMaxPolygonPoints) return false;
        m_points.push_back({x, y});
        if (m_points.size() >= 3 && !Convex(m_points))
        {
            QXError("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", m_id);
            return false;
        }
        return true;
    default:
        // A circle, box or edge keeps no point list.
        return false;
    }
}

bool CPhysicsFixture::Finalise(const CInstance* instance) const
{
    if (m_shape != PhysicsShapeKind::Polygon || m_points.size() >= 3) return true;
    const CObjectVT* type = instance ? instance->m_pObject : nullptr;
    QXError("Too few vertices in polygon shape fixture for %s", type && type->m_pName ? type->m_pName : "");
    return false;
}

CPhysicsFixture* CPhysicsFixtureFactory::CreateFixture()
{
    auto fixture = std::make_unique<CPhysicsFixture>();
    // Counting up before use makes the first id 1, so 0 names no fixture.
    fixture->m_id = ++s_lastFixtureId;
    CPhysicsFixture* made = fixture.get();
    s_fixtures[made->m_id] = std::move(fixture);
    return made;
}

bool CPhysicsFixtureFactory::DestroyFixture(int32_t id)
{
    return s_fixtures.erase(id) != 0;
}

CPhysicsFixture* CPhysicsFixtureFactory::FindFixture(int32_t id)
{
    auto found = s_fixtures.find(id);
    return found == s_fixtures.end() ? nullptr : found->second.get();
}

int32_t CPhysicsFixtureFactory::Count()
{
    return int32_t(s_fixtures.size());
}

void CPhysicsFixtureFactory::Clear()
{
    s_fixtures.clear();
}

#include "Files/Physics/PhysicsFixture.h"

#include <map>
#include <memory>

namespace
{
std::map<int32_t, std::unique_ptr<CPhysicsFixture>> s_fixtures;
int32_t s_nextFixtureId = 0;
} // namespace

void CPhysicsFixture::SetCircleShape(float radius)
{
    m_shape = PhysicsShapeKind::Circle;
    m_radius = radius;
    m_points.clear();
}

void CPhysicsFixture::SetPolygonShape()
{
    m_shape = PhysicsShapeKind::Polygon;
    m_radius = 0;
    m_points.clear();
}

void CPhysicsFixture::AddShapePoint(float x, float y)
{
    if (m_points.size() >= kMaxPolygonPoints) return;
    m_points.push_back(PhysicsPoint{x, y});
}

CPhysicsFixture* CPhysicsFixtureFactory::CreateFixture()
{
    auto fixture = std::make_unique<CPhysicsFixture>();
    fixture->m_id = s_nextFixtureId++;
    CPhysicsFixture* made = fixture.get();
    s_fixtures[made->m_id] = std::move(fixture);
    return made;
}

void CPhysicsFixtureFactory::DestroyFixture(int32_t id)
{
    s_fixtures.erase(id);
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

#pragma once
// Physics fixtures: the settings and the shape of one fixture, kept as plain data until a body
// is made from them, and the factory that hands them out by id. Shapes are in world units
// except polygon points, which the caller has already scaled. Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

enum class PhysicsShapeKind : int32_t
{
    None = 0,
    Circle = 1,
    Polygon = 2,
};

struct PhysicsPoint
{
    float x;
    float y;
};

class CPhysicsFixture
{
public:
    static constexpr size_t kMaxPolygonPoints = 8;

    int32_t m_id = -1;
    float m_linearDamping = 0;
    float m_angularDamping = 0;
    bool m_awake = true;
    bool m_kinematic = false;
    // The fixture definition handed to the physics library.
    float m_friction = 0.2f;
    float m_restitution = 0;
    float m_density = 0;
    bool m_sensor = false;
    int16_t m_collisionGroup = 0;
    uint16_t m_collisionCategory = 1;
    uint16_t m_collisionMask = 0xFFFF;
    // The shape.
    PhysicsShapeKind m_shape = PhysicsShapeKind::None;
    float m_radius = 0;
    std::vector<PhysicsPoint> m_points;

    // A circle of `radius` world units.
    void SetCircleShape(float radius);
    // An empty polygon.
    void SetPolygonShape();
    // Adds a polygon point; points beyond the eighth are dropped.
    void AddShapePoint(float x, float y);
};

// The fixtures in use, by id. Ids count up from 0 for the run.
class CPhysicsFixtureFactory
{
public:
    // A new fixture with the next id and the default settings, owned by the factory.
    static CPhysicsFixture* CreateFixture();
    // Removes and deletes the fixture of `id`; an unknown id is ignored.
    static void DestroyFixture(int32_t id);
    // The fixture of `id`, null when none.
    static CPhysicsFixture* FindFixture(int32_t id);
    // The number of fixtures in use.
    static int32_t Count();
};

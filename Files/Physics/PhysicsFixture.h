#pragma once
// Physics fixtures: reusable templates of a body's shape and material, kept by id until a script
// deletes them. Binding one to an instance (CPhysicsWorld::CreateBody) copies it into the
// library, so later changes never reach bodies made earlier. Shapes and points are in world
// units (metres); the built-ins scale pixels before calling. Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

class CInstance;

enum class PhysicsShapeKind : int32_t
{
    None,
    Circle,
    Box,
    Edge,
    Polygon,
    Chain,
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

    int32_t m_id = 0;
    float m_linearDamping = 0;
    float m_angularDamping = 0;
    bool m_awake = true;
    bool m_kinematic = false; // a body without density is kinematic when set, static otherwise
    bool m_closed = false;    // a chain is made as a loop
    // The fixture definition the library is given.
    float m_friction = 0.2f;
    float m_restitution = 0;
    float m_density = 0;
    bool m_sensor = false;
    int16_t m_collisionGroup = 0;
    uint32_t m_collisionCategory = 1; // replaced at every bind
    uint32_t m_collisionMask = 0xFFFF;
    // The shape: a circle of m_radius or a box of half extents, both about the body origin; an
    // edge's two points, a polygon's or a chain's points in m_points.
    PhysicsShapeKind m_shape = PhysicsShapeKind::None;
    float m_radius = 0;
    float m_halfWidth = 0, m_halfHeight = 0;
    std::vector<PhysicsPoint> m_points;

    // Each setter replaces the shape and its points.
    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    // An empty polygon with room for 8 points.
    void SetPolygonShape();
    // An empty chain, a loop when `closed`.
    void SetChainShape(bool closed);
    void DeleteShape();

    // Appends a point to a polygon or chain. Without a shape: the runtime error
    // "physics_fixture_add_point called without shape having been set". A polygon takes 8 and
    // from its third point must stay convex and clockwise on screen: otherwise "ERROR: The
    // polygon shape for fixture %d is concave or ordered anti-clockwise" (the point stays).
    // False for a refused point and for circles, boxes and edges.
    bool AddShapePoint(float x, float y);
    // The convexity test over all points (true below 3).
    bool CheckPolygonIntegrity() const;
    // Ready to bind for `instance`: a polygon needs 3 points, else the runtime error "Too few
    // vertices in polygon shape fixture for %s" (the object's name) and false.
    bool Finalise(const CInstance* instance) const;
};

// The fixtures in use, by id. Ids count up from 1 for the whole run and are never reused.
class CPhysicsFixtureFactory
{
public:
    // A new fixture with the next id and the default settings, owned by the factory.
    static CPhysicsFixture* CreateFixture();
    // Removes and deletes the fixture of `id`; false when the id names none.
    static bool DestroyFixture(int32_t id);
    // The fixture of `id`, null when none.
    static CPhysicsFixture* FindFixture(int32_t id);
    // The number of fixtures in use.
    static int32_t Count();
    // Deletes every fixture (shut-down); ids keep counting.
    static void Clear();
};

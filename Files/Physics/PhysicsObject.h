#pragma once
// The body of one instance in its room's physics world, held by the instance
// (CInstance::m_pPhysicsObject) from its first bound fixture until the instance goes, changes
// its object, has its body rebuilt, or the world ends. Lengths are metres, velocities metres per
// second and angles as each operation says; the built-ins and variables convert pixels and
// degrees. Main thread only.
#include <cstdint>
#include <utility>
#include <vector>

class b2Body;
class b2Fixture;
class CPhysicsWorld;

class CPhysicsObject
{
public:
    // Takes `body` (whose user data is the instance) in `world`; `slot` is the body's collision
    // category slot (-1: collides with nothing).
    CPhysicsObject(CPhysicsWorld* world, b2Body* body, float offsetX, float offsetY, int32_t slot);
    // Clears the body's fixtures from the pending contacts, deletes the joints on it (the gear
    // joints on those first), then destroys the body.
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    // The next fixture index (the counter always advances); when `fixture` is the body's, the
    // index names it from now on.
    int32_t GetFixtureIndex(b2Fixture* fixture);
    b2Fixture* FindFixture(int32_t index) const;
    // Destroys the fixture of `index` (cleared from the pending contacts first); false when the
    // index names none (or the body's mass would be left without inertia: refused).
    bool RemoveFixture(int32_t index);
    // Per-fixture material; 0 and no change for an unknown index. A negative or non-numeric
    // friction stores 0; a new density recomputes the body's mass.
    float GetFriction(int32_t index) const;
    float GetDensity(int32_t index) const;
    float GetRestitution(int32_t index) const;
    void SetFriction(int32_t index, float friction);
    void SetDensity(int32_t index, float density);
    void SetRestitution(int32_t index, float restitution);

    // Mass data (kg, centre in metres in the body's frame, inertia about the centre); dynamic
    // bodies only.
    void SetMass(float mass, float centreX, float centreY, float inertia);
    // Moves the body to (x, y) metres keeping its angle, and wakes it.
    void SetPosition(float x, float y);
    // Sets the body angle to `degrees` × 0.017453294 keeping its position, and wakes it.
    void SetRotation(float degrees);
    // A static body given a non-zero velocity becomes kinematic first; wakes the body.
    void SetLinearVelocity(float x, float y);
    // Degrees per second; wakes the body.
    void SetAngularVelocity(float degrees);
    // At a world point (metres); dynamic bodies only, woken. The local forms take a point and a
    // vector in the body's frame.
    void ApplyForce(float x, float y, float forceX, float forceY);
    void ApplyImpulse(float x, float y, float impulseX, float impulseY);
    void ApplyLocalForce(float x, float y, float forceX, float forceY);
    void ApplyLocalImpulse(float x, float y, float impulseX, float impulseY);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);

    // Body state as the variables read it (metres, seconds, radians).
    int32_t BodyType() const; // 0 static, 1 kinematic, 2 dynamic
    bool IsAwake() const;
    bool IsBullet() const;
    bool IsFixedRotation() const;
    bool IsActive() const;
    void GetPosition(float& x, float& y) const;
    float GetAngle() const;
    void GetWorldCenter(float& x, float& y) const;
    void GetLocalCenter(float& x, float& y) const;
    void GetLinearVelocity(float& x, float& y) const;
    float GetAngularVelocity() const;
    float GetMass() const;
    float GetInertia() const; // about the body origin
    float GetLinearDamping() const;
    float GetAngularDamping() const;
    void SetLinearDamping(float damping);
    void SetAngularDamping(float damping);
    void SetBullet(bool bullet);
    void SetFixedRotation(bool fixed);
    void SetActive(bool active);

    // Outlines in the current draw colour, metres times `factor` (pixels per metre): polygons and
    // circles of the fixtures; marks of the joints on the body.
    void DebugRenderShapes(float factor) const;
    void DebugRenderJoints(float factor) const;

    b2Body* m_pBody;
    CPhysicsWorld* m_pWorld;
    float m_visualOffsetX, m_visualOffsetY; // pixels, in the body's frame
    float m_prevX, m_prevY;                 // body position before the latest step, metres
    int32_t m_collisionCategory;
    int32_t m_nextFixtureIndex = 0;
    std::vector<std::pair<int32_t, b2Fixture*>> m_fixtures; // fixture index -> library fixture
};

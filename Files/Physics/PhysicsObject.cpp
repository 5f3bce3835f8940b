/*
 * Wraps one library body and passes script values on to it once they have been checked. Fixtures
 * are reached by index through m_fixtures, which GetFixtureIndex fills and RemoveFixture shrinks,
 * so the material methods share one lookup, FindFixture. Edits that move the body or change its
 * type, mass or fixtures first need the library world to be unlocked, and edits that could leave a
 * dynamic body without inertia are judged by MassStays before anything is touched. Teardown runs
 * in a fixed order: pending contacts, joints, then the body itself.
 */
#include "Files/Physics/PhysicsObject.h"

#include <algorithm>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Physics/PhysicsBox2D.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/PhysicsWorld.h"

// The previous position starts at the body's present one, so until a step has run the two agree
// and show no movement.
CPhysicsObject::CPhysicsObject(CPhysicsWorld* world, b2Body* body, float offsetX, float offsetY, int32_t slot)
    : m_pBody(body), m_pWorld(world), m_visualOffsetX(offsetX), m_visualOffsetY(offsetY),
      m_prevX(body->GetPosition().x), m_prevY(body->GetPosition().y), m_collisionCategory(slot)
{
}

CPhysicsObject::~CPhysicsObject()
{
    // Pending contacts may name the fixtures: an event that removes this body mid-dispatch must
    // leave the later entries without them.
    for (const b2Fixture* fixture = m_pBody->GetFixtureList(); fixture; fixture = fixture->GetNext())
        m_pWorld->InvalidateFixture(fixture);
    // Ids are gathered before any joint is deleted, because each deletion unlinks edges from the
    // list being walked. Ids also outlast the joints: when deleting one joint takes a gear joint
    // with it, the gear's id merely names nothing, where a kept pointer would dangle.
    std::vector<int32_t> joints;
    for (const b2JointEdge* edge = m_pBody->GetJointList(); edge; edge = edge->next)
        if (const CPhysicsJoint* joint = CPhysicsJointFactory::FindJoint(edge->joint))
            joints.push_back(joint->m_id);
    for (int32_t id : joints)
        m_pWorld->DeleteJoint(id);
    // The body goes last. The library destroys any joint still attached to it, which would leave
    // that joint's wrapper pointing at freed memory.
    m_pWorld->LibraryWorld()->DestroyBody(m_pBody);
}

// The number is used up even when the fixture is null or belongs to another body. A null call
// followed by a valid one returns 0 and then 1, and m_fixtures holds just the entry for 1.
int32_t CPhysicsObject::GetFixtureIndex(b2Fixture* fixture)
{
    const int32_t index = m_nextFixtureIndex++;
    if (fixture && fixture->GetBody() == m_pBody) m_fixtures.emplace_back(index, fixture);
    return index;
}

// Null for an unknown index is what lets the getters fall back to 0 and the setters do nothing.
b2Fixture* CPhysicsObject::FindFixture(int32_t index) const
{
    for (const auto& [at, fixture] : m_fixtures)
        if (at == index) return fixture;
    return nullptr;
}

namespace
{
// The shapes and densities of a dynamic body's fixtures in the library's order, with one left out
// or given another density.
std::vector<ShapeDensity> ShapesOf(const b2Body* body, const b2Fixture* skip, const b2Fixture* changed,
                                   float density)
{
    // A null `skip` or `changed` matches no fixture, so passing null for both lists the body as it
    // stands.
    std::vector<ShapeDensity> shapes;
    for (const b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
        if (fixture != skip)
            shapes.push_back({fixture->GetShape(), fixture == changed ? density : fixture->GetDensity()});
    return shapes;
}

// Tries out the mass the library would compute after an edit, before the edit is made. A static or
// kinematic body passes at once, since the library derives mass from fixtures for dynamic bodies
// alone.
bool MassStays(const b2Body* body, const b2Fixture* skip, const b2Fixture* changed, float density,
               bool fixedRotation)
{
    if (body->GetType() != b2_dynamicBody) return true;
    return PhysicsCheck(MassDataAcceptable(ShapesOf(body, skip, changed, density), fixedRotation),
                        L"the body's mass would have no rotational inertia");
}
} // namespace

// Every refusal comes before the first change, so a false result leaves the fixture, its index and
// the pending contacts as they were.
bool CPhysicsObject::RemoveFixture(int32_t index)
{
    const auto at = std::find_if(m_fixtures.begin(), m_fixtures.end(),
                                 [&](const auto& entry) { return entry.first == index; });
    if (at == m_fixtures.end()) return false;
    b2Fixture* fixture = at->second;
    if (!CheckUnlocked(m_pWorld->LibraryWorld()) ||
        !MassStays(m_pBody, fixture, nullptr, 0, m_pBody->IsFixedRotation()))
        return false;
    // Must precede DestroyFixture, which frees the fixture that the pending contacts may still
    // point at.
    m_pWorld->InvalidateFixture(fixture);
    // The library recomputes the body's mass here from the fixtures that remain, replacing values
    // given through SetMass.
    m_pBody->DestroyFixture(fixture);
    m_fixtures.erase(at);
    return true;
}

float CPhysicsObject::GetFriction(int32_t index) const
{
    const b2Fixture* fixture = FindFixture(index);
    return fixture ? fixture->GetFriction() : 0;
}

float CPhysicsObject::GetDensity(int32_t index) const
{
    const b2Fixture* fixture = FindFixture(index);
    return fixture ? fixture->GetDensity() : 0;
}

float CPhysicsObject::GetRestitution(int32_t index) const
{
    const b2Fixture* fixture = FindFixture(index);
    return fixture ? fixture->GetRestitution() : 0;
}

// The single comparison also handles NaN: it is false for NaN, so 0 is stored.
void CPhysicsObject::SetFriction(int32_t index, float friction)
{
    b2Fixture* fixture = FindFixture(index);
    if (fixture) fixture->SetFriction(friction > 0 ? friction : 0);
}

void CPhysicsObject::SetDensity(int32_t index, float density)
{
    b2Fixture* fixture = FindFixture(index);
    if (!fixture || !CheckFinite(density) ||
        !PhysicsCheck(density >= 0, L"a fixture's density is negative") ||
        !CheckUnlocked(m_pWorld->LibraryWorld()) ||
        !MassStays(m_pBody, nullptr, fixture, density, m_pBody->IsFixedRotation()))
        return;
    // Setting the density leaves the body's mass as it was until ResetMassData sums the fixtures
    // again. That sum also replaces a mass given earlier through SetMass.
    fixture->SetDensity(density);
    m_pBody->ResetMassData();
}

void CPhysicsObject::SetRestitution(int32_t index, float restitution)
{
    b2Fixture* fixture = FindFixture(index);
    if (fixture && CheckFinite(restitution)) fixture->SetRestitution(restitution);
}

// `inertia` is taken about the body's origin, as the library expects in b2MassData. The library
// moves it to the centre by subtracting mass times the squared distance of the centre.
void CPhysicsObject::SetMass(float mass, float centreX, float centreY, float inertia)
{
    if (!CheckFinite(mass, inertia) || !CheckLengths(centreX, centreY) ||
        !CheckUnlocked(m_pWorld->LibraryWorld()) || m_pBody->GetType() != b2_dynamicBody)
        return;
    // The library keeps the inertia about the centre and asserts that it stays positive.
    const float kept = mass > 0 ? mass : 1;
    // `kept` mirrors the library, which uses a mass of 1 in place of zero or less. With mass 2 and
    // centre (1, 0), inertia 3 leaves 3 - 2 = 1 and is accepted, while inertia 2 leaves 0 and is
    // refused. With zero or negative inertia, or fixed rotation, the library ignores the value, so
    // no test is needed.
    if (inertia > 0 && !m_pBody->IsFixedRotation() &&
        !PhysicsCheck(inertia - kept * (centreX * centreX + centreY * centreY) > 0,
                      L"the mass properties leave no rotational inertia about the centre"))
        return;
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    data.I = inertia;
    m_pBody->SetMassData(&data);
}

// SetTransform does not wake a sleeping body, and without the wake it would rest at the new place
// unsimulated. m_prevX and m_prevY are left alone.
void CPhysicsObject::SetPosition(float x, float y)
{
    if (!CheckLengths(x, y) || !CheckUnlocked(m_pWorld->LibraryWorld())) return;
    m_pBody->SetTransform(b2Vec2(x, y), m_pBody->GetAngle());
    m_pBody->SetAwake(true);
}

void CPhysicsObject::SetRotation(float degrees)
{
    if (!CheckFinite(degrees) || !CheckUnlocked(m_pWorld->LibraryWorld())) return;
    m_pBody->SetTransform(m_pBody->GetPosition(), degrees * kRadiansPerDegree);
    m_pBody->SetAwake(true);
}

// The library ignores a velocity given to a static body, so the type has to change first; it stays
// kinematic afterwards. A zero velocity leaves a static body static. Changing the type is also why
// the world must be unlocked.
void CPhysicsObject::SetLinearVelocity(float x, float y)
{
    if (!CheckFinite(x, y) || !CheckUnlocked(m_pWorld->LibraryWorld())) return;
    if (m_pBody->GetType() == b2_staticBody && (x != 0 || y != 0)) m_pBody->SetType(b2_kinematicBody);
    m_pBody->SetLinearVelocity(b2Vec2(x, y));
    m_pBody->SetAwake(true);
}

// Unlike SetLinearVelocity this never changes the body's type, so a static body does not start to
// turn.
void CPhysicsObject::SetAngularVelocity(float degrees)
{
    if (!CheckFinite(degrees)) return;
    m_pBody->SetAngularVelocity(degrees * kRadiansPerDegree);
    m_pBody->SetAwake(true);
}

namespace
{
bool Pushable(const b2Body* body)
{
    return body->GetType() == b2_dynamicBody;
}
} // namespace

// A force acts over the next step, whereas ApplyImpulse changes the velocity at once. Either one
// also turns the body when its line misses the centre of mass.
void CPhysicsObject::ApplyForce(float x, float y, float forceX, float forceY)
{
    if (!CheckLengths(x, y) || !CheckFinite(forceX, forceY) || !Pushable(m_pBody)) return;
    m_pBody->ApplyForce(b2Vec2(forceX, forceY), b2Vec2(x, y), true);
}

void CPhysicsObject::ApplyImpulse(float x, float y, float impulseX, float impulseY)
{
    if (!CheckLengths(x, y) || !CheckFinite(impulseX, impulseY) || !Pushable(m_pBody)) return;
    m_pBody->ApplyLinearImpulse(b2Vec2(impulseX, impulseY), b2Vec2(x, y), true);
}

// The vector is rotated and the point is rotated and moved. For a body at (5, 0) turned by 90
// degrees, the local force (1, 0) becomes (0, 1) and the local point (1, 0) becomes (5, 1).
void CPhysicsObject::ApplyLocalForce(float x, float y, float forceX, float forceY)
{
    if (!CheckLengths(x, y) || !CheckFinite(forceX, forceY) || !Pushable(m_pBody)) return;
    m_pBody->ApplyForce(m_pBody->GetWorldVector(b2Vec2(forceX, forceY)), m_pBody->GetWorldPoint(b2Vec2(x, y)),
                        true);
}

void CPhysicsObject::ApplyLocalImpulse(float x, float y, float impulseX, float impulseY)
{
    if (!CheckLengths(x, y) || !CheckFinite(impulseX, impulseY) || !Pushable(m_pBody)) return;
    m_pBody->ApplyLinearImpulse(m_pBody->GetWorldVector(b2Vec2(impulseX, impulseY)),
                                m_pBody->GetWorldPoint(b2Vec2(x, y)), true);
}

void CPhysicsObject::ApplyTorque(float torque)
{
    if (!CheckFinite(torque) || !Pushable(m_pBody)) return;
    m_pBody->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse)
{
    if (!CheckFinite(impulse) || !Pushable(m_pBody)) return;
    m_pBody->ApplyAngularImpulse(impulse, true);
}

int32_t CPhysicsObject::BodyType() const
{
    return int32_t(m_pBody->GetType());
}

bool CPhysicsObject::IsAwake() const
{
    return m_pBody->IsAwake();
}

bool CPhysicsObject::IsBullet() const
{
    return m_pBody->IsBullet();
}

bool CPhysicsObject::IsFixedRotation() const
{
    return m_pBody->IsFixedRotation();
}

bool CPhysicsObject::IsActive() const
{
    return m_pBody->IsEnabled();
}

void CPhysicsObject::GetPosition(float& x, float& y) const
{
    x = m_pBody->GetPosition().x;
    y = m_pBody->GetPosition().y;
}

float CPhysicsObject::GetAngle() const
{
    return m_pBody->GetAngle();
}

void CPhysicsObject::GetWorldCenter(float& x, float& y) const
{
    x = m_pBody->GetWorldCenter().x;
    y = m_pBody->GetWorldCenter().y;
}

void CPhysicsObject::GetLocalCenter(float& x, float& y) const
{
    x = m_pBody->GetLocalCenter().x;
    y = m_pBody->GetLocalCenter().y;
}

void CPhysicsObject::GetLinearVelocity(float& x, float& y) const
{
    x = m_pBody->GetLinearVelocity().x;
    y = m_pBody->GetLinearVelocity().y;
}

float CPhysicsObject::GetAngularVelocity() const
{
    return m_pBody->GetAngularVelocity();
}

float CPhysicsObject::GetMass() const
{
    return m_pBody->GetMass();
}

float CPhysicsObject::GetInertia() const
{
    return m_pBody->GetInertia();
}

float CPhysicsObject::GetLinearDamping() const
{
    return m_pBody->GetLinearDamping();
}

float CPhysicsObject::GetAngularDamping() const
{
    return m_pBody->GetAngularDamping();
}

// The library divides velocity by 1 + step × damping, so a negative damping would speed the body
// up; at a step of 1/60 a damping of -60 would divide by zero.
void CPhysicsObject::SetLinearDamping(float damping)
{
    if (CheckFinite(damping) && PhysicsCheck(damping >= 0, L"a body's damping is negative"))
        m_pBody->SetLinearDamping(damping);
}

void CPhysicsObject::SetAngularDamping(float damping)
{
    if (CheckFinite(damping) && PhysicsCheck(damping >= 0, L"a body's damping is negative"))
        m_pBody->SetAngularDamping(damping);
}

void CPhysicsObject::SetBullet(bool bullet)
{
    m_pBody->SetBullet(bullet);
}

// Only releasing the rotation needs the mass test, because a body with fixed rotation carries no
// inertia. The early return spares a call that changes nothing from the other checks.
void CPhysicsObject::SetFixedRotation(bool fixed)
{
    if (fixed == m_pBody->IsFixedRotation()) return;
    if (!CheckUnlocked(m_pWorld->LibraryWorld()) ||
        (!fixed && !MassStays(m_pBody, nullptr, nullptr, 0, false)))
        return;
    m_pBody->SetFixedRotation(fixed);
}

// Enabling or disabling adds or removes the body's collision proxies and contacts, which the
// library cannot do in the middle of a step.
void CPhysicsObject::SetActive(bool active)
{
    if (CheckUnlocked(m_pWorld->LibraryWorld())) m_pBody->SetEnabled(active);
}

void CPhysicsObject::DebugRenderShapes(float factor) const
{
    const b2Transform& xf = m_pBody->GetTransform();
    for (const b2Fixture* fixture = m_pBody->GetFixtureList(); fixture; fixture = fixture->GetNext())
    {
        const b2Shape* shape = fixture->GetShape();
        if (shape->GetType() == b2Shape::e_polygon)
        {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            // The remainder closes the outline: with four vertices the last line runs from vertex
            // 3 back to vertex 0.
            for (int32_t i = 0; i < polygon->m_count; ++i)
            {
                const b2Vec2 from = factor * b2Mul(xf, polygon->m_vertices[i]);
                const b2Vec2 to = factor * b2Mul(xf, polygon->m_vertices[(i + 1) % polygon->m_count]);
                GR_Draw_Line(from.x, from.y, to.x, to.y);
            }
        }
        else if (shape->GetType() == b2Shape::e_circle)
        {
            // About the body's position, not the shape's own centre.
            const float r = shape->m_radius * factor;
            const b2Vec2 at = factor * xf.p;
            GR_Draw_Ellipse(at.x - r, at.y - r, at.x + r, at.y + r, true);
        }
    }
}

void CPhysicsObject::DebugRenderJoints(float factor) const
{
    for (const b2JointEdge* edge = m_pBody->GetJointList(); edge; edge = edge->next)
    {
        b2Joint* joint = edge->joint;
        const b2Vec2 a = factor * joint->GetAnchorA(), b = factor * joint->GetAnchorB();
        // A joint is listed on both of its bodies, so drawing both bodies visits it twice. Kinds
        // without a case here draw nothing.
        switch (joint->GetType())
        {
        case e_revoluteJoint:
            // The cross reaches 2 pixels each way from the anchor whatever `factor` is.
            GR_Draw_Line(a.x - 2, a.y - 2, a.x + 2, a.y + 2);
            GR_Draw_Line(a.x - 2, a.y + 2, a.x + 2, a.y - 2);
            break;
        case e_prismaticJoint:
        {
            // Runs from the joint's first anchor to this body, so the second body adds its own
            // line from the same anchor.
            const b2Vec2 at = factor * m_pBody->GetPosition();
            GR_Draw_Line(a.x, a.y, at.x, at.y);
            break;
        }
        case e_distanceJoint:
            GR_Draw_Line(a.x, a.y, b.x, b.y);
            break;
        case e_pulleyJoint:
        {
            const auto* pulley = static_cast<const b2PulleyJoint*>(joint);
            const b2Vec2 groundA = factor * pulley->GetGroundAnchorA(),
                         groundB = factor * pulley->GetGroundAnchorB();
            // Each body draws the rope on its own side, and the line between the two ground
            // anchors is drawn from either.
            if (joint->GetBodyA() == m_pBody)
                GR_Draw_Line(a.x, a.y, groundA.x, groundA.y);
            else
                GR_Draw_Line(b.x, b.y, groundB.x, groundB.y);
            GR_Draw_Line(groundA.x, groundA.y, groundB.x, groundB.y);
            break;
        }
        default:
            break;
        }
    }
}

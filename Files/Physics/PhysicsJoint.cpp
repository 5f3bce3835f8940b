// Joints: the factory, the value codes, and the world's joint creators.
#include "Files/Physics/PhysicsJoint.h"

#include <map>
#include <memory>

#include "Files/Physics/PhysicsBox2D.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"

namespace
{
// Never destroyed: worlds, whose destruction reads the table, can still go with another file's
// static destructor at exit (the room table's, after an uncaught error), which may run after
// this file's. The shut-down empties it (Clear).
std::map<int32_t, std::unique_ptr<CPhysicsJoint>>& s_joints =
    *new std::map<int32_t, std::unique_ptr<CPhysicsJoint>>;
// The last id handed out. Ids start at 1, which leaves 0 to mean no joint, both in GearOn's answer
// and in a library joint's empty user data.
int32_t s_lastJointId = 0;

// A distance joint held at one length.
void MakeRigid(b2DistanceJoint* joint, float length)
{
    // The library clamps each limit against the other, so the order matters. Going from 5 m to 2
    // m, a maximum set first would be held at the old minimum of 5; dropping the minimum first
    // lets it reach 2, and the minimum then follows. GetLength is read back because the library
    // raises very short lengths to its linear slop.
    joint->SetLength(length);
    joint->SetMinLength(0);
    joint->SetMaxLength(joint->GetLength());
    joint->SetMinLength(joint->GetLength());
}

// Stiffness and damping of a joint from the frequency and damping ratio scripts give.
void ApplySpring(CPhysicsJoint& wrapper)
{
    b2Joint* joint = wrapper.m_pJoint;
    // The results depend on the masses the bodies have now, so a later change of mass is not felt
    // until this runs again. For a linear spring, two 2 kg bodies have a reduced mass of 1 kg: 1
    // Hz gives a stiffness of (2π)², about 39.5, and a damping ratio of 0.5 gives a damping of
    // about 6.28. A weld uses the rotational inertias instead.
    float stiffness = 0, damping = 0;
    if (wrapper.m_kind == kJointWeld)
        b2AngularStiffness(stiffness, damping, wrapper.m_frequency, wrapper.m_dampingRatio, joint->GetBodyA(),
                           joint->GetBodyB());
    else
        b2LinearStiffness(stiffness, damping, wrapper.m_frequency, wrapper.m_dampingRatio, joint->GetBodyA(),
                          joint->GetBodyB());
    switch (wrapper.m_kind)
    {
    case kJointDistance:
    {
        auto* distance = static_cast<b2DistanceJoint*>(joint);
        // A spring pulls both ways about its length; without one the joint is rigid.
        if (wrapper.m_frequency > 0)
        {
            // Both limits are opened so that the spring alone holds the bodies; limits left equal
            // by MakeRigid would keep the joint rigid whatever its stiffness.
            distance->SetMinLength(0);
            distance->SetMaxLength(b2_maxFloat);
        }
        else
        {
            // This matters for a negative frequency, whose square would still give a positive
            // stiffness.
            stiffness = damping = 0;
            MakeRigid(distance, distance->GetLength());
        }
        distance->SetStiffness(stiffness);
        distance->SetDamping(damping);
        break;
    }
    // At a frequency of 0 the stiffness is 0: a wheel then slides freely along its axis, while a
    // weld becomes rigid.
    case kJointWheel:
        static_cast<b2WheelJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WheelJoint*>(joint)->SetDamping(damping);
        break;
    case kJointWeld:
        static_cast<b2WeldJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WeldJoint*>(joint)->SetDamping(damping);
        break;
    default:
        break;
    }
}

bool MotorKind(PhysicsJointKind kind)
{
    return kind == kJointRevolute || kind == kJointPrismatic || kind == kJointWheel;
}

bool SpringKind(PhysicsJointKind kind)
{
    return kind == kJointDistance || kind == kJointWheel || kind == kJointWeld;
}

// The library leaves sleeping bodies out of its step, so without this a new motor setting would
// show no effect until something else woke them.
void WakeBodies(b2Joint* joint)
{
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The factory

CPhysicsJoint* CPhysicsJointFactory::CreateJoint(CPhysicsWorld* world, const b2JointDef& def,
                                                 PhysicsJointKind kind)
{
    // The world must be unlocked here, since the library makes no joint during a step and the
    // result is used at once; the creators ensure this through JoinableBodies.
    auto wrapper = std::make_unique<CPhysicsJoint>();
    wrapper->m_pWorld = world;
    wrapper->m_pJoint = world->LibraryWorld()->CreateJoint(&def);
    wrapper->m_id = ++s_lastJointId;
    wrapper->m_kind = kind;
    // The library joint names its wrapper, for the walks from a body's joints.
    wrapper->m_pJoint->GetUserData().pointer = uintptr_t(wrapper->m_id);
    CPhysicsJoint* made = wrapper.get();
    s_joints[made->m_id] = std::move(wrapper);
    return made;
}

bool CPhysicsJointFactory::DestroyJoint(CPhysicsWorld* world, int32_t id)
{
    // A joint of another world counts as not found. The library joint goes first, while the
    // wrapper still holds its pointer. Gears on this joint are not looked for, so the caller must
    // have removed them, as DeleteJoint does.
    auto found = s_joints.find(id);
    if (found == s_joints.end() || found->second->m_pWorld != world) return false;
    world->LibraryWorld()->DestroyJoint(found->second->m_pJoint);
    s_joints.erase(found);
    return true;
}

CPhysicsJoint* CPhysicsJointFactory::FindJoint(int32_t id)
{
    auto found = s_joints.find(id);
    return found == s_joints.end() ? nullptr : found->second.get();
}

CPhysicsJoint* CPhysicsJointFactory::FindJoint(b2Joint* joint)
{
    if (!joint) return nullptr;
    // The id alone is not enough: the wrapper must also point back at this joint, so empty or
    // foreign user data answers null.
    CPhysicsJoint* wrapper = FindJoint(int32_t(joint->GetUserData().pointer));
    return wrapper && wrapper->m_pJoint == joint ? wrapper : nullptr;
}

std::vector<int32_t> CPhysicsJointFactory::JointsOf(const CPhysicsWorld* world)
{
    // A copy of the ids, in rising order, so the caller can destroy joints while walking it.
    std::vector<int32_t> ids;
    for (const auto& [id, wrapper] : s_joints)
        if (wrapper->m_pWorld == world) ids.push_back(id);
    return ids;
}

int32_t CPhysicsJointFactory::GearOn(const CPhysicsWorld* world, const b2Joint* joint)
{
    // The lowest id of a gear that uses this joint on either side, or 0. Where several gears use
    // it, the caller asks again after destroying one.
    for (const auto& [id, wrapper] : s_joints)
    {
        if (wrapper->m_pWorld != world || wrapper->m_kind != kJointGear) continue;
        auto* gear = static_cast<b2GearJoint*>(wrapper->m_pJoint);
        if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) return id;
    }
    return 0;
}

int32_t CPhysicsJointFactory::Count()
{
    return int32_t(s_joints.size());
}

void CPhysicsJointFactory::Clear()
{
    s_joints.clear();
}

// ---------------------------------------------------------------------------------------------
// Values

void CPhysicsJoint::EnableMotor(bool enable)
{
    switch (m_kind)
    {
    case kJointRevolute:
        WakeBodies(m_pJoint);
        static_cast<b2RevoluteJoint*>(m_pJoint)->EnableMotor(enable);
        break;
    case kJointPrismatic:
        WakeBodies(m_pJoint);
        static_cast<b2PrismaticJoint*>(m_pJoint)->EnableMotor(enable);
        break;
    case kJointWheel:
        WakeBodies(m_pJoint);
        static_cast<b2WheelJoint*>(m_pJoint)->EnableMotor(enable);
        break;
    default:
        break;
    }
}

// Reads one value by its code; unknown codes, and codes that do not fit the joint's kind, answer
// 0. Lengths are divided by the world's scale, so at 0.1 m per pixel an anchor at x = 5 m reads
// 50. Angles and speeds stay in the library's radians and metres, except the limits of codes 19
// and 20, which are degrees.
float CPhysicsJoint::GetValue(int32_t code) const
{
    const float scale = m_pWorld->m_scale;
    // An m_updateSpeed of 0 or less makes this factor 0, so forces and torques read 0 and nothing
    // divides by zero.
    const float inverseStep = m_pWorld->m_updateSpeed > 0 ? 1.0f / float(m_pWorld->m_updateSpeed) : 0.0f;
    // The kind decides each cast, so the cases below can test the pointers for null. A rope is a
    // library distance joint too, so `distance` is set for both kinds, and codes 15 and 22 test
    // the kind again to tell them apart.
    const auto* revolute = m_kind == kJointRevolute ? static_cast<const b2RevoluteJoint*>(m_pJoint) : nullptr;
    const auto* prismatic =
        m_kind == kJointPrismatic ? static_cast<const b2PrismaticJoint*>(m_pJoint) : nullptr;
    const auto* wheel = m_kind == kJointWheel ? static_cast<const b2WheelJoint*>(m_pJoint) : nullptr;
    const auto* distance = m_kind == kJointDistance || m_kind == kJointRope
                               ? static_cast<const b2DistanceJoint*>(m_pJoint)
                               : nullptr;
    const auto* pulley = m_kind == kJointPulley ? static_cast<const b2PulleyJoint*>(m_pJoint) : nullptr;
    const auto* friction = m_kind == kJointFriction ? static_cast<const b2FrictionJoint*>(m_pJoint) : nullptr;
    switch (code)
    {
    case 0:
        return m_pJoint->GetAnchorA().x / scale;
    case 1:
        return m_pJoint->GetAnchorA().y / scale;
    case 2:
        return m_pJoint->GetAnchorB().x / scale;
    case 3:
        return m_pJoint->GetAnchorB().y / scale;
    case 4:
        return m_pJoint->GetReactionForce(inverseStep).x;
    case 5:
        return m_pJoint->GetReactionForce(inverseStep).y;
    case 6:
        return m_pJoint->GetReactionTorque(inverseStep);
    case 7:
        return revolute    ? revolute->GetMotorSpeed()
               : prismatic ? prismatic->GetMotorSpeed()
               : wheel     ? wheel->GetMotorSpeed()
                           : 0;
    case 8:
        return revolute               ? revolute->GetJointAngle()
               : m_kind == kJointWeld ? static_cast<const b2WeldJoint*>(m_pJoint)->GetReferenceAngle()
                                      : 0;
    case 9:
        return revolute ? revolute->GetMotorTorque(inverseStep)
               : wheel  ? wheel->GetMotorTorque(inverseStep)
                        : 0;
    case 10:
        return revolute ? revolute->GetMaxMotorTorque() : wheel ? wheel->GetMaxMotorTorque() : 0;
    case 11:
        return prismatic ? prismatic->GetJointTranslation() / scale
               : wheel   ? wheel->GetJointTranslation() / scale
                         : 0;
    case 12:
        return prismatic ? prismatic->GetJointSpeed() : wheel ? wheel->GetJointLinearSpeed() : 0;
    case 13:
        return prismatic ? prismatic->GetMotorForce(inverseStep) : 0;
    case 14:
        return prismatic ? prismatic->GetMaxMotorForce() : 0;
    case 15:
        return m_kind == kJointDistance ? distance->GetLength() / scale
               : pulley                 ? pulley->GetLengthA() / scale
                                        : 0;
    case 16:
        return pulley ? pulley->GetLengthB() / scale : 0;
    // Read from the wrapper, as the library holds only the stiffness and damping derived from
    // these.
    case 17:
        return SpringKind(m_kind) ? m_dampingRatio : 0;
    case 18:
        return SpringKind(m_kind) ? m_frequency : 0;
    case 19:
        return revolute ? revolute->GetLowerLimit() * 57.2957763671875f : 0;
    case 20:
        return revolute ? revolute->GetUpperLimit() * 57.2957763671875f : 0;
    case 21:
        return revolute && revolute->IsLimitEnabled() ? 1 : 0;
    case 22:
        return m_kind == kJointRope ? distance->GetMaxLength() / scale : 0;
    case 23:
        return friction ? friction->GetMaxTorque() : 0;
    case 24:
        return friction ? friction->GetMaxForce() : 0;
    default:
        return 0;
    }
}

// Writes one value by its code; other codes, and codes that do not fit the joint's kind, do
// nothing. Lengths are taken in metres, whereas GetValue answers them in pixels. The value and the
// world's lock are checked before anything changes.
void CPhysicsJoint::SetValue(int32_t code, float value)
{
    // Codes 15 and 22 are lengths.
    if (!(code == 15 || code == 22 ? CheckLengths(value) : CheckFinite(value)) ||
        !CheckUnlocked(m_pWorld->LibraryWorld()))
        return;
    auto* revolute = m_kind == kJointRevolute ? static_cast<b2RevoluteJoint*>(m_pJoint) : nullptr;
    auto* prismatic = m_kind == kJointPrismatic ? static_cast<b2PrismaticJoint*>(m_pJoint) : nullptr;
    auto* wheel = m_kind == kJointWheel ? static_cast<b2WheelJoint*>(m_pJoint) : nullptr;
    auto* friction = m_kind == kJointFriction ? static_cast<b2FrictionJoint*>(m_pJoint) : nullptr;
    switch (code)
    {
    case 7:
        if (!MotorKind(m_kind)) return;
        WakeBodies(m_pJoint);
        if (revolute) revolute->SetMotorSpeed(value);
        if (prismatic) prismatic->SetMotorSpeed(value);
        if (wheel) wheel->SetMotorSpeed(value);
        return;
    case 10:
        if (revolute) revolute->SetMaxMotorTorque(value);
        if (wheel) wheel->SetMaxMotorTorque(value);
        return;
    case 14:
        if (prismatic) prismatic->SetMaxMotorForce(value);
        return;
    case 15:
        if (m_kind != kJointDistance) return;
        // A spring's limits stay open and only its rest length moves; a rigid joint's two limits
        // have to move with the length.
        if (m_frequency > 0)
            static_cast<b2DistanceJoint*>(m_pJoint)->SetLength(value);
        else
            MakeRigid(static_cast<b2DistanceJoint*>(m_pJoint), value);
        return;
    case 17:
    case 18:
        if (!SpringKind(m_kind)) return;
        (code == 17 ? m_dampingRatio : m_frequency) = value;
        // Both library values are derived again, because the damping depends on the frequency as
        // well as on the ratio.
        ApplySpring(*this);
        return;
    case 19:
    case 20:
    {
        if (!revolute) return;
        // Each code moves one limit and keeps the other, so the order of two calls matters. To go
        // from 0..10 degrees to 20..30, set the upper limit first: a lower limit of 20 against the
        // old upper of 10 is refused.
        const float lower = code == 19 ? value * kRadiansPerDegree : revolute->GetLowerLimit();
        const float upper = code == 20 ? value * kRadiansPerDegree : revolute->GetUpperLimit();
        if (PhysicsCheck(lower <= upper, L"a joint's lower limit lies above its upper limit"))
            revolute->SetLimits(lower, upper);
        return;
    }
    case 21:
        if (revolute) revolute->EnableLimit(value > 0.5f);
        return;
    case 22:
        if (m_kind == kJointRope) static_cast<b2DistanceJoint*>(m_pJoint)->SetMaxLength(value);
        return;
    case 23:
    case 24:
        if (!friction || !PhysicsCheck(value >= 0, L"a friction joint's maximum is negative")) return;
        if (code == 23)
            friction->SetMaxTorque(value);
        else
            friction->SetMaxForce(value);
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// The world's creators

namespace
{
// Two bodies of `world` that a joint may join, woken; false (refused) otherwise.
bool JoinableBodies(const CPhysicsWorld* world, CPhysicsObject* a, CPhysicsObject* b)
{
    // The null tests come first, as the later ones read through both pointers.
    if (!PhysicsCheck(a && b && a != b && a->m_pBody != b->m_pBody, L"a joint needs two different bodies") ||
        !PhysicsCheck(a->m_pWorld == world && b->m_pWorld == world,
                      L"a joint's bodies belong to another world") ||
        !CheckUnlocked(world->LibraryWorld()))
        return false;
    // Waking comes after every check. The creators call this function last among their own checks,
    // so a refused joint wakes nothing, and they read m_pBody only once it has passed.
    a->m_pBody->SetAwake(true);
    b->m_pBody->SetAwake(true);
    return true;
}

int32_t Made(CPhysicsWorld* world, const b2JointDef& def, PhysicsJointKind kind)
{
    return CPhysicsJointFactory::CreateJoint(world, def, kind)->m_id;
}
} // namespace

int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2,
                                           float y2, bool collide)
{
    // These creators answer -1 for a refusal; the ids of made joints count up from 1.
    if (!CheckLengths(x1, y1, x2, y2) || !JoinableBodies(this, a, b)) return -1;
    b2DistanceJointDef def;
    // Initialize takes the length from the anchors and sets both limits to it, so the joint starts
    // rigid: anchors (0, 0) and (3, 4) hold 5 m. A positive frequency set through SetValue later
    // makes it a spring.
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x1, y1), b2Vec2(x2, y2));
    def.stiffness = def.damping = 0;
    def.collideConnected = collide;
    return Made(this, def, kJointDistance);
}

int32_t CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2,
                                       float y2, float maxLength, bool collide)
{
    if (!CheckLengths(x1, y1, x2, y2, maxLength) || !JoinableBodies(this, a, b)) return -1;
    b2DistanceJointDef def;
    // Filled in by hand because Initialize would set both limits to the anchors' present distance.
    // The anchors are kept relative to each body, from where the bodies stand now.
    def.bodyA = a->m_pBody;
    def.bodyB = b->m_pBody;
    def.localAnchorA = a->m_pBody->GetLocalPoint(b2Vec2(x1, y1));
    def.localAnchorB = b->m_pBody->GetLocalPoint(b2Vec2(x2, y2));
    // Slack up to its length: no minimum and no spring.
    def.length = maxLength;
    def.minLength = 0;
    def.maxLength = maxLength;
    def.stiffness = def.damping = 0;
    def.collideConnected = collide;
    return Made(this, def, kJointRope);
}

int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                           float lower, float upper, bool limit, float maxMotorTorque,
                                           float motorSpeed, bool motor, bool collide)
{
    if (!CheckLengths(x, y) || !CheckFinite(lower, upper, maxMotorTorque, motorSpeed) ||
        !PhysicsCheck(lower <= upper, L"a joint's lower limit lies above its upper limit") ||
        !JoinableBodies(this, a, b))
        return -1;
    b2RevoluteJointDef def;
    // Initialize keeps the bodies' present relative angle as the joint's zero, and the limits
    // count from there. They are radians here, unlike the degrees SetValue takes.
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x, y));
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.enableLimit = limit;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return Made(this, def, kJointRevolute);
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                            float axisX, float axisY, float lower, float upper, bool limit,
                                            float maxMotorForce, float motorSpeed, bool motor, bool collide)
{
    // The limits are distances along the axis, so they get the length check; the axis itself is
    // only a direction.
    if (!CheckLengths(x, y, lower, upper) || !CheckFinite(axisX, axisY, maxMotorForce, motorSpeed) ||
        !PhysicsCheck(lower <= upper, L"a joint's lower limit lies above its upper limit") ||
        !JoinableBodies(this, a, b))
        return -1;
    b2PrismaticJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x, y), b2Vec2(axisX, axisY));
    def.lowerTranslation = lower;
    def.upperTranslation = upper;
    def.enableLimit = limit;
    def.maxMotorForce = maxMotorForce;
    def.motorSpeed = motorSpeed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return Made(this, def, kJointPrismatic);
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundX1, float groundY1,
                                         float groundX2, float groundY2, float localX1, float localY1,
                                         float localX2, float localY2, float ratio, bool collide)
{
    if (!CheckLengths(groundX1, groundY1, groundX2, groundY2, localX1, localY1, localX2, localY2) ||
        !CheckFinite(ratio) || !PhysicsCheck(ratio > b2_epsilon, L"a pulley's ratio must be above 0") ||
        !JoinableBodies(this, a, b))
        return -1;
    b2PulleyJointDef def;
    // The body anchors arrive in body coordinates, but Initialize wants world positions. The
    // lengths at this moment fix the constant lengthA + ratio × lengthB: with 3 m, 2 m and ratio 2
    // it is 7, so drawing side B in to 1 m lets side A reach 5 m.
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(groundX1, groundY1), b2Vec2(groundX2, groundY2),
                   a->m_pBody->GetWorldPoint(b2Vec2(localX1, localY1)),
                   b->m_pBody->GetWorldPoint(b2Vec2(localX2, localY2)), ratio);
    def.collideConnected = collide;
    return Made(this, def, kJointPulley);
}

int32_t CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                        float axisY, bool motor, float maxMotorTorque, float motorSpeed,
                                        float frequency, float dampingRatio, bool collide)
{
    if (!CheckLengths(x, y) ||
        !CheckFinite(axisX, axisY, maxMotorTorque, motorSpeed, frequency, dampingRatio) ||
        !JoinableBodies(this, a, b))
        return -1;
    b2WheelJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x, y), b2Vec2(axisX, axisY));
    def.enableMotor = motor;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.collideConnected = collide;
    // The factory is called directly because the spring needs the wrapper: the joint is made
    // without stiffness, and ApplySpring then derives it from the stored frequency and the bodies'
    // masses.
    CPhysicsJoint* joint = CPhysicsJointFactory::CreateJoint(this, def, kJointWheel);
    joint->m_frequency = frequency;
    joint->m_dampingRatio = dampingRatio;
    ApplySpring(*joint);
    return joint->m_id;
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, int32_t joint1, int32_t joint2,
                                       float ratio)
{
    const CPhysicsJoint* first = CPhysicsJointFactory::FindJoint(joint1);
    const CPhysicsJoint* second = CPhysicsJointFactory::FindJoint(joint2);
    // The library gears only revolute and prismatic joints. They must belong to this world because
    // the gear keeps pointers to them, and DeleteJoint looks for gears in its own world alone.
    auto gearable = [this](const CPhysicsJoint* joint)
    {
        return joint && joint->m_pWorld == this &&
               (joint->m_kind == kJointRevolute || joint->m_kind == kJointPrismatic);
    };
    if (!gearable(first) || !gearable(second)) return -1;
    if (!CheckFinite(ratio) || !JoinableBodies(this, a, b)) return -1;
    b2GearJointDef def;
    def.bodyA = a->m_pBody;
    def.bodyB = b->m_pBody;
    def.joint1 = first->m_pJoint;
    def.joint2 = second->m_pJoint;
    // The gear keeps coordinate1 + ratio × coordinate2 constant: with ratio 2, joint 2 moving by
    // 0.5 moves joint 1 by -1.
    def.ratio = ratio;
    def.collideConnected = false;
    return Made(this, def, kJointGear);
}

int32_t CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                       float referenceAngle, float frequency, float dampingRatio,
                                       bool collide)
{
    if (!CheckLengths(x, y) || !CheckFinite(referenceAngle, frequency, dampingRatio) ||
        !JoinableBodies(this, a, b))
        return -1;
    b2WeldJointDef def;
    // This has to come first: Initialize writes the bodies' present relative angle into
    // referenceAngle, which the next assignment replaces. An argument of 90 becomes about -1.571
    // radians.
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x, y));
    // Degrees in the image sense, as body angles are kept.
    def.referenceAngle = referenceAngle * kBodyAngleFromImage;
    def.collideConnected = collide;
    CPhysicsJoint* joint = CPhysicsJointFactory::CreateJoint(this, def, kJointWeld);
    joint->m_frequency = frequency;
    joint->m_dampingRatio = dampingRatio;
    ApplySpring(*joint);
    return joint->m_id;
}

int32_t CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                           float maxForce, float maxTorque, bool collide)
{
    if (!CheckLengths(x, y) || !CheckFinite(maxForce, maxTorque) || !JoinableBodies(this, a, b)) return -1;
    b2FrictionJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x, y));
    // Both are upper bounds on what the joint applies against relative motion; at 0 that part has
    // no effect.
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    def.collideConnected = collide;
    return Made(this, def, kJointFriction);
}

void CPhysicsWorld::DeleteJoint(int32_t id)
{
    const CPhysicsJoint* joint = CPhysicsJointFactory::FindJoint(id);
    if (!joint || joint->m_pWorld != this || !CheckUnlocked(m_world)) return;
    // A gear joint keeps pointers to the joints it gears: it goes first.
    while (const int32_t gear = CPhysicsJointFactory::GearOn(this, joint->m_pJoint))
        CPhysicsJointFactory::DestroyJoint(this, gear);
    // The loop above ends because each pass takes one gear out of the table. It removes only
    // gears, and a gear cannot itself be geared, so `joint` stays valid throughout.
    CPhysicsJointFactory::DestroyJoint(this, id);
}

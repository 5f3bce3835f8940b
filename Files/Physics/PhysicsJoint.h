#pragma once
// Joints between two bodies of a room's world, made by script and kept by id until deleted, until
// a body they join goes, or until the world ends. Values are read and written by the codes of
// the joint built-ins (GetValue, SetValue). Main thread only.
#include <cstdint>
#include <vector>

class b2Joint;
struct b2JointDef;
class CPhysicsWorld;

// Joint kinds as scripts see them (the library's joint types; a rope is a distance joint with a
// minimum of 0 and no stiffness).
enum PhysicsJointKind : int32_t
{
    kJointRevolute = 1,
    kJointPrismatic = 2,
    kJointDistance = 3,
    kJointPulley = 4,
    kJointGear = 6,
    kJointWheel = 7,
    kJointWeld = 8,
    kJointFriction = 9,
    kJointRope = 10,
};

class CPhysicsJoint
{
public:
    // Wakes both bodies (a revolute, prismatic or wheel joint) and switches its motor.
    void EnableMotor(bool enable);
    // The value of `code` (0-24) for this kind of joint, 0 when it has none. Lengths in pixels of
    // the world's scale; reactions with 1 / update speed as the inverse time step.
    float GetValue(int32_t code) const;
    // Sets the value of `code` where this kind has it (refused when not a finite number, or when
    // it would put a revolute joint's lower limit above its upper one).
    void SetValue(int32_t code, float value);

    CPhysicsWorld* m_pWorld;
    b2Joint* m_pJoint;
    int32_t m_id;
    PhysicsJointKind m_kind;
    // Codes 17 and 18 as set: the library keeps stiffness and damping made from them.
    float m_frequency = 0;
    float m_dampingRatio = 0;
};

class CPhysicsJointFactory
{
public:
    // Makes the joint of `def` in `world` and wraps it with the next id (from 1, never reused).
    static CPhysicsJoint* CreateJoint(CPhysicsWorld* world, const b2JointDef& def, PhysicsJointKind kind);
    // Destroys the joint of `id` in `world` and deletes its wrapper; false for an unknown id or a
    // joint of another world.
    static bool DestroyJoint(CPhysicsWorld* world, int32_t id);
    static CPhysicsJoint* FindJoint(int32_t id);
    static CPhysicsJoint* FindJoint(b2Joint* joint);
    // The ids of `world`'s joints, in id order.
    static std::vector<int32_t> JointsOf(const CPhysicsWorld* world);
    // The id of some gear joint of `world` built on `joint`, or 0.
    static int32_t GearOn(const CPhysicsWorld* world, const b2Joint* joint);
    static int32_t Count();
    // Deletes every wrapper (shut-down: the library joints went with their worlds).
    static void Clear();
};

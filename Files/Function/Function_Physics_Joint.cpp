// The physics joint rows: the nine creators, and enabling motors, reading, writing and deleting
// joints by id.
#include <cstdio>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Physics_Rows.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"

namespace
{
// Shared by PhysicsJointArgument and the gear creator, so an unknown joint id gives the same
// message in each.
constexpr const char* kPhysicsNoJoint = "A joint does not exist";

// The two bodies a creator joins, from arguments 0 and 1, and the world: the instances are
// resolved and their bodies checked before the world, as each failure names its own cause.
// False (the result stays -1) when something is missing.
struct PhysicsJoined
{
    CPhysicsObject* a = nullptr;
    CPhysicsObject* b = nullptr;
    // Stays null after PhysicsJoinedBodies and is filled only by PhysicsJointWorld, so nothing may
    // use it between those two steps.
    CPhysicsWorld* world = nullptr;
};

// On true, a and b are both non-null and world is still unset. The prefix appears only in the
// message for an instance without a body; the other two messages do not name the routine.
bool PhysicsJoinedBodies(const ArgumentView& arg, CInstance* self, CInstance* other, const char* prefix,
                         PhysicsJoined& joined, RValue& result)
{
    // Written before any check so that each early return leaves -1. A creator replaces it only
    // once the world has answered with the new joint's value.
    ReplaceReal(result, -1);
    CInstance* instances[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        // Argument 0 is resolved and tested before argument 1 is read, so if both 7 and 9 name
        // nothing, only 7 is reported.
        instances[i] = Object_GetInstance(arg.Int32(i), self, other);
        if (!instances[i])
        {
            char message[256];
            // The text takes 25 characters, an int at most 11 and the terminator one, 37 in all,
            // so the 256 bytes cannot truncate it.
            std::snprintf(message, sizeof message, "Unable to find instance: %d", arg.Int32(i));
            QXError("%s", message);
            return false;
        }
    }
    joined.a = instances[0]->m_pPhysicsObject;
    joined.b = instances[1]->m_pPhysicsObject;
    if (!joined.a || !joined.b)
    {
        // Without a world a missing body is only a symptom, so the missing world is reported
        // instead. The instance is blamed only when a world exists.
        if (PhysicsWorld())
            QXError("%s: An instance does not have an associated physics representation", prefix);
        else
            QXError("%s", kNoPhysicsWorld);
        return false;
    }
    return true;
}

// The world for a creator whose bodies were found; raises without one.
bool PhysicsJointWorld(PhysicsJoined& joined)
{
    // PhysicsWorldOrRaise can come back with null while errors are suppressed, so the caller must
    // still test the answer and stop.
    joined.world = PhysicsWorldOrRaise();
    return joined.world != nullptr;
}

// The joint of argument 0; an id that names none raises.
CPhysicsJoint* PhysicsJointArgument(const ArgumentView& arg)
{
    // The null is passed on after the error, because QXError may return. The rows below therefore
    // use the joint only inside an if on this pointer.
    CPhysicsJoint* joint = CPhysicsJointFactory::FindJoint(arg.Int32(0));
    if (!joint) QXError("%s", kPhysicsNoJoint);
    return joint;
}
} // namespace

// The creators read their arguments in order into locals: the order in which a call evaluates its
// own arguments is unspecified, and the first argument of a wrong kind is the one to report.

BUILTIN_ROUTINE(F_PhysicsCreateDistanceJoint)
{
    const ArgumentView arg(argc, args);
    PhysicsJoined j;
    // The || runs the world lookup only after both bodies were found. If either step fails, the
    // error is already raised and the result is already -1.
    if (!PhysicsJoinedBodies(arg, self, other, "physics_joint_distance_create", j, result) ||
        !PhysicsJointWorld(j))
        return;
    const float s = j.world->m_scale;
    // Declarators in one declaration are evaluated left to right, so arguments 2 to 5 are still
    // read in order. Each is a pixel position turned into metres: at a scale of 0.1, an x of 50
    // becomes 5.
    const float x1 = arg.Float(2) * s, y1 = arg.Float(3) * s, x2 = arg.Float(4) * s, y2 = arg.Float(5) * s;
    const bool collide = arg.Bool(6);
    ReplaceReal(result, j.world->CreateDistanceJoint(j.a, j.b, x1, y1, x2, y2, collide));
}

BUILTIN_ROUTINE(F_PhysicsCreateRopeJoint)
{
    const ArgumentView arg(argc, args);
    PhysicsJoined j;
    if (!PhysicsJoinedBodies(arg, self, other, "physics_rope_distance_create", j, result) ||
        !PhysicsJointWorld(j))
        return;
    const float s = j.world->m_scale;
    const float x1 = arg.Float(2) * s, y1 = arg.Float(3) * s, x2 = arg.Float(4) * s, y2 = arg.Float(5) * s;
    // The rope's length is a distance, so it takes the same scale as the anchors: 200 pixels at
    // 0.05 give 10 metres.
    const float length = arg.Float(6) * s;
    const bool collide = arg.Bool(7);
    ReplaceReal(result, j.world->CreateRopeJoint(j.a, j.b, x1, y1, x2, y2, length, collide));
}

BUILTIN_ROUTINE(F_PhysicsCreateRevoluteJoint)
{
    const ArgumentView arg(argc, args);
    PhysicsJoined j;
    if (!PhysicsJoinedBodies(arg, self, other, "physics_joint_revolute_create", j, result) ||
        !PhysicsJointWorld(j))
        return;
    const float s = j.world->m_scale;
    const float x = arg.Float(2) * s, y = arg.Float(3) * s;
    // The limits of this joint are angles, so they take the degree factor and not the world's
    // scale: 90 becomes about 1.5708.
    const float lower = arg.Float(4) * kPhysicsDegreesToRadians,
                upper = arg.Float(5) * kPhysicsDegreesToRadians;
    const bool limit = arg.Bool(6);
    // Torque and speed pass as given; neither the scale nor the degree factor is applied to them.
    const float maxTorque = arg.Float(7), speed = arg.Float(8);
    const bool motor = arg.Bool(9), collide = arg.Bool(10);
    ReplaceReal(result, j.world->CreateRevoluteJoint(j.a, j.b, x, y, lower, upper, limit, maxTorque, speed,
                                                     motor, collide));
}

BUILTIN_ROUTINE(F_PhysicsCreatePrismaticJoint)
{
    const ArgumentView arg(argc, args);
    PhysicsJoined j;
    if (!PhysicsJoinedBodies(arg, self, other, "physics_joint_prismatic_create", j, result) ||
        !PhysicsJointWorld(j))
        return;
    const float s = j.world->m_scale;
    // The axis is a direction, so only the anchor is scaled.
    const float x = arg.Float(2) * s, y = arg.Float(3) * s, axisX = arg.Float(4), axisY = arg.Float(5);
    // Here the limits are distances along the axis, so they are scaled, unlike the angular limits
    // of the revolute joint.
    const float lower = arg.Float(6) * s, upper = arg.Float(7) * s;
    const bool limit = arg.Bool(8);
    const float maxForce = arg.Float(9), speed = arg.Float(10);
    const bool motor = arg.Bool(11), collide = arg.Bool(12);
    ReplaceReal(result, j.world->CreatePrismaticJoint(j.a, j.b, x, y, axisX, axisY, lower, upper, limit,
                                                      maxForce, speed, motor, collide));
}

BUILTIN_ROUTINE(F_PhysicsCreatePulleyJoint)
{
    const ArgumentView arg(argc, args);
    PhysicsJoined j;
    if (!PhysicsJoinedBodies(arg, self, other, "physics_joint_pulley_create", j, result) ||
        !PhysicsJointWorld(j))
        return;
    const float s = j.world->m_scale;
    // These two anchors are in room pixels and are scaled, unlike the body anchors that follow.
    const float gx1 = arg.Float(2) * s, gy1 = arg.Float(3) * s, gx2 = arg.Float(4) * s,
                gy2 = arg.Float(5) * s;
    // The body anchors are metres in each body's own frame, not converted.
    const float lx1 = arg.Float(6), ly1 = arg.Float(7), lx2 = arg.Float(8), ly2 = arg.Float(9);
    // A plain ratio has no unit, so it is not converted.
    const float ratio = arg.Float(10);
    const bool collide = arg.Bool(11);
    ReplaceReal(result,
                j.world->CreatePulleyJoint(j.a, j.b, gx1, gy1, gx2, gy2, lx1, ly1, lx2, ly2, ratio, collide));
}

BUILTIN_ROUTINE(F_PhysicsCreateWheelJoint)
{
    const ArgumentView arg(argc, args);
    PhysicsJoined j;
    if (!PhysicsJoinedBodies(arg, self, other, "physics_joint_wheel_create", j, result) ||
        !PhysicsJointWorld(j))
        return;
    const float s = j.world->m_scale;
    const float x = arg.Float(2) * s, y = arg.Float(3) * s, axisX = arg.Float(4), axisY = arg.Float(5);
    // The motor flag comes before torque and speed here; the revolute and prismatic creators read
    // it after them. The argument numbers cannot be copied between them.
    const bool motor = arg.Bool(6);
    const float maxTorque = arg.Float(7), speed = arg.Float(8), frequency = arg.Float(9),
                ratio = arg.Float(10);
    const bool collide = arg.Bool(11);
    ReplaceReal(result, j.world->CreateWheelJoint(j.a, j.b, x, y, axisX, axisY, motor, maxTorque, speed,
                                                  frequency, ratio, collide));
}

BUILTIN_ROUTINE(F_PhysicsCreateGearJoint)
{
    const ArgumentView arg(argc, args);
    PhysicsJoined j;
    // The world check is held back until the two joint ids have been tested, so an unknown joint
    // is reported ahead of a missing world.
    if (!PhysicsJoinedBodies(arg, self, other, "physics_joint_gear_create", j, result)) return;
    // Both ids are read before either lookup, so a wrong kind in argument 3 is reported even when
    // argument 2 names no joint.
    const int32_t first = arg.Int32(2), second = arg.Int32(3);
    // The lookups only prove that the joints exist; the world is given the ids, not the pointers.
    if (!CPhysicsJointFactory::FindJoint(first) || !CPhysicsJointFactory::FindJoint(second))
    {
        QXError("%s", kPhysicsNoJoint);
        return;
    }
    if (!PhysicsJointWorld(j)) return;
    // Only one argument is converted inside the call, so the order of evaluation cannot matter.
    ReplaceReal(result, j.world->CreateGearJoint(j.a, j.b, first, second, arg.Float(4)));
}

BUILTIN_ROUTINE(F_PhysicsCreateWeldJoint)
{
    const ArgumentView arg(argc, args);
    PhysicsJoined j;
    if (!PhysicsJoinedBodies(arg, self, other, "physics_joint_weld_create", j, result) ||
        !PhysicsJointWorld(j))
        return;
    const float s = j.world->m_scale;
    const float x = arg.Float(2) * s, y = arg.Float(3) * s;
    const float angle = arg.Float(4), frequency = arg.Float(5), ratio = arg.Float(6);
    const bool collide = arg.Bool(7);
    ReplaceReal(result, j.world->CreateWeldJoint(j.a, j.b, x, y, angle, frequency, ratio, collide));
}

BUILTIN_ROUTINE(F_PhysicsCreateFrictionJoint)
{
    const ArgumentView arg(argc, args);
    PhysicsJoined j;
    if (!PhysicsJoinedBodies(arg, self, other, "physics_joint_friction_create", j, result) ||
        !PhysicsJointWorld(j))
        return;
    const float s = j.world->m_scale;
    // Only the anchor is scaled; the force and torque limits pass as given.
    const float x = arg.Float(2) * s, y = arg.Float(3) * s, maxForce = arg.Float(4), maxTorque = arg.Float(5);
    const bool collide = arg.Bool(6);
    ReplaceReal(result, j.world->CreateFrictionJoint(j.a, j.b, x, y, maxForce, maxTorque, collide));
}

BUILTIN_ROUTINE(F_PhysicsJointEnableMotor)
{
    const ArgumentView arg(argc, args);
    // Argument 1 is read only once the joint is found, so an unknown id is reported first.
    if (CPhysicsJoint* joint = PhysicsJointArgument(arg)) joint->EnableMotor(arg.Bool(1));
}

BUILTIN_ROUTINE(F_PhysicsJointGetValue)
{
    const ArgumentView arg(argc, args);
    // Unlike the creators, this row writes no -1 beforehand: with an unknown id the result is left
    // as it came in.
    if (const CPhysicsJoint* joint = PhysicsJointArgument(arg))
        ReplaceReal(result, joint->GetValue(arg.Int32(1)));
}

BUILTIN_ROUTINE(F_PhysicsJointSetValue)
{
    const ArgumentView arg(argc, args);
    // The value reaches the joint without scale or degree conversion in this row, whichever field
    // argument 1 selects.
    if (CPhysicsJoint* joint = PhysicsJointArgument(arg)) joint->SetValue(arg.Int32(1), arg.Float(2));
}

BUILTIN_ROUTINE(F_PhysicsDeleteJoint)
{
    // No FindJoint here: the id goes straight to the world, so this row raises kPhysicsNoJoint for
    // no id.
    if (CPhysicsWorld* world = PhysicsWorldOrRaise()) world->DeleteJoint(ArgumentView(argc, args).Int32(0));
}

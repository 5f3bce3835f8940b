// The physics rows on the calling instance's body: forces, impulses and torques, mass, the
// overlap test and the material of its fixtures.
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Physics_Rows.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"

namespace
{
// The calling instance's body; without one (or without an instance) raises.
CPhysicsObject* PhysicsBodyOf(CInstance* self)
{
    // A missing caller and a caller without a body give the same message. Null is returned after
    // it, so every row tests the pointer before using it.
    CInstance* caller = InstanceOrNull(self);
    CPhysicsObject* body = caller ? caller->m_pPhysicsObject : nullptr;
    if (!body) QXError("%s", kNoPhysicsBody);
    return body;
}

using PhysicsPush = void (CPhysicsObject::*)(float x, float y, float vx, float vy);

// A force or impulse at a point: the body first, then the world for the point's scale.
template <PhysicsPush push> BUILTIN_ROUTINE(F_PhysicsPush)
{
    CPhysicsObject* body = PhysicsBodyOf(self);
    // Skipped when the body is missing, so only one message is raised; the single test below then
    // covers both failures.
    CPhysicsWorld* world = body ? PhysicsWorldOrRaise() : nullptr;
    if (!world) return;
    const ArgumentView arg(argc, args);
    const float s = world->m_scale;
    // Only the point is converted from pixels; the vector goes on as given. At scale 0.1, a push
    // of (5, 0) at (100, 40) acts at (10, 4) and is still (5, 0). Reading into locals keeps the
    // arguments in order.
    const float x = arg.Float(0) * s, y = arg.Float(1) * s, vx = arg.Float(2), vy = arg.Float(3);
    (body->*push)(x, y, vx, vy);
}
} // namespace

BUILTIN_ROUTINE(F_PhysicsApplyForce)
{
    // The row table needs a plain routine for each name, so these rows only choose which member
    // function the shared template calls.
    F_PhysicsPush<&CPhysicsObject::ApplyForce>(result, self, other, argc, args);
}

BUILTIN_ROUTINE(F_PhysicsApplyImpulse)
{
    F_PhysicsPush<&CPhysicsObject::ApplyImpulse>(result, self, other, argc, args);
}

BUILTIN_ROUTINE(F_PhysicsApplyLocalForce)
{
    F_PhysicsPush<&CPhysicsObject::ApplyLocalForce>(result, self, other, argc, args);
}

BUILTIN_ROUTINE(F_PhysicsApplyLocalImpulse)
{
    F_PhysicsPush<&CPhysicsObject::ApplyLocalImpulse>(result, self, other, argc, args);
}

BUILTIN_ROUTINE(F_PhysicsApplyTorque)
{
    // Needs no world: only the body is checked.
    if (CPhysicsObject* body = PhysicsBodyOf(self)) body->ApplyTorque(ArgumentView(argc, args).Float(0));
}

BUILTIN_ROUTINE(F_PhysicsApplyAngularImpulse)
{
    CPhysicsObject* body = PhysicsBodyOf(self);
    // The world has to exist, but its scale is not used: the impulse is passed on as given.
    if (body && PhysicsWorldOrRaise()) body->ApplyAngularImpulse(ArgumentView(argc, args).Float(0));
}

BUILTIN_ROUTINE(F_PhysicsSetMass)
{
    CPhysicsObject* body = PhysicsBodyOf(self);
    CPhysicsWorld* world = body ? PhysicsWorldOrRaise() : nullptr;
    if (!world) return;
    const ArgumentView arg(argc, args);
    // Only the centre is a position and so is scaled; the mass here and the fourth argument below
    // are passed on unchanged.
    const float mass = arg.Float(0), x = arg.Float(1) * world->m_scale, y = arg.Float(2) * world->m_scale;
    body->SetMass(mass, x, y, arg.Float(3));
}

BUILTIN_ROUTINE(F_PhysicsTestOverlap)
{
    // Set before any check, so every early return, as well as a walk without a hit, answers 0.
    ReplaceReal(result, 0);
    if (!PhysicsBodyOf(self)) return;
    // Cannot be null here: PhysicsBodyOf has just found a body through the same lookup, so the
    // member access below is sound.
    CInstance* caller = InstanceOrNull(self);
    const ArgumentView arg(argc, args);
    int32_t object = arg.Int32(3);
    // Replaces -1 with the caller's own instance id, so the walk below is given a concrete id for
    // that case.
    if (object == -1) object = caller->m_ID;
    CPhysicsWorld* world = PhysicsWorldOrRaise();
    if (!world) return;
    const float x = arg.Float(0) * world->m_scale, y = arg.Float(1) * world->m_scale;
    // The angle keeps its sign: an image angle of a is a test angle of -a.
    const float angle = arg.Float(2) * kPhysicsDegreesToRadians;
    for (WithObjIterator it = TargetWalk(object, caller, other); *it; it.Next())
    {
        CInstance* instance = *it;
        if (instance->Marked() || instance->Deactivated()) continue;
        // One hit is enough, so the walk stops at the first overlap and later instances are not
        // tested.
        if (world->TestOverlap(caller, instance, x, y, angle))
        {
            ReplaceReal(result, 1);
            return;
        }
    }
}

namespace
{
using PhysicsMaterial = float (CPhysicsObject::*)(int32_t index) const;
using PhysicsMaterialSetter = void (CPhysicsObject::*)(int32_t index, float value);

template <PhysicsMaterial get> BUILTIN_ROUTINE(F_PhysicsGetMaterial)
{
    // The index picks the fixture on the body. Without a body the result is left unwritten.
    // Material values carry no pixel lengths, so neither this row nor the setter asks for a world.
    if (CPhysicsObject* body = PhysicsBodyOf(self))
        ReplaceReal(result, (body->*get)(ArgumentView(argc, args).Int32(0)));
}

template <PhysicsMaterialSetter set> BUILTIN_ROUTINE(F_PhysicsSetMaterial)
{
    CPhysicsObject* body = PhysicsBodyOf(self);
    if (!body) return;
    const ArgumentView arg(argc, args);
    // Given its own statement so that the index is read before the value, which is read inside the
    // call.
    const int32_t index = arg.Int32(0);
    (body->*set)(index, arg.Float(1));
    // Reached only when there was a body, so the 0 shows that the call was made, not that the
    // index matched a fixture.
    ReplaceReal(result, 0);
}
} // namespace

BUILTIN_ROUTINE(F_PhysicsGetFriction)
{
    F_PhysicsGetMaterial<&CPhysicsObject::GetFriction>(result, self, other, argc, args);
}

BUILTIN_ROUTINE(F_PhysicsGetDensity)
{
    F_PhysicsGetMaterial<&CPhysicsObject::GetDensity>(result, self, other, argc, args);
}

BUILTIN_ROUTINE(F_PhysicsGetRestitution)
{
    F_PhysicsGetMaterial<&CPhysicsObject::GetRestitution>(result, self, other, argc, args);
}

BUILTIN_ROUTINE(F_PhysicsSetFriction)
{
    F_PhysicsSetMaterial<&CPhysicsObject::SetFriction>(result, self, other, argc, args);
}

BUILTIN_ROUTINE(F_PhysicsSetDensity)
{
    F_PhysicsSetMaterial<&CPhysicsObject::SetDensity>(result, self, other, argc, args);
}

BUILTIN_ROUTINE(F_PhysicsSetRestitution)
{
    F_PhysicsSetMaterial<&CPhysicsObject::SetRestitution>(result, self, other, argc, args);
}

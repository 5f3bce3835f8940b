#pragma once
// The routines of the physics family's rows and what they share. Only the family's own sources
// include this header; Function_Physics.cpp registers the rows.
//
// Script units: positions, lengths and offsets are room pixels, multiplied by the world's scale
// (metres per pixel) on the way in and divided by it on the way out; angles are degrees
// (× 0.017453294 in, × 57.295776 out); everything else passes unconverted.
#include <cstdint>

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;
class CPhysicsWorld;

#define PHYSICS_ROUTINE(name)                                                                                \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                             \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// The messages the rows raise.
inline constexpr const char* kNoPhysicsWorld =
    "The current room does not have a physics world representation";
inline constexpr const char* kNoPhysicsBody =
    "The instance does not have an associated physics representation";

constexpr float kPhysicsDegreesToRadians = 0.017453294f;
constexpr float kPhysicsRadiansToDegrees = 57.295776f;

// The running room's world, or null (no room, or a room without one).
CPhysicsWorld* PhysicsWorld();
// The running room's world; without one raises `message` (and answers null while errors are
// suppressed).
CPhysicsWorld* PhysicsWorldOrRaise(const char* message = kNoPhysicsWorld);
// An instance named by a script argument: -1 self, -2 other, 100000 and above an instance id,
// any other value the first instance of that object or its descendants; null when none.
CInstance* Object_GetInstance(int32_t id, CInstance* self, CInstance* other);
// Binds fixture `fixtureId` to every instance `target` names (self as self and other), skipping
// those marked or deactivated, at the offset in pixels. The last fixture index made, or -1.
int32_t Command_PhysicsBindFixture(CInstance* self, int32_t fixtureId, int32_t target, float offsetX,
                                   float offsetY);

inline void PhysicsReal(RValue& result, double value)
{
    ReplaceReal(&result, value);
}

// World and fixtures (Function_Physics.cpp).
PHYSICS_ROUTINE(F_PhysicsCreateWorld);
PHYSICS_ROUTINE(F_PhysicsSetGravity);
PHYSICS_ROUTINE(F_PhysicsSetUpdateSpeed);
PHYSICS_ROUTINE(F_PhysicsSetUpdateIterations);
PHYSICS_ROUTINE(F_PhysicsDebugRenderAll);
PHYSICS_ROUTINE(F_PhysicsPause);
PHYSICS_ROUTINE(F_PhysicsDebugRender);
PHYSICS_ROUTINE(F_PhysicsCreateFixture);
PHYSICS_ROUTINE(F_PhysicsFixtureSetKinematic);
PHYSICS_ROUTINE(F_PhysicsFixtureSetAwake);
PHYSICS_ROUTINE(F_PhysicsFixtureSetDensity);
PHYSICS_ROUTINE(F_PhysicsFixtureSetRestitution);
PHYSICS_ROUTINE(F_PhysicsFixtureSetFriction);
PHYSICS_ROUTINE(F_PhysicsFixtureSetCollisionGroup);
PHYSICS_ROUTINE(F_PhysicsFixtureSetSensor);
PHYSICS_ROUTINE(F_PhysicsFixtureLinearDamping);
PHYSICS_ROUTINE(F_PhysicsFixtureAngularDamping);
PHYSICS_ROUTINE(F_PhysicsFixtureSetCircleShape);
PHYSICS_ROUTINE(F_PhysicsFixtureSetBoxShape);
PHYSICS_ROUTINE(F_PhysicsFixtureSetEdgeShape);
PHYSICS_ROUTINE(F_PhysicsFixtureSetPolygonShape);
PHYSICS_ROUTINE(F_PhysicsFixtureSetChainShape);
PHYSICS_ROUTINE(F_PhysicsFixtureAddShapePoint);
PHYSICS_ROUTINE(F_PhysicsBindFixture);
PHYSICS_ROUTINE(F_PhysicsBindFixtureExt);
PHYSICS_ROUTINE(F_PhysicsDeleteFixture);
PHYSICS_ROUTINE(F_PhysicsRemoveFixture);

// Bodies (Function_Physics_Body.cpp).
PHYSICS_ROUTINE(F_PhysicsApplyForce);
PHYSICS_ROUTINE(F_PhysicsApplyImpulse);
PHYSICS_ROUTINE(F_PhysicsApplyAngularImpulse);
PHYSICS_ROUTINE(F_PhysicsApplyLocalForce);
PHYSICS_ROUTINE(F_PhysicsApplyLocalImpulse);
PHYSICS_ROUTINE(F_PhysicsApplyTorque);
PHYSICS_ROUTINE(F_PhysicsSetMass);
PHYSICS_ROUTINE(F_PhysicsTestOverlap);
PHYSICS_ROUTINE(F_PhysicsGetFriction);
PHYSICS_ROUTINE(F_PhysicsGetDensity);
PHYSICS_ROUTINE(F_PhysicsGetRestitution);
PHYSICS_ROUTINE(F_PhysicsSetFriction);
PHYSICS_ROUTINE(F_PhysicsSetDensity);
PHYSICS_ROUTINE(F_PhysicsSetRestitution);

// Joints (Function_Physics_Joint.cpp).
PHYSICS_ROUTINE(F_PhysicsCreateDistanceJoint);
PHYSICS_ROUTINE(F_PhysicsCreateRopeJoint);
PHYSICS_ROUTINE(F_PhysicsCreateRevoluteJoint);
PHYSICS_ROUTINE(F_PhysicsCreatePrismaticJoint);
PHYSICS_ROUTINE(F_PhysicsCreatePulleyJoint);
PHYSICS_ROUTINE(F_PhysicsCreateWheelJoint);
PHYSICS_ROUTINE(F_PhysicsCreateGearJoint);
PHYSICS_ROUTINE(F_PhysicsCreateWeldJoint);
PHYSICS_ROUTINE(F_PhysicsCreateFrictionJoint);
PHYSICS_ROUTINE(F_PhysicsJointEnableMotor);
PHYSICS_ROUTINE(F_PhysicsJointGetValue);
PHYSICS_ROUTINE(F_PhysicsJointSetValue);
PHYSICS_ROUTINE(F_PhysicsDeleteJoint);

// Liquid particles (Function_Physics_Particle.cpp).
PHYSICS_ROUTINE(F_PhysicsCreateParticle);
PHYSICS_ROUTINE(F_PhysicsDestroyParticle);
PHYSICS_ROUTINE(F_PhysicsDestroyParticleRegionCircle);
PHYSICS_ROUTINE(F_PhysicsDestroyParticleRegionBox);
PHYSICS_ROUTINE(F_PhysicsDestroyParticleRegionPoly);
PHYSICS_ROUTINE(F_PhysicsSetParticleFlags);
PHYSICS_ROUTINE(F_PhysicsSetParticleCategoryFlags);
PHYSICS_ROUTINE(F_PhysicsDrawParticles);
PHYSICS_ROUTINE(F_PhysicsDrawParticlesExt);
PHYSICS_ROUTINE(F_PhysicsParticleCount);
PHYSICS_ROUTINE(F_PhysicsParticleData);
PHYSICS_ROUTINE(F_PhysicsParticleDataParticle);
PHYSICS_ROUTINE(F_PhysicsBeginParticleGroup);
PHYSICS_ROUTINE(F_PhysicsParticleGroupSetCircle);
PHYSICS_ROUTINE(F_PhysicsParticleGroupSetBox);
PHYSICS_ROUTINE(F_PhysicsParticleGroupSetPoly);
PHYSICS_ROUTINE(F_PhysicsParticleGroupAddPoint);
PHYSICS_ROUTINE(F_PhysicsEndParticleGroup);
PHYSICS_ROUTINE(F_PhysicsJoinParticleGroups);
PHYSICS_ROUTINE(F_PhysicsDeleteParticleGroup);
PHYSICS_ROUTINE(F_PhysicsParticleGroupCount);
PHYSICS_ROUTINE(F_PhysicsParticleDataGroup);
PHYSICS_ROUTINE(F_PhysicsParticleGroupMass);
PHYSICS_ROUTINE(F_PhysicsParticleGroupInertia);
PHYSICS_ROUTINE(F_PhysicsParticleGroupCentreX);
PHYSICS_ROUTINE(F_PhysicsParticleGroupCentreY);
PHYSICS_ROUTINE(F_PhysicsParticleGroupVelX);
PHYSICS_ROUTINE(F_PhysicsParticleGroupVelY);
PHYSICS_ROUTINE(F_PhysicsParticleGroupAngVel);
PHYSICS_ROUTINE(F_PhysicsParticleGroupX);
PHYSICS_ROUTINE(F_PhysicsParticleGroupY);
PHYSICS_ROUTINE(F_PhysicsParticleGroupAngle);
PHYSICS_ROUTINE(F_PhysicsSetParticleGroupFlags);
PHYSICS_ROUTINE(F_PhysicsGetParticleGroupFlags);
PHYSICS_ROUTINE(F_PhysicsParticleMaxCount);
PHYSICS_ROUTINE(F_PhysicsParticleRadius);
PHYSICS_ROUTINE(F_PhysicsParticleDensity);
PHYSICS_ROUTINE(F_PhysicsParticleDamping);
PHYSICS_ROUTINE(F_PhysicsParticleGravityScale);
PHYSICS_ROUTINE(F_PhysicsParticleSetMaxCount);
PHYSICS_ROUTINE(F_PhysicsParticleSetRadius);
PHYSICS_ROUTINE(F_PhysicsParticleSetDensity);
PHYSICS_ROUTINE(F_PhysicsParticleSetDamping);
PHYSICS_ROUTINE(F_PhysicsParticleSetGravityScale);

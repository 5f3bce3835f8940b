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

// World and fixtures (Function_Physics.cpp).
BUILTIN_ROUTINE(F_PhysicsCreateWorld);
BUILTIN_ROUTINE(F_PhysicsSetGravity);
BUILTIN_ROUTINE(F_PhysicsSetUpdateSpeed);
BUILTIN_ROUTINE(F_PhysicsSetUpdateIterations);
BUILTIN_ROUTINE(F_PhysicsDebugRenderAll);
BUILTIN_ROUTINE(F_PhysicsPause);
BUILTIN_ROUTINE(F_PhysicsDebugRender);
BUILTIN_ROUTINE(F_PhysicsCreateFixture);
BUILTIN_ROUTINE(F_PhysicsFixtureSetKinematic);
BUILTIN_ROUTINE(F_PhysicsFixtureSetAwake);
BUILTIN_ROUTINE(F_PhysicsFixtureSetDensity);
BUILTIN_ROUTINE(F_PhysicsFixtureSetRestitution);
BUILTIN_ROUTINE(F_PhysicsFixtureSetFriction);
BUILTIN_ROUTINE(F_PhysicsFixtureSetCollisionGroup);
BUILTIN_ROUTINE(F_PhysicsFixtureSetSensor);
BUILTIN_ROUTINE(F_PhysicsFixtureLinearDamping);
BUILTIN_ROUTINE(F_PhysicsFixtureAngularDamping);
BUILTIN_ROUTINE(F_PhysicsFixtureSetCircleShape);
BUILTIN_ROUTINE(F_PhysicsFixtureSetBoxShape);
BUILTIN_ROUTINE(F_PhysicsFixtureSetEdgeShape);
BUILTIN_ROUTINE(F_PhysicsFixtureSetPolygonShape);
BUILTIN_ROUTINE(F_PhysicsFixtureSetChainShape);
BUILTIN_ROUTINE(F_PhysicsFixtureAddShapePoint);
BUILTIN_ROUTINE(F_PhysicsBindFixture);
BUILTIN_ROUTINE(F_PhysicsBindFixtureExt);
BUILTIN_ROUTINE(F_PhysicsDeleteFixture);
BUILTIN_ROUTINE(F_PhysicsRemoveFixture);

// Bodies (Function_Physics_Body.cpp).
BUILTIN_ROUTINE(F_PhysicsApplyForce);
BUILTIN_ROUTINE(F_PhysicsApplyImpulse);
BUILTIN_ROUTINE(F_PhysicsApplyAngularImpulse);
BUILTIN_ROUTINE(F_PhysicsApplyLocalForce);
BUILTIN_ROUTINE(F_PhysicsApplyLocalImpulse);
BUILTIN_ROUTINE(F_PhysicsApplyTorque);
BUILTIN_ROUTINE(F_PhysicsSetMass);
BUILTIN_ROUTINE(F_PhysicsTestOverlap);
BUILTIN_ROUTINE(F_PhysicsGetFriction);
BUILTIN_ROUTINE(F_PhysicsGetDensity);
BUILTIN_ROUTINE(F_PhysicsGetRestitution);
BUILTIN_ROUTINE(F_PhysicsSetFriction);
BUILTIN_ROUTINE(F_PhysicsSetDensity);
BUILTIN_ROUTINE(F_PhysicsSetRestitution);

// Joints (Function_Physics_Joint.cpp).
BUILTIN_ROUTINE(F_PhysicsCreateDistanceJoint);
BUILTIN_ROUTINE(F_PhysicsCreateRopeJoint);
BUILTIN_ROUTINE(F_PhysicsCreateRevoluteJoint);
BUILTIN_ROUTINE(F_PhysicsCreatePrismaticJoint);
BUILTIN_ROUTINE(F_PhysicsCreatePulleyJoint);
BUILTIN_ROUTINE(F_PhysicsCreateWheelJoint);
BUILTIN_ROUTINE(F_PhysicsCreateGearJoint);
BUILTIN_ROUTINE(F_PhysicsCreateWeldJoint);
BUILTIN_ROUTINE(F_PhysicsCreateFrictionJoint);
BUILTIN_ROUTINE(F_PhysicsJointEnableMotor);
BUILTIN_ROUTINE(F_PhysicsJointGetValue);
BUILTIN_ROUTINE(F_PhysicsJointSetValue);
BUILTIN_ROUTINE(F_PhysicsDeleteJoint);

// Liquid particles (Function_Physics_Particle.cpp).
BUILTIN_ROUTINE(F_PhysicsCreateParticle);
BUILTIN_ROUTINE(F_PhysicsDestroyParticle);
BUILTIN_ROUTINE(F_PhysicsDestroyParticleRegionCircle);
BUILTIN_ROUTINE(F_PhysicsDestroyParticleRegionBox);
BUILTIN_ROUTINE(F_PhysicsDestroyParticleRegionPoly);
BUILTIN_ROUTINE(F_PhysicsSetParticleFlags);
BUILTIN_ROUTINE(F_PhysicsSetParticleCategoryFlags);
BUILTIN_ROUTINE(F_PhysicsDrawParticles);
BUILTIN_ROUTINE(F_PhysicsDrawParticlesExt);
BUILTIN_ROUTINE(F_PhysicsParticleCount);
BUILTIN_ROUTINE(F_PhysicsParticleData);
BUILTIN_ROUTINE(F_PhysicsParticleDataParticle);
BUILTIN_ROUTINE(F_PhysicsBeginParticleGroup);
BUILTIN_ROUTINE(F_PhysicsParticleGroupSetCircle);
BUILTIN_ROUTINE(F_PhysicsParticleGroupSetBox);
BUILTIN_ROUTINE(F_PhysicsParticleGroupSetPoly);
BUILTIN_ROUTINE(F_PhysicsParticleGroupAddPoint);
BUILTIN_ROUTINE(F_PhysicsEndParticleGroup);
BUILTIN_ROUTINE(F_PhysicsJoinParticleGroups);
BUILTIN_ROUTINE(F_PhysicsDeleteParticleGroup);
BUILTIN_ROUTINE(F_PhysicsParticleGroupCount);
BUILTIN_ROUTINE(F_PhysicsParticleDataGroup);
BUILTIN_ROUTINE(F_PhysicsParticleGroupMass);
BUILTIN_ROUTINE(F_PhysicsParticleGroupInertia);
BUILTIN_ROUTINE(F_PhysicsParticleGroupCentreX);
BUILTIN_ROUTINE(F_PhysicsParticleGroupCentreY);
BUILTIN_ROUTINE(F_PhysicsParticleGroupVelX);
BUILTIN_ROUTINE(F_PhysicsParticleGroupVelY);
BUILTIN_ROUTINE(F_PhysicsParticleGroupAngVel);
BUILTIN_ROUTINE(F_PhysicsParticleGroupX);
BUILTIN_ROUTINE(F_PhysicsParticleGroupY);
BUILTIN_ROUTINE(F_PhysicsParticleGroupAngle);
BUILTIN_ROUTINE(F_PhysicsSetParticleGroupFlags);
BUILTIN_ROUTINE(F_PhysicsGetParticleGroupFlags);
BUILTIN_ROUTINE(F_PhysicsParticleMaxCount);
BUILTIN_ROUTINE(F_PhysicsParticleRadius);
BUILTIN_ROUTINE(F_PhysicsParticleDensity);
BUILTIN_ROUTINE(F_PhysicsParticleDamping);
BUILTIN_ROUTINE(F_PhysicsParticleGravityScale);
BUILTIN_ROUTINE(F_PhysicsParticleSetMaxCount);
BUILTIN_ROUTINE(F_PhysicsParticleSetRadius);
BUILTIN_ROUTINE(F_PhysicsParticleSetDensity);
BUILTIN_ROUTINE(F_PhysicsParticleSetDamping);
BUILTIN_ROUTINE(F_PhysicsParticleSetGravityScale);

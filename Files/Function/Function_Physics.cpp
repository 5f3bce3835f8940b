// The physics family: the room's world and its settings, fixtures and binding them to instances,
// and the family's one row table.
#include "Files/Function/Function_Physics.h"

#include "Files/Base/RunFlags.h"
#include "Files/Base/Saturate.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Physics_Rows.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsFixture.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/Timing.h"

namespace
{
// The messages are printed through a "%s" format, so a percent sign added to one of them would not
// be taken as a format directive.
constexpr const char* kPhysicsNoRoom = "No room is available to create a physics world for";
constexpr const char* kPhysicsNoFixture = "The physics fixture does not exist";
constexpr const char* kPhysicsBindNeedsWorld =
    "Cannot bind a fixture if no physics world exists for the current room";

// The fixture of argument 0; an id that names none raises.
CPhysicsFixture* PhysicsFixtureArgument(const ArgumentView& arg)
{
    // The code treats QXError as a call that can return, so null still reaches the caller after
    // the message and each caller has to test for it.
    CPhysicsFixture* fixture = CPhysicsFixtureFactory::FindFixture(arg.Int32(0));
    if (!fixture) QXError("%s", kPhysicsNoFixture);
    return fixture;
}

// Argument 1 as a fixture field's type.
void ReadInto(bool& field, const ArgumentView& arg)
{
    // Overload resolution on the field's type picks the reader. A field that is neither bool nor
    // float binds to neither overload and fails to compile, so a new field type needs its own
    // ReadInto.
    field = arg.Bool(1);
}
void ReadInto(float& field, const ArgumentView& arg)
{
    field = arg.Float(1);
}

// The setters of one fixture field: the fixture of argument 0 takes argument 1.
template <auto field> void PhysicsFixtureSet(int argc, RValue* args)
{
    // The member pointer is a template argument, so each field gets its own function. The
    // expression fixture->*field is the field itself, and its type selects ReadInto; argument 1 is
    // read only when the fixture was found.
    const ArgumentView arg(argc, args);
    if (CPhysicsFixture* fixture = PhysicsFixtureArgument(arg)) ReadInto(fixture->*field, arg);
}

// The running room's world for the setters: no room and no world raise their messages.
CPhysicsWorld* PhysicsWorldForSettings()
{
    // Tested apart from the world because PhysicsWorld() gives null in both cases, and
    // PhysicsWorldOrRaise alone would then report a missing world where the room is what is
    // missing.
    if (!Run_Room)
    {
        QXError("%s", kPhysicsNoRoom);
        return nullptr;
    }
    return PhysicsWorldOrRaise();
}

// The game speed a world steps at: the game timer's rate in the newer layout, else the room's.
int32_t PhysicsGameSpeed()
{
    // In the older layout this dereferences Run_Room, so a caller must have checked the room
    // first, as F_PhysicsCreateWorld does.
    return g_isTarn ? SaturatingTrunc<int32_t>(g_GameTimer.GetFPS()) : Run_Room->m_speed;
}
} // namespace

CPhysicsWorld* PhysicsWorld()
{
    // Null means either no room or a room without a world; a caller that has to tell them apart
    // must test Run_Room itself.
    return Run_Room ? Run_Room->m_pPhysicsWorld : nullptr;
}

CPhysicsWorld* PhysicsWorldOrRaise(const char* message)
{
    CPhysicsWorld* world = PhysicsWorld();
    // Raises and then still returns null, so the caller must test the result and leave. The
    // message is a parameter because binding, pausing and the plain lookups word the failure
    // differently.
    if (!world) QXError("%s", message);
    return world;
}

CInstance* Object_GetInstance(int32_t id, CInstance* self, CInstance* other)
{
    // The id is sorted by range: -1 is self, -2 is other, 100000 and up is an instance id, and the
    // rest is taken as an object index. So 100005 goes to CInstance::Find, while 7 gives the first
    // instance listed for object 7. Other negative values get no special meaning here and fall
    // through to the object lookup.
    if (id == -1) return InstanceOrNull(self);
    if (id == -2) return InstanceOrNull(other);
    if (id >= 100000) return CInstance::Find(id);
    const CObjectVT* type = Object_GetType(id);
    // An unknown object and an object with an empty instance list both end as null. The first
    // entry is taken as it stands, without the marked or deactivated tests that the walks in this
    // file make.
    const SLinkedListNode* first = type ? type->m_InstancesRecursive.m_pFirst : nullptr;
    return first ? first->m_pObj : nullptr;
}

int32_t Command_PhysicsBindFixture(CInstance* self, int32_t fixtureId, int32_t target, float offsetX,
                                   float offsetY)
{
    // The fixture is looked up before the world, so when both are missing the message names the
    // fixture.
    CPhysicsFixture* fixture = CPhysicsFixtureFactory::FindFixture(fixtureId);
    if (!fixture)
    {
        QXError("%s", kPhysicsNoFixture);
        return -1;
    }
    CPhysicsWorld* world = PhysicsWorldOrRaise(kPhysicsBindNeedsWorld);
    if (!world) return -1;
    // Stays -1 when the walk finds no instance that can be bound, the same answer as for a missing
    // fixture or world.
    int32_t bound = -1;
    // The command has no parameter for the other instance, so self fills both places of the walk.
    // A target that means other therefore resolves against self. The loop ends when the iterator
    // yields null.
    for (WithObjIterator it = TargetWalk(target, self, self); *it; it.Next())
    {
        CInstance* instance = *it;
        // Instances marked or deactivated get no body but do not stop the walk: with three targets
        // and the middle one deactivated, the first and third are bound.
        if (instance->Marked() || instance->Deactivated()) continue;
        // Each pass overwrites the last value, so with several targets only the final body's
        // number is returned. The offsets go on as given; unlike the shape rows, nothing here
        // multiplies them by the world's scale.
        bound = world->CreateBody(fixture, instance, offsetX, offsetY);
    }
    return bound;
}

// ---------------------------------------------------------------------------------------------
// The world

BUILTIN_ROUTINE(F_PhysicsCreateWorld)
{
    // Has to come first: the rest of the routine, including PhysicsGameSpeed in the older layout,
    // dereferences Run_Room.
    if (!Run_Room)
    {
        QXError("%s", kPhysicsNoRoom);
        return;
    }
    const float scale = ArgumentView(argc, args).Float(0);
    // A refused scale changes nothing: an existing world keeps its settings and no new one is
    // made.
    if (!CPhysicsWorld::ScaleAcceptable(scale)) return;
    // A second call adjusts the world in place, so pointers to it stay valid. Shape sizes already
    // converted are not converted again: a radius of 16 at scale 0.1 was passed on as 1.6, and a
    // later scale of 0.05 does not alter that.
    if (CPhysicsWorld* world = Run_Room->m_pPhysicsWorld)
    {
        // Only the units and the rate change; bodies, joints and particles stay.
        world->m_scale = scale;
        // This also overwrites a rate set earlier through F_PhysicsSetUpdateSpeed, so a script
        // that wants its own rate must set it after this call.
        world->m_updateSpeed = PhysicsGameSpeed();
        return;
    }
    // The room's field is where the other rows find the world, through PhysicsWorld(), so it must
    // be filled before any row that needs a scale.
    Run_Room->m_pPhysicsWorld = new CPhysicsWorld(scale, PhysicsGameSpeed());
}

BUILTIN_ROUTINE(F_PhysicsSetGravity)
{
    const ArgumentView arg(argc, args);
    CPhysicsWorld* world = PhysicsWorldForSettings();
    if (!world) return;
    // x is read in its own statement so that argument 0 is read before argument 1; inside one call
    // the order would be unspecified.
    const float x = arg.Float(0);
    world->SetGravity(x, arg.Float(1));
}

BUILTIN_ROUTINE(F_PhysicsSetUpdateSpeed)
{
    // The argument is read only once the world is known to exist. The value replaces the rate
    // taken from the game speed at creation.
    if (CPhysicsWorld* world = PhysicsWorldForSettings())
        world->m_updateSpeed = ArgumentView(argc, args).Int32(0);
}

BUILTIN_ROUTINE(F_PhysicsSetUpdateIterations)
{
    if (CPhysicsWorld* world = PhysicsWorldForSettings())
        world->m_iterations = ArgumentView(argc, args).Int32(0);
}

BUILTIN_ROUTINE(F_PhysicsDebugRenderAll)
{
    // The argument is read as unsigned, which suits a set of bits better than a signed number.
    if (CPhysicsWorld* world = PhysicsWorldOrRaise()) world->DebugRender(ArgumentView(argc, args).Uint32(0));
}

BUILTIN_ROUTINE(F_PhysicsPause)
{
    CPhysicsWorld* world = PhysicsWorldOrRaise(
        "physics_pause_enable() The current room does not have a physics world representation");
    // The flag is stored on the world, so it covers the whole room and not just the calling
    // instance.
    if (world) world->m_paused = ArgumentView(argc, args).Bool(0);
}

BUILTIN_ROUTINE(F_PhysicsDebugRender)
{
    CPhysicsWorld* world = PhysicsWorldOrRaise();
    CInstance* caller = InstanceOrNull(self);
    // A missing world has already raised, but a caller without a body is passed over silently,
    // unlike in the force rows, which raise for it.
    if (!world || !caller || !caller->m_pPhysicsObject) return;
    // The world's scale turns pixels into physics units, so its inverse turns them back: at scale
    // 0.1 one physics unit is drawn as 10 pixels. The scale is a float, so the division keeps its
    // fraction.
    caller->m_pPhysicsObject->DebugRenderShapes(1 / world->m_scale);
    caller->m_pPhysicsObject->DebugRenderJoints(1 / world->m_scale);
}

// ---------------------------------------------------------------------------------------------
// Fixtures

BUILTIN_ROUTINE(F_PhysicsCreateFixture)
{
    // Only the id leaves this routine; later rows turn it back into a pointer through the factory.
    // No world is needed yet, so fixtures can be made before physics_world_create, although sizes
    // cannot be set until there is a scale.
    ReplaceReal(result, CPhysicsFixtureFactory::CreateFixture()->m_id);
}

BUILTIN_ROUTINE(F_PhysicsFixtureSetKinematic)
{
    // Takes the fixture alone and only ever switches the flag on; the family has no row that
    // clears it.
    if (CPhysicsFixture* fixture = PhysicsFixtureArgument(ArgumentView(argc, args)))
        fixture->m_kinematic = true;
}

// The fields set as they are given.
#define QX_FIXTURE_SETTER(Routine, Field)                                                                    \
    BUILTIN_ROUTINE(Routine)                                                                                 \
    {                                                                                                        \
        PhysicsFixtureSet<&CPhysicsFixture::Field>(argc, args);                                              \
    }
// Each line expands to a whole routine that names one field of CPhysicsFixture, and the field's
// declared type decides whether argument 1 is read as a truth value or a float. The values are
// stored unscaled, so these rows need no world.
QX_FIXTURE_SETTER(F_PhysicsFixtureSetAwake, m_awake)
QX_FIXTURE_SETTER(F_PhysicsFixtureSetDensity, m_density)
QX_FIXTURE_SETTER(F_PhysicsFixtureSetRestitution, m_restitution)
QX_FIXTURE_SETTER(F_PhysicsFixtureSetSensor, m_sensor)
QX_FIXTURE_SETTER(F_PhysicsFixtureLinearDamping, m_linearDamping)
QX_FIXTURE_SETTER(F_PhysicsFixtureAngularDamping, m_angularDamping)
#undef QX_FIXTURE_SETTER

BUILTIN_ROUTINE(F_PhysicsFixtureSetFriction)
{
    // Written out instead of using the setter macro because the value is limited before it is
    // stored: -0.5 becomes 0, while 0.2 is kept.
    const ArgumentView arg(argc, args);
    CPhysicsFixture* fixture = PhysicsFixtureArgument(arg);
    if (!fixture) return;
    const float friction = arg.Float(1);
    fixture->m_friction = friction > 0 ? friction : 0; // negative or not a number: 0
}

BUILTIN_ROUTINE(F_PhysicsFixtureSetCollisionGroup)
{
    const ArgumentView arg(argc, args);
    // Keeps the low 16 bits and reads them as a signed number, so values beyond that range wrap
    // instead of being clamped: 65535 becomes -1, 40000 becomes -25536 and 65537 becomes 1. Small
    // negative groups come through unchanged.
    if (CPhysicsFixture* fixture = PhysicsFixtureArgument(arg))
        fixture->m_collisionGroup = int16_t(uint16_t(uint32_t(arg.Int32(1)) & 0xFFFF));
}

BUILTIN_ROUTINE(F_PhysicsFixtureSetCircleShape)
{
    const ArgumentView arg(argc, args);
    CPhysicsFixture* fixture = PhysicsFixtureArgument(arg);
    // The world is asked for only when the fixture exists, so a bad id raises one message, not
    // two. A null world then stands for either failure, and one test covers both.
    CPhysicsWorld* world = fixture ? PhysicsWorldOrRaise() : nullptr;
    // Converts pixels to physics units before storing: 32 at scale 0.1 is passed on as 3.2.
    if (world) fixture->SetCircleShape(arg.Float(1) * world->m_scale);
}

BUILTIN_ROUTINE(F_PhysicsFixtureSetBoxShape)
{
    const ArgumentView arg(argc, args);
    CPhysicsFixture* fixture = PhysicsFixtureArgument(arg);
    CPhysicsWorld* world = fixture ? PhysicsWorldOrRaise() : nullptr;
    if (!world) return;
    // Argument 1 gets its own statement so that it is read before argument 2, which is read inside
    // the call.
    const float halfWidth = arg.Float(1) * world->m_scale;
    fixture->SetBoxShape(halfWidth, arg.Float(2) * world->m_scale);
}

BUILTIN_ROUTINE(F_PhysicsFixtureSetEdgeShape)
{
    const ArgumentView arg(argc, args);
    CPhysicsFixture* fixture = PhysicsFixtureArgument(arg);
    CPhysicsWorld* world = fixture ? PhysicsWorldOrRaise() : nullptr;
    if (!world) return;
    const float s = world->m_scale;
    // Three of the four coordinates are read here, left to right, and the fourth in the call
    // below, where it is the only argument still to be read, so the order stays 1 to 4.
    const float x1 = arg.Float(1) * s, y1 = arg.Float(2) * s, x2 = arg.Float(3) * s;
    fixture->SetEdgeShape(x1, y1, x2, arg.Float(4) * s);
}

BUILTIN_ROUTINE(F_PhysicsFixtureSetPolygonShape)
{
    // Chooses the shape kind only, so no scale and no world are needed. The corners follow one at
    // a time through F_PhysicsFixtureAddShapePoint, which does the unit conversion.
    if (CPhysicsFixture* fixture = PhysicsFixtureArgument(ArgumentView(argc, args)))
        fixture->SetPolygonShape();
}

BUILTIN_ROUTINE(F_PhysicsFixtureSetChainShape)
{
    const ArgumentView arg(argc, args);
    // Needs no world either, since argument 1 is a truth value and not a length.
    if (CPhysicsFixture* fixture = PhysicsFixtureArgument(arg)) fixture->SetChainShape(arg.Bool(1));
}

BUILTIN_ROUTINE(F_PhysicsFixtureAddShapePoint)
{
    const ArgumentView arg(argc, args);
    CPhysicsFixture* fixture = PhysicsFixtureArgument(arg);
    CPhysicsWorld* world = fixture ? PhysicsWorldOrRaise() : nullptr;
    if (!world) return;
    const float x = arg.Float(1) * world->m_scale;
    // One false return covers every reason for refusing a point, which is why the message lists
    // all the conditions together. At scale 0.1 the point (50, 20) is offered as (5, 2).
    if (!fixture->AddShapePoint(x, arg.Float(2) * world->m_scale))
        QXError(
            "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

BUILTIN_ROUTINE(F_PhysicsBindFixture)
{
    const ArgumentView arg(argc, args);
    // Read ahead of the call because the target is read inside it; the two reads then keep
    // argument order. The two zeros are the offsets that the extended row takes from the script.
    const int32_t id = arg.Int32(0);
    ReplaceReal(result, Command_PhysicsBindFixture(self, id, arg.Int32(1), 0, 0));
}

BUILTIN_ROUTINE(F_PhysicsBindFixtureExt)
{
    const ArgumentView arg(argc, args);
    const int32_t id = arg.Int32(0), target = arg.Int32(1);
    // The offsets stay as the script gave them, since Command_PhysicsBindFixture applies no scale
    // either.
    const float x = arg.Float(2), y = arg.Float(3);
    ReplaceReal(result, Command_PhysicsBindFixture(self, id, target, x, y));
}

BUILTIN_ROUTINE(F_PhysicsDeleteFixture)
{
    // Goes straight to the factory without PhysicsFixtureArgument, so this row raises no message
    // of its own for an unknown id.
    CPhysicsFixtureFactory::DestroyFixture(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_PhysicsRemoveFixture)
{
    // Written first so that a missing world, or a walk in which no instance has a body, answers
    // -1.
    ReplaceReal(result, -1);
    // Only the existence of the world matters here; nothing is read from it.
    if (!PhysicsWorldOrRaise(kPhysicsBindNeedsWorld)) return;
    const ArgumentView arg(argc, args);
    const int32_t target = arg.Int32(0), index = arg.Int32(1);
    // Unlike binding, this walk gets the real other instance, so a target that means other
    // resolves to it.
    for (WithObjIterator it = TargetWalk(target, self, other); *it; it.Next())
    {
        CInstance* instance = *it;
        // The body test also guards the dereference below. An instance without a body leaves the
        // earlier answer as it was.
        if (instance->Marked() || instance->Deactivated() || !instance->m_pPhysicsObject) continue;
        // The last instance with a body decides the answer: if the first removal succeeds and the
        // second fails, the script gets 0.
        ReplaceReal(result, instance->m_pPhysicsObject->RemoveFixture(index) ? 1 : 0);
    }
}

namespace
{
// The family's rows in registration order (their order fixes the function ids).
const BuiltinFunctionRow kPhysicsRows[] = {
    {"physics_world_create", F_PhysicsCreateWorld, 1},
    {"physics_world_gravity", F_PhysicsSetGravity, 2},
    {"physics_world_update_speed", F_PhysicsSetUpdateSpeed, 1},
    {"physics_world_update_iterations", F_PhysicsSetUpdateIterations, 1},
    {"physics_world_draw_debug", F_PhysicsDebugRenderAll, 1},
    {"physics_pause_enable", F_PhysicsPause, 1},
    {"physics_fixture_create", F_PhysicsCreateFixture, 0},
    {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1},
    {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2},
    {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2},
    {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2},
    {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2},
    {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2},
    {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2},
    {"physics_fixture_set_linear_damping", F_PhysicsFixtureLinearDamping, 2},
    {"physics_fixture_set_angular_damping", F_PhysicsFixtureAngularDamping, 2},
    {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2},
    {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3},
    {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5},
    {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1},
    {"physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2},
    {"physics_fixture_add_point", F_PhysicsFixtureAddShapePoint, 3},
    {"physics_fixture_bind", F_PhysicsBindFixture, 2},
    {"physics_fixture_bind_ext", F_PhysicsBindFixtureExt, 4},
    {"physics_fixture_delete", F_PhysicsDeleteFixture, 1},
    {"physics_apply_force", F_PhysicsApplyForce, 4},
    {"physics_apply_impulse", F_PhysicsApplyImpulse, 4},
    {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1},
    {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4},
    {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4},
    {"physics_apply_torque", F_PhysicsApplyTorque, 1},
    {"physics_mass_properties", F_PhysicsSetMass, 4},
    {"physics_draw_debug", F_PhysicsDebugRender, 0},
    {"physics_test_overlap", F_PhysicsTestOverlap, 4},
    {"physics_remove_fixture", F_PhysicsRemoveFixture, 2},
    {"physics_get_friction", F_PhysicsGetFriction, 1},
    {"physics_get_density", F_PhysicsGetDensity, 1},
    {"physics_get_restitution", F_PhysicsGetRestitution, 1},
    {"physics_set_friction", F_PhysicsSetFriction, 2},
    {"physics_set_density", F_PhysicsSetDensity, 2},
    {"physics_set_restitution", F_PhysicsSetRestitution, 2},
    {"physics_joint_distance_create", F_PhysicsCreateDistanceJoint, 7},
    {"physics_joint_rope_create", F_PhysicsCreateRopeJoint, 8},
    {"physics_joint_revolute_create", F_PhysicsCreateRevoluteJoint, 11},
    {"physics_joint_prismatic_create", F_PhysicsCreatePrismaticJoint, 13},
    {"physics_joint_pulley_create", F_PhysicsCreatePulleyJoint, 12},
    {"physics_joint_wheel_create", F_PhysicsCreateWheelJoint, 12},
    {"physics_joint_gear_create", F_PhysicsCreateGearJoint, 5},
    {"physics_joint_weld_create", F_PhysicsCreateWeldJoint, 8},
    {"physics_joint_friction_create", F_PhysicsCreateFrictionJoint, 7},
    {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2},
    {"physics_joint_get_value", F_PhysicsJointGetValue, 2},
    {"physics_joint_set_value", F_PhysicsJointSetValue, 3},
    {"physics_joint_delete", F_PhysicsDeleteJoint, 1},
    {"physics_particle_create", F_PhysicsCreateParticle, 8},
    {"physics_particle_delete", F_PhysicsDestroyParticle, 1},
    {"physics_particle_delete_region_circle", F_PhysicsDestroyParticleRegionCircle, 3},
    {"physics_particle_delete_region_box", F_PhysicsDestroyParticleRegionBox, 4},
    {"physics_particle_delete_region_poly", F_PhysicsDestroyParticleRegionPoly, 1},
    {"physics_particle_set_flags", F_PhysicsSetParticleFlags, 2},
    {"physics_particle_set_category_flags", F_PhysicsSetParticleCategoryFlags, 2},
    {"physics_particle_draw", F_PhysicsDrawParticles, 4},
    {"physics_particle_draw_ext", F_PhysicsDrawParticlesExt, 9},
    {"physics_particle_count", F_PhysicsParticleCount, 0},
    {"physics_particle_get_data", F_PhysicsParticleData, 2},
    // Reads three arguments (index, buffer, flags); registered with two.
    {"physics_particle_get_data_particle", F_PhysicsParticleDataParticle, 2},
    {"physics_particle_group_begin", F_PhysicsBeginParticleGroup, 12},
    // The next four read one argument fewer than they are registered with.
    {"physics_particle_group_circle", F_PhysicsParticleGroupSetCircle, 2},
    {"physics_particle_group_box", F_PhysicsParticleGroupSetBox, 3},
    {"physics_particle_group_polygon", F_PhysicsParticleGroupSetPoly, 1},
    {"physics_particle_group_add_point", F_PhysicsParticleGroupAddPoint, 3},
    {"physics_particle_group_end", F_PhysicsEndParticleGroup, 0},
    {"physics_particle_group_join", F_PhysicsJoinParticleGroups, 2},
    {"physics_particle_group_delete", F_PhysicsDeleteParticleGroup, 1},
    {"physics_particle_group_count", F_PhysicsParticleGroupCount, 1},
    {"physics_particle_group_get_data", F_PhysicsParticleDataGroup, 3},
    {"physics_particle_group_get_mass", F_PhysicsParticleGroupMass, 1},
    {"physics_particle_group_get_inertia", F_PhysicsParticleGroupInertia, 1},
    {"physics_particle_group_get_centre_x", F_PhysicsParticleGroupCentreX, 1},
    {"physics_particle_group_get_centre_y", F_PhysicsParticleGroupCentreY, 1},
    {"physics_particle_group_get_vel_x", F_PhysicsParticleGroupVelX, 1},
    {"physics_particle_group_get_vel_y", F_PhysicsParticleGroupVelY, 1},
    {"physics_particle_group_get_ang_vel", F_PhysicsParticleGroupAngVel, 1},
    {"physics_particle_group_get_x", F_PhysicsParticleGroupX, 1},
    {"physics_particle_group_get_y", F_PhysicsParticleGroupY, 1},
    {"physics_particle_group_get_angle", F_PhysicsParticleGroupAngle, 1},
    {"physics_particle_set_group_flags", F_PhysicsSetParticleGroupFlags, 2},
    {"physics_particle_get_group_flags", F_PhysicsGetParticleGroupFlags, 1},
    {"physics_particle_get_max_count", F_PhysicsParticleMaxCount, 0},
    {"physics_particle_get_radius", F_PhysicsParticleRadius, 0},
    {"physics_particle_get_density", F_PhysicsParticleDensity, 0},
    {"physics_particle_get_damping", F_PhysicsParticleDamping, 0},
    {"physics_particle_get_gravity_scale", F_PhysicsParticleGravityScale, 0},
    {"physics_particle_set_max_count", F_PhysicsParticleSetMaxCount, 1},
    {"physics_particle_set_radius", F_PhysicsParticleSetRadius, 1},
    {"physics_particle_set_density", F_PhysicsParticleSetDensity, 1},
    {"physics_particle_set_damping", F_PhysicsParticleSetDamping, 1},
    {"physics_particle_set_gravity_scale", F_PhysicsParticleSetGravityScale, 1},
    {nullptr, nullptr, 0},
};
} // namespace

void InitPhysicsFunctions()
{
    // The loop stops at the row with the null name, so that row must stay last; without it the
    // loop would run past the array. A new row put in the middle shifts the ids of those after it,
    // so additions belong just before the terminator.
    for (const BuiltinFunctionRow* row = kPhysicsRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}

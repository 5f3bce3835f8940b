// The physics rows of liquid particles: single particles, groups built in a begin, shape, end
// sequence, regions, flags, data read into buffers, drawing and the system's settings. Each row
// needs the running room's world and names itself (or the prefix its table gives) when there is
// none.
#include <cstdio>
#include <vector>

#include "Files/Buffer/Buffer.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Physics_Rows.h"
#include "Files/Physics/LiquidParticles.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Support/DS_List.h"

namespace
{
// The world, or the prefix's "() The current room does not have a physics world representation".
CPhysicsWorld* PhysicsParticleWorld(const char* prefix)
{
    // PhysicsWorld is used instead of PhysicsWorldOrRaise because the message has to carry the
    // routine's name. QXError may return, so callers test for null before they touch the world.
    CPhysicsWorld* world = PhysicsWorld();
    if (!world) QXError("%s() %s", prefix, kNoPhysicsWorld);
    return world;
}

// The buffer of a handle; "Illegal Buffer Index" without one.
IBuffer* PhysicsParticleBuffer(int32_t handle)
{
    // The data rows call this only after their world check, so a missing world is reported before
    // a bad handle. They skip the read when it answers null.
    IBuffer* buffer = GetIBuffer(handle);
    if (!buffer) QXError("Illegal Buffer Index");
    return buffer;
}

// Rows whose answer is one number of the world.
template <typename Read> void PhysicsParticleAnswer(RValue& result, const char* prefix, Read read)
{
    // The -1 stands when there is no world, since read is then not called. The world is passed as
    // non-const so that one helper serves both the plain getters and F_PhysicsEndParticleGroup,
    // which changes the world.
    ReplaceReal(result, -1);
    if (CPhysicsWorld* world = PhysicsParticleWorld(prefix)) ReplaceReal(result, read(*world));
}

// The flag setters: the particle, category or group in argument 0, the flags in argument 1.
template <void (CPhysicsWorld::*set)(int32_t, uint32_t)>
void PhysicsParticleSetFlags(const char* prefix, int argc, RValue* args)
{
    // The setter is a template argument, so the particle, category and group rows share this body
    // and differ only in the member they name. A setter used here must match the signature
    // (int32_t, uint32_t) exactly.
    CPhysicsWorld* world = PhysicsParticleWorld(prefix);
    if (!world) return;
    const ArgumentView arg(argc, args);
    // Read into a local first, so argument 0 is converted before argument 1 and is the one
    // reported if both are of a wrong kind.
    const int32_t which = arg.Int32(0);
    (world->*set)(which, arg.Uint32(1));
}

// Group getters: the group id in argument 0.
template <float (CPhysicsWorld::*get)(int32_t) const>
void PhysicsParticleGroupAnswer(RValue& result, const char* prefix, int argc, RValue* args)
{
    // The lambda holds argc and args by reference, which is sound because PhysicsParticleAnswer
    // runs it before returning. The group id is read only if there is a world.
    PhysicsParticleAnswer(result, prefix,
                          [&](const CPhysicsWorld& world)
                          { return (world.*get)(ArgumentView(argc, args).Int32(0)); });
}
} // namespace

BUILTIN_ROUTINE(F_PhysicsCreateParticle)
{
    // Set before the world check so that a failed creation answers -1.
    ReplaceReal(result, -1);
    CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_create");
    if (!world) return;
    const ArgumentView arg(argc, args);
    // The eight arguments are read in order into locals, so the first of a wrong kind is the one
    // reported. Unlike the joint creators, this row applies no scale: position and speed go to the
    // world as the script gave them.
    const uint32_t flags = arg.Uint32(0);
    const float x = arg.Float(1), y = arg.Float(2), xSpeed = arg.Float(3), ySpeed = arg.Float(4);
    const int32_t colour = arg.Int32(5);
    const float alpha = arg.Float(6);
    const int32_t category = arg.Int32(7);
    // The colour is read as a signed integer and then cast, which keeps its low 32 bits: -1
    // becomes 0xFFFFFFFF.
    ReplaceReal(result,
                world->CreateParticle(flags, x, y, xSpeed, ySpeed, uint32_t(colour), alpha, category));
}

BUILTIN_ROUTINE(F_PhysicsDestroyParticle)
{
    // A deletion has no answer to give, so the result is left untouched. The same holds for the
    // region rows below.
    if (CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_delete"))
        world->DeleteParticle(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_PhysicsDestroyParticleRegionCircle)
{
    CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_delete_region_circle");
    if (!world) return;
    const ArgumentView arg(argc, args);
    // x and y are read ahead of the call, which leaves just one conversion inside it and so keeps
    // the reading order fixed.
    const float x = arg.Float(0), y = arg.Float(1);
    world->DeleteParticleCircleRegion(x, y, arg.Float(2));
}

BUILTIN_ROUTINE(F_PhysicsDestroyParticleRegionBox)
{
    CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_delete_region_box");
    if (!world) return;
    const ArgumentView arg(argc, args);
    // The third and fourth values are passed on as they are; this row neither halves nor scales
    // them.
    const float x = arg.Float(0), y = arg.Float(1), halfWidth = arg.Float(2);
    world->DeleteParticleBoxRegion(x, y, halfWidth, arg.Float(3));
}

BUILTIN_ROUTINE(F_PhysicsDestroyParticleRegionPoly)
{
    CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_delete_region_poly");
    if (!world) return;
    const CDS_List* list = F_DsListGetCDS(ArgumentView(argc, args).Int32(0));
    // A missing or empty list ends the row here, and nothing is deleted.
    if (!list || list->m_count < 1) return;
    // Pairs of values are points; a last odd value is left out, and a value that is not a number
    // counts as 0.
    std::vector<float> points;
    // Testing i + 1 keeps the second read inside the list. With five values, i takes 0 and 2 and
    // stops at 4, giving two points. A single value passes the check above but gives none.
    for (int32_t i = 0; i + 1 < list->m_count; i += 2)
    {
        points.push_back(float(QXGetRealNoErr(list->m_pValues, i)));
        points.push_back(float(QXGetRealNoErr(list->m_pValues, i + 1)));
    }
    // The vector counts floats while the world is given a count of points, hence the halving: six
    // floats are three points.
    world->DeleteParticlePolyRegion(points.data(), int32_t(points.size() / 2));
}

BUILTIN_ROUTINE(F_PhysicsSetParticleFlags)
{
    // The member pointer is fixed at compile time, so this row adds only the name used in the
    // error.
    PhysicsParticleSetFlags<&CPhysicsWorld::SetParticleFlags>("physics_particle_set_flags", argc, args);
}

BUILTIN_ROUTINE(F_PhysicsSetParticleCategoryFlags)
{
    PhysicsParticleSetFlags<&CPhysicsWorld::SetParticleCategoryFlags>("physics_particle_set_category_flags",
                                                                      argc, args);
}

BUILTIN_ROUTINE(F_PhysicsDrawParticles)
{
    CPhysicsWorld* world = PhysicsParticleWorld("physics_particles_draw");
    if (!world) return;
    const ArgumentView arg(argc, args);
    // The mask and category are handed to the world, which does the choosing of particles; this
    // row filters nothing.
    const uint32_t mask = arg.Uint32(0);
    const int32_t category = arg.Int32(1), sprite = arg.Int32(2), subImage = arg.Int32(3);
    world->DrawParticles(mask, category, sprite, subImage);
}

BUILTIN_ROUTINE(F_PhysicsDrawParticlesExt)
{
    CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_draw_ext");
    if (!world) return;
    const ArgumentView arg(argc, args);
    const uint32_t mask = arg.Uint32(0);
    const int32_t category = arg.Int32(1), sprite = arg.Int32(2), subImage = arg.Int32(3);
    // The two scales are factors and pass unchanged, while the angle is turned from degrees to
    // radians: 180 becomes about 3.14159.
    const float xScale = arg.Float(4), yScale = arg.Float(5), angle = arg.Float(6) * kPhysicsDegreesToRadians;
    const int32_t colour = arg.Int32(7);
    // Alpha is the last argument and the only one converted inside the call, so the others have
    // been read before it.
    world->DrawParticlesExt(mask, category, sprite, subImage, xScale, yScale, angle, uint32_t(colour),
                            arg.Float(8));
}

BUILTIN_ROUTINE(F_PhysicsParticleCount)
{
    // This lambda needs no arguments, so it captures nothing; the helper supplies the world and
    // the -1 for a missing one.
    PhysicsParticleAnswer(result, "physics_particle_count",
                          [](const CPhysicsWorld& world) { return world.Particles().Count(); });
}

BUILTIN_ROUTINE(F_PhysicsParticleData)
{
    // This is the only value the row writes, so the script gets -1 even after a successful read.
    // The data itself arrives in the buffer.
    ReplaceReal(result, -1);
    CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_data");
    if (!world) return;
    const ArgumentView arg(argc, args);
    IBuffer* buffer = PhysicsParticleBuffer(arg.Int32(0));
    // The flags in argument 1 are read only when the buffer exists, so a bad handle is reported
    // before a wrong kind of flags.
    if (buffer) world->GetParticleData(buffer, arg.Uint32(1));
}

BUILTIN_ROUTINE(F_PhysicsParticleDataParticle)
{
    ReplaceReal(result, -1);
    CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_get_data_particle");
    if (!world) return;
    const ArgumentView arg(argc, args);
    // The particle index comes before the buffer here, so the handle is argument 1 and the flags
    // argument 2, one place later than in F_PhysicsParticleData.
    const int32_t index = arg.Int32(0);
    IBuffer* buffer = PhysicsParticleBuffer(arg.Int32(1));
    if (buffer) world->GetParticleDataParticle(index, buffer, arg.Uint32(2));
}

BUILTIN_ROUTINE(F_PhysicsBeginParticleGroup)
{
    CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_group_begin");
    if (!world) return;
    const ArgumentView arg(argc, args);
    // All twelve values are read before the world is called, so a wrong kind in any of them raises
    // before a group is begun.
    const uint32_t particleFlags = arg.Uint32(0), groupFlags = arg.Uint32(1);
    const float x = arg.Float(2), y = arg.Float(3), angle = arg.Float(4), xSpeed = arg.Float(5),
                ySpeed = arg.Float(6), angularSpeed = arg.Float(7);
    const int32_t colour = arg.Int32(8);
    const float alpha = arg.Float(9), strength = arg.Float(10);
    const int32_t category = arg.Int32(11);
    // No id is answered here. The shape rows below take none either, so they act on whatever group
    // the world has under construction; the script gets its answer from F_PhysicsEndParticleGroup.
    world->BeginParticleGroup(particleFlags, groupFlags, x, y, angle, xSpeed, ySpeed, angularSpeed,
                              uint32_t(colour), alpha, strength, category);
}

BUILTIN_ROUTINE(F_PhysicsParticleGroupSetCircle)
{
    // The size is passed without scaling in this row, as are the box sizes and polygon points
    // below.
    if (CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_group_circle"))
        world->ParticleGroupCircle(ArgumentView(argc, args).Float(0));
}

BUILTIN_ROUTINE(F_PhysicsParticleGroupSetBox)
{
    CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_group_box");
    if (!world) return;
    const ArgumentView arg(argc, args);
    const float halfWidth = arg.Float(0);
    world->ParticleGroupBox(halfWidth, arg.Float(1));
}

BUILTIN_ROUTINE(F_PhysicsParticleGroupSetPoly)
{
    // Takes no script arguments: the outline's points come one per call through
    // F_PhysicsParticleGroupAddPoint.
    if (CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_group_polygon"))
        world->ParticleGroupPoly();
}

BUILTIN_ROUTINE(F_PhysicsParticleGroupAddPoint)
{
    CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_group_add_point");
    if (!world) return;
    const ArgumentView arg(argc, args);
    // x goes into a local so that it is converted before y.
    const float x = arg.Float(0);
    world->ParticleGroupAddPoint(x, arg.Float(1));
}

BUILTIN_ROUTINE(F_PhysicsEndParticleGroup)
{
    // The lambda takes a non-const world because ending the group changes it. Its answer becomes
    // the result, and -1 is given without a world.
    PhysicsParticleAnswer(result, "physics_particle_group_end",
                          [](CPhysicsWorld& world) { return world.EndParticleGroup(); });
}

BUILTIN_ROUTINE(F_PhysicsJoinParticleGroups)
{
    CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_group_join");
    if (!world) return;
    const ArgumentView arg(argc, args);
    // The order matters to the script as well as to error reporting: the first group is the one
    // passed as keep, the second is joined to it.
    const int32_t keep = arg.Int32(0);
    world->JoinParticleGroups(keep, arg.Int32(1));
}

BUILTIN_ROUTINE(F_PhysicsDeleteParticleGroup)
{
    if (CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_group_delete"))
        world->DeleteParticleGroup(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_PhysicsParticleGroupCount)
{
    // The group id is read inside the lambda, so without a world the argument is not looked at and
    // only the missing world is reported.
    PhysicsParticleAnswer(result, "physics_particle_group_count",
                          [&](const CPhysicsWorld& world)
                          { return world.GetParticleGroupCount(ArgumentView(argc, args).Int32(0)); });
}

BUILTIN_ROUTINE(F_PhysicsParticleDataGroup)
{
    // As in the other data rows, -1 is the answer on success too; the group's data goes to the
    // buffer.
    ReplaceReal(result, -1);
    CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_group_get_data");
    if (!world) return;
    const ArgumentView arg(argc, args);
    const int32_t group = arg.Int32(0);
    IBuffer* buffer = PhysicsParticleBuffer(arg.Int32(1));
    if (buffer) world->GetParticleDataGroup(group, buffer, arg.Uint32(2));
}

// The group getters: the group id in argument 0, the world's answer as a real.
#define QX_PARTICLE_GROUP_GETTER(Routine, Getter, Name)                                                      \
    BUILTIN_ROUTINE(Routine)                                                                                 \
    {                                                                                                        \
        PhysicsParticleGroupAnswer<&CPhysicsWorld::Getter>(result, Name, argc, args);                        \
    }
// A macro is used because each row needs its own routine name and its own member as a template
// argument. A getter listed here must be a const member that takes an int32_t and returns a float,
// or the template will not accept it.
QX_PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupMass, GetParticleGroupMass, "physics_particle_group_get_mass")
QX_PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupInertia, GetParticleGroupInertia,
                         "physics_particle_group_get_inertia")
QX_PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupCentreX, GetParticleGroupCentreX,
                         "physics_particle_group_get_centre_x")
QX_PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupCentreY, GetParticleGroupCentreY,
                         "physics_particle_group_get_centre_y")
QX_PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupVelX, GetParticleGroupVelocityX,
                         "physics_particle_group_get_vel_x")
QX_PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupVelY, GetParticleGroupVelocityY,
                         "physics_particle_group_get_vel_y")
QX_PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupAngVel, GetParticleGroupOmega,
                         "physics_particle_group_get_ang_vel")
QX_PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupX, GetParticleGroupX, "physics_particle_group_get_x")
QX_PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupY, GetParticleGroupY, "physics_particle_group_get_y")
QX_PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupAngle, GetParticleGroupAngle,
                         "physics_particle_group_get_angle")
#undef QX_PARTICLE_GROUP_GETTER

BUILTIN_ROUTINE(F_PhysicsSetParticleGroupFlags)
{
    PhysicsParticleSetFlags<&CPhysicsWorld::SetParticleGroupFlags>("physics_particle_set_group_flags", argc,
                                                                   args);
}

BUILTIN_ROUTINE(F_PhysicsGetParticleGroupFlags)
{
    PhysicsParticleAnswer(result, "physics_particle_get_group_flags",
                          [&](const CPhysicsWorld& world) {
                              // The cast makes the flags a signed number, so a value with the top
                              // bit set reads as negative: 0x80000000 becomes -2147483648.
                              return int32_t(world.GetParticleGroupFlags(ArgumentView(argc, args).Int32(0)));
                          });
}

// The system's settings.

BUILTIN_ROUTINE(F_PhysicsParticleMaxCount)
{
    // The settings are read straight from the particle system's fields, so a getter sees what the
    // matching setter last stored there.
    PhysicsParticleAnswer(result, "physics_particle_max_count",
                          [](const CPhysicsWorld& world) { return world.Particles().m_maxCount; });
}

BUILTIN_ROUTINE(F_PhysicsParticleRadius)
{
    // The radius is kept in metres, so it is divided by the scale to give pixels: 0.5 at a scale
    // of 0.1 reads as 5. This undoes the multiplication in F_PhysicsParticleSetRadius.
    PhysicsParticleAnswer(result, "physics_particle_radius",
                          [](const CPhysicsWorld& world)
                          { return world.Particles().m_radius / world.m_scale; });
}

BUILTIN_ROUTINE(F_PhysicsParticleDensity)
{
    // Density, damping and gravity scale have no pixel conversion in either direction, so getter
    // and setter use the bare field.
    PhysicsParticleAnswer(result, "physics_particle_density",
                          [](const CPhysicsWorld& world) { return world.Particles().m_density; });
}

BUILTIN_ROUTINE(F_PhysicsParticleDamping)
{
    PhysicsParticleAnswer(result, "physics_particle_damping",
                          [](const CPhysicsWorld& world) { return world.Particles().m_damping; });
}

BUILTIN_ROUTINE(F_PhysicsParticleGravityScale)
{
    PhysicsParticleAnswer(result, "physics_particle_gravity_scale",
                          [](const CPhysicsWorld& world) { return world.Particles().m_gravityScale; });
}

BUILTIN_ROUTINE(F_PhysicsParticleSetMaxCount)
{
    // Argument 0 is read only when a world exists. The value is stored as an integer, and this row
    // does nothing else with it.
    if (CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_set_max_count"))
        world->Particles().m_maxCount = ArgumentView(argc, args).Int32(0);
}

BUILTIN_ROUTINE(F_PhysicsParticleSetRadius)
{
    // Converted with the scale in force at this moment: 5 pixels at 0.1 are stored as 0.5 metres.
    // The field keeps metres, so if the scale changed later, the getter would report a different
    // number of pixels.
    if (CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_set_radius"))
        world->Particles().m_radius = ArgumentView(argc, args).Float(0) * world->m_scale;
}

BUILTIN_ROUTINE(F_PhysicsParticleSetDensity)
{
    if (CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_set_density"))
        world->Particles().m_density = ArgumentView(argc, args).Float(0);
}

BUILTIN_ROUTINE(F_PhysicsParticleSetDamping)
{
    if (CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_set_damping"))
        world->Particles().m_damping = ArgumentView(argc, args).Float(0);
}

BUILTIN_ROUTINE(F_PhysicsParticleSetGravityScale)
{
    // Only the particle system's own factor is written; the world's gravity is not touched here.
    if (CPhysicsWorld* world = PhysicsParticleWorld("physics_particle_set_gravity_scale"))
        world->Particles().m_gravityScale = ArgumentView(argc, args).Float(0);
}

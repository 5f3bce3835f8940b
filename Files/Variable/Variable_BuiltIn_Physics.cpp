// Built-in variables of an instance's physics body (the rows whose names begin with "phy_"): its
// position, rotation, velocities, damping, mass, flags and the contact points of the collision
// being handled. Scripts see pixels, steps and degrees; the body works in metres, seconds and
// radians. The scale is the running room's world's (metres per pixel), and the game speed the
// game timer's rate in the newer layout, else the room's speed. Values are computed in floats.
// A getter without the state it needs reads undefined; the four contact rows need only the world.
#include <cmath>
#include <iterator>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Error.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/Timing.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_BuiltIn_Values.h"

namespace
{
constexpr float kDegreesPerRadian = 57.295776f;

CPhysicsWorld* RoomWorld()
{
    return Run_Room ? Run_Room->m_pPhysicsWorld : nullptr;
}

CPhysicsObject* BodyOf(CInstance* self)
{
    return self ? self->m_pPhysicsObject : nullptr;
}

float GameSpeed()
{
    return g_isTarn ? float(g_GameTimer.GetFPS()) : float(Run_Room->m_speed);
}

// ---------------------------------------------------------------------------------------------
// Getters

// What a getter reads from the body alone.
template <float (*read)(const CPhysicsObject&)> bool GV_Body(CInstance* self, int32_t, RValue* result)
{
    const CPhysicsObject* body = BodyOf(self);
    if (body)
        SetReal(result, read(*body));
    else
        SetUndefined(result);
    return true;
}

// What a getter reads from the body and the room's world (the scale, the game speed).
template <float (*read)(const CPhysicsObject&, const CPhysicsWorld&)>
bool GV_BodyInWorld(CInstance* self, int32_t, RValue* result)
{
    const CPhysicsWorld* world = RoomWorld();
    const CPhysicsObject* body = BodyOf(self);
    if (world && body)
        SetReal(result, read(*body, *world));
    else
        SetUndefined(result);
    return true;
}

// A body state as a number (a flag 1 or 0).
template <auto state> float Read(const CPhysicsObject& body)
{
    return float((body.*state)());
}
template <auto state> float InDegrees(const CPhysicsObject& body)
{
    return (body.*state)() * kDegreesPerRadian;
}
template <int32_t type> float IsType(const CPhysicsObject& body)
{
    return body.BodyType() == type ? 1 : 0;
}
float Sleeping(const CPhysicsObject& body)
{
    return body.IsAwake() ? 0 : 1;
}

// A pair the body reports (metres or metres per second), one of its two in pixels.
using BodyPair = void (CPhysicsObject::*)(float& x, float& y) const;
template <BodyPair pair, bool wantY> float InPixels(const CPhysicsObject& body, const CPhysicsWorld& world)
{
    float x = 0, y = 0;
    (body.*pair)(x, y);
    return (wantY ? y : x) / world.m_scale;
}
// The velocity in pixels per step.
template <bool wantY> float SpeedPerStep(const CPhysicsObject& body, const CPhysicsWorld& world)
{
    return InPixels<&CPhysicsObject::GetLinearVelocity, wantY>(body, world) / GameSpeed();
}
float Speed(const CPhysicsObject& body, const CPhysicsWorld& world)
{
    float vx = 0, vy = 0;
    body.GetLinearVelocity(vx, vy);
    if (vx == 0 && vy == 0) return 0;
    const float perStep = world.m_scale * GameSpeed();
    return std::sqrt((vx / perStep) * (vx / perStep) + (vy / perStep) * (vy / perStep));
}
template <bool wantY> float PreviousPosition(const CPhysicsObject& body, const CPhysicsWorld& world)
{
    return (wantY ? body.m_prevY : body.m_prevX) / world.m_scale;
}

bool GV_CollisionPoints(CInstance* self, int32_t, RValue* result)
{
    if (const CPhysicsWorld* world = RoomWorld())
        SetReal(result, world->GetCurrentContactPointCount(self));
    else
        SetUndefined(result);
    return true;
}

// Point `index` of the running collision (its position in pixels, or its manifold's normal);
// the result is left as it came when there is no such point.
using ContactQuery = bool (CPhysicsWorld::*)(const CInstance*, int32_t, float&, float&) const;
template <ContactQuery query, bool wantY> bool GV_Contact(CInstance* self, int32_t index, RValue* result)
{
    const CPhysicsWorld* world = RoomWorld();
    if (!world)
    {
        SetUndefined(result);
        return true;
    }
    float x = 0, y = 0;
    if ((world->*query)(self, index, x, y)) SetReal(result, wantY ? y : x);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Setters

// The setters' checks: with `needsWorld`, no running room does nothing and a room without a world
// raises; then an instance without a body raises. The body, or null when nothing is to be done.
CPhysicsObject* BodyToSet(CInstance* self, bool needsWorld)
{
    if (needsWorld)
    {
        if (!Run_Room) return nullptr;
        if (!Run_Room->m_pPhysicsWorld)
        {
            QXError("Can not set any physics properties as physics has not been in this room.");
            return nullptr;
        }
    }
    CPhysicsObject* body = BodyOf(self);
    if (!body)
    {
        const CObjectVT* type = self ? self->m_pObject : nullptr;
        QXError(
            "Can not set the physics property for object \"%s\", as physics have not been enabled for this "
            "object.",
            type && type->m_pName ? type->m_pName : "");
    }
    return body;
}

template <void (CPhysicsObject::*write)(float)> bool SV_Body(CInstance* self, int32_t, RValue* value)
{
    if (CPhysicsObject* body = BodyToSet(self, false)) (body->*write)(BuiltIn_Float(value));
    return true;
}

// The flag rows: set when the number is above 0.5.
template <void (CPhysicsObject::*write)(bool)> bool SV_BodyFlag(CInstance* self, int32_t, RValue* value)
{
    if (CPhysicsObject* body = BodyToSet(self, false)) (body->*write)(BuiltIn_Number(value) > 0.5);
    return true;
}

// Position, velocity and speed rows: one of the two coordinates, n × scale (× the game speed for
// speeds per step), keeping the other.
enum class PairRow
{
    Position,
    Velocity,
    SpeedPerStep,
};
template <PairRow row, bool wantY> bool SV_BodyPair(CInstance* self, int32_t, RValue* value)
{
    CPhysicsObject* body = BodyToSet(self, true);
    if (!body) return true;
    float n = BuiltIn_Float(value) * Run_Room->m_pPhysicsWorld->m_scale;
    if (row == PairRow::SpeedPerStep) n *= GameSpeed();
    float x = 0, y = 0;
    if (row == PairRow::Position)
        body->GetPosition(x, y);
    else
        body->GetLinearVelocity(x, y);
    (wantY ? y : x) = n;
    if (row == PairRow::Position)
        body->SetPosition(x, y);
    else
        body->SetLinearVelocity(x, y);
    return true;
}

constexpr BuiltinVariableRow kRows[] = {
    {"phy_rotation", GV_Body<InDegrees<&CPhysicsObject::GetAngle>>, SV_Body<&CPhysicsObject::SetRotation>},
    {"phy_position_x", GV_BodyInWorld<InPixels<&CPhysicsObject::GetPosition, false>>,
     SV_BodyPair<PairRow::Position, false>},
    {"phy_position_y", GV_BodyInWorld<InPixels<&CPhysicsObject::GetPosition, true>>,
     SV_BodyPair<PairRow::Position, true>},
    {"phy_angular_velocity", GV_Body<InDegrees<&CPhysicsObject::GetAngularVelocity>>,
     SV_Body<&CPhysicsObject::SetAngularVelocity>},
    {"phy_linear_velocity_x", GV_BodyInWorld<InPixels<&CPhysicsObject::GetLinearVelocity, false>>,
     SV_BodyPair<PairRow::Velocity, false>},
    {"phy_linear_velocity_y", GV_BodyInWorld<InPixels<&CPhysicsObject::GetLinearVelocity, true>>,
     SV_BodyPair<PairRow::Velocity, true>},
    {"phy_speed_x", GV_BodyInWorld<SpeedPerStep<false>>, SV_BodyPair<PairRow::SpeedPerStep, false>},
    {"phy_speed_y", GV_BodyInWorld<SpeedPerStep<true>>, SV_BodyPair<PairRow::SpeedPerStep, true>},
    {"phy_angular_damping", GV_Body<Read<&CPhysicsObject::GetAngularDamping>>,
     SV_Body<&CPhysicsObject::SetAngularDamping>},
    {"phy_linear_damping", GV_Body<Read<&CPhysicsObject::GetLinearDamping>>,
     SV_Body<&CPhysicsObject::SetLinearDamping>},
    {"phy_bullet", GV_Body<Read<&CPhysicsObject::IsBullet>>, SV_BodyFlag<&CPhysicsObject::SetBullet>},
    {"phy_fixed_rotation", GV_Body<Read<&CPhysicsObject::IsFixedRotation>>,
     SV_BodyFlag<&CPhysicsObject::SetFixedRotation>},
    {"phy_active", GV_Body<Read<&CPhysicsObject::IsActive>>, SV_BodyFlag<&CPhysicsObject::SetActive>},
    {"phy_mass", GV_Body<Read<&CPhysicsObject::GetMass>>, nullptr},
    {"phy_inertia", GV_Body<Read<&CPhysicsObject::GetInertia>>, nullptr},
    {"phy_com_x", GV_BodyInWorld<InPixels<&CPhysicsObject::GetWorldCenter, false>>, nullptr},
    {"phy_com_y", GV_BodyInWorld<InPixels<&CPhysicsObject::GetWorldCenter, true>>, nullptr},
    {"phy_speed", GV_BodyInWorld<Speed>, nullptr},
    {"phy_dynamic", GV_Body<IsType<2>>, nullptr},
    {"phy_kinematic", GV_Body<IsType<1>>, nullptr},
    {"phy_sleeping", GV_Body<Sleeping>, nullptr},
    {"phy_position_xprevious", GV_BodyInWorld<PreviousPosition<false>>, nullptr},
    {"phy_position_yprevious", GV_BodyInWorld<PreviousPosition<true>>, nullptr},
    {"phy_collision_points", GV_CollisionPoints, nullptr},
    {"phy_collision_x", GV_Contact<&CPhysicsWorld::GetCurrentContactPosition, false>, nullptr},
    {"phy_collision_y", GV_Contact<&CPhysicsWorld::GetCurrentContactPosition, true>, nullptr},
    {"phy_col_normal_x", GV_Contact<&CPhysicsWorld::GetCurrentContactNormal, false>, nullptr},
    {"phy_col_normal_y", GV_Contact<&CPhysicsWorld::GetCurrentContactNormal, true>, nullptr},
};
} // namespace

constinit const BuiltinVariableFamily g_PhysicsVariables = {kRows, int32_t(std::size(kRows))};

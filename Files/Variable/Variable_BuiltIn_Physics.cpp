// Built-in variables of an instance's physics body (the rows whose names begin with "phy_"). The
// physics world is not built yet: the rows hold their ids and read-only marks, every getter reads
// undefined and every setter does nothing, until the physics module gives them their accessors.
#include <iterator>

#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_BuiltIn_Values.h"

namespace
{
bool GV_PhysicsUndefined(CInstance*, int32_t, RValue* result)
{
    SetUndefined(result);
    return true;
}

bool SV_PhysicsIgnored(CInstance*, int32_t, RValue*)
{
    return true;
}

constexpr BuiltinVariableRow kRows[] = {
    {"phy_rotation", GV_PhysicsUndefined, SV_PhysicsIgnored},
    {"phy_position_x", GV_PhysicsUndefined, SV_PhysicsIgnored},
    {"phy_position_y", GV_PhysicsUndefined, SV_PhysicsIgnored},
    {"phy_angular_velocity", GV_PhysicsUndefined, SV_PhysicsIgnored},
    {"phy_linear_velocity_x", GV_PhysicsUndefined, SV_PhysicsIgnored},
    {"phy_linear_velocity_y", GV_PhysicsUndefined, SV_PhysicsIgnored},
    {"phy_speed_x", GV_PhysicsUndefined, SV_PhysicsIgnored},
    {"phy_speed_y", GV_PhysicsUndefined, SV_PhysicsIgnored},
    {"phy_angular_damping", GV_PhysicsUndefined, SV_PhysicsIgnored},
    {"phy_linear_damping", GV_PhysicsUndefined, SV_PhysicsIgnored},
    {"phy_bullet", GV_PhysicsUndefined, SV_PhysicsIgnored},
    {"phy_fixed_rotation", GV_PhysicsUndefined, SV_PhysicsIgnored},
    {"phy_active", GV_PhysicsUndefined, SV_PhysicsIgnored},
    {"phy_mass", GV_PhysicsUndefined, nullptr},
    {"phy_inertia", GV_PhysicsUndefined, nullptr},
    {"phy_com_x", GV_PhysicsUndefined, nullptr},
    {"phy_com_y", GV_PhysicsUndefined, nullptr},
    {"phy_speed", GV_PhysicsUndefined, nullptr},
    {"phy_dynamic", GV_PhysicsUndefined, nullptr},
    {"phy_kinematic", GV_PhysicsUndefined, nullptr},
    {"phy_sleeping", GV_PhysicsUndefined, nullptr},
    {"phy_position_xprevious", GV_PhysicsUndefined, nullptr},
    {"phy_position_yprevious", GV_PhysicsUndefined, nullptr},
    {"phy_collision_points", GV_PhysicsUndefined, nullptr},
    {"phy_collision_x", GV_PhysicsUndefined, nullptr},
    {"phy_collision_y", GV_PhysicsUndefined, nullptr},
    {"phy_col_normal_x", GV_PhysicsUndefined, nullptr},
    {"phy_col_normal_y", GV_PhysicsUndefined, nullptr},
};
} // namespace

constinit const BuiltinVariableFamily g_PhysicsVariables = {kRows, int32_t(std::size(kRows))};

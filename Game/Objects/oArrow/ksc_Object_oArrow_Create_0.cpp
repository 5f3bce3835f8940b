// The create event of oArrow: the shooter's facing at the shot (ceil of the player's frame / 20:
// 1 right, 2 up, 3 left, 4 down) sets the flight direction and the still frame; any other facing
// leaves it flying right on frame 0. 22 pixels a step, a sinking rate of 0.3 to start. With no
// player the facing stays unset and the arrow flies right.
#include "Game/Support/Wildlife.h"

namespace
{
struct Facing
{
    double facing, direction, frame;
};
constexpr Facing kFacings[] = {
    {1, 0, 0},
    {2, 90, 1},
    {3, 180, 2},
    {4, 270, 3},
};
} // namespace

void ksc_Object_oArrow_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oArrow_Create_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_depth, Number(-Real(Y(self))));
    SetBuiltinVar(self, g_VAR_image_speed, Number(0));
    frame.line(2);
    if (PlayerExists(self, other))
        SetVar(self, g_VAR_playerDirection,
               Number(Ceil(self, other, Real(ObjectVar(oPlayer, g_VAR_image_index)) / 20)));
    frame.line(3);
    for (const auto& facing : kFacings)
        if (Var(self, g_VAR_playerDirection) == facing.facing)
        {
            SetBuiltinVar(self, g_VAR_direction, Number(facing.direction));
            SetBuiltinVar(self, g_VAR_image_index, Number(facing.frame));
        }
    frame.line(4);
    SetBuiltinVar(self, g_VAR_speed, Number(22));
    SetVar(self, g_VAR_fallen, Number(0.3));
}

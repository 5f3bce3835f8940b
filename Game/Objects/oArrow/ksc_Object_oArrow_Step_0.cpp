// The step event of oArrow, paused or not. An arrow that has left the room is removed, leaving
// nothing (an arrow shot up or down would otherwise fly on for the rest of the game). An arrow on
// the house is destroyed and the rest of the step still runs on it. The sinking rate grows by half
// each step; a sideways arrow sinks by rate / 12 and lands once at or below the shooter's y, read
// each step: half the landings leave an arrow item. The runner's motion then moves it 22 pixels.
#include "Game/Support/Wildlife.h"

namespace
{
bool OutsideRoom(CInstance* self)
{
    const QXRValue x = X(self), y = Y(self);
    return Compare(x, Number(0)) < 0 || Compare(x, BuiltinVar(self, g_VAR_room_width)) >= 0 ||
           Compare(y, Number(0)) < 0 || Compare(y, BuiltinVar(self, g_VAR_room_height)) >= 0;
}
} // namespace

void ksc_Object_oArrow_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oArrow_Step_0", self);
    frame.line(1);
    if (OutsideRoom(self))
    {
        QXKSC_instance_destroy(self, other, 0, nullptr);
        return;
    }
    frame.line(2);
    SetBuiltinVar(self, g_VAR_depth, Number(-Real(Y(self))));
    frame.line(3);
    if (MeetsHere(self, other, oHouse)) QXKSC_instance_destroy(self, other, 0, nullptr);
    frame.line(4);
    SetVar(self, g_VAR_fallen, Var(self, g_VAR_fallen) * 1.5);
    frame.line(5);
    const QXRValue facing = Var(self, g_VAR_playerDirection);
    if (!(facing == 1 || facing == 3) || !PlayerExists(self, other)) return;
    SetBuiltinVar(self, g_VAR_y, Y(self) + Var(self, g_VAR_fallen) / 12.0);
    frame.line(6);
    if (Compare(Y(self), ObjectVar(oPlayer, g_VAR_y)) < 0) return;
    SetVar(self, g_VAR_arrowDrop, ChooseAmong(self, other, {1, 2}));
    if (Var(self, g_VAR_arrowDrop) == 2)
        CreateOnLayer(self, other, Real(X(self)), Real(Y(self)), "InstancesDeactivate", oArrowItem);
    QXKSC_instance_destroy(self, other, 0, nullptr);
}

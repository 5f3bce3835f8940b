// The step event of oDeer, only while the game is neither paused nor loading: the wandering
// speed follows its health; it rests 20 steps now and then, wanders half a pixel a step (turned
// from tiles, the house and water), and flees 2 pixels a step from a player inside the alarm
// radius until room_speed × 2.5 steps after the player was last inside. Each block sees the state
// the blocks before it left, so one step can pass through several states.
#include "Game/Support/Wildlife.h"

void ksc_Object_oDeer_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oDeer_Step_0", self);
    frame.line(1);
    if (!AnimalsAct()) return;
    SetVar(self, g_VAR_hurtFactor, Var(self, g_VAR_healthPercent) / 100.0);
    SetBuiltinVar(self, g_VAR_depth, Number(-Real(Y(self))));
    frame.line(2);
    IdleStep(self, other, kDeer);
    frame.line(3);
    WanderStep(self, other, kDeer);
    frame.line(4);
    SetAlarmRadius(self, other);
    frame.line(5);
    if (WithinAlarm(self, other, oPlayer)) StartFleeing(self);
    frame.line(6);
    FleeTimer(self);
    frame.line(7);
    if (StateIs(self, "Flee") && PlayerExists(self, other)) FleeStep(self, other, kDeer);
}

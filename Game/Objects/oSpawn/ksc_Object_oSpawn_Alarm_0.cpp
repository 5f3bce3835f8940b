// Alarm 0 of oSpawn, a new game's world: every count set, a pause made during the loading steps
// cancelled, the thirteen passes of random placement in order, and the world declared ready.
#include "Game/Support/Generation.h"

void ksc_Object_oSpawn_Alarm_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oSpawn_Alarm_0", self);
    frame.line(1);
    for (const WorldPass& pass : kWorldPasses)
        StartWorldPass(self, pass);
    frame.line(2);
    SetGlobal(g_VAR_gamePaused, QXRValue(0.0));
    frame.line(3);
    for (const WorldPass& pass : kWorldPasses)
        RunWorldPass(self, other, pass);
    frame.line(4);
    SetGlobal(g_VAR_loadingProcess, QXRValue(0.0));
}

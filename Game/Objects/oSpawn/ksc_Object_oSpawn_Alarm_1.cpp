// Alarm 1 of oSpawn, the tutorial's world: only the water bodies, then the world is ready.
#include "Game/Support/Generation.h"

void ksc_Object_oSpawn_Alarm_1(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oSpawn_Alarm_1", self);
    const WorldPass& water = kWorldPasses[0];
    frame.line(1);
    StartWorldPass(self, water);
    frame.line(2);
    SetGlobal(g_VAR_gamePaused, QXRValue(0.0));
    frame.line(3);
    RunWorldPass(self, other, water);
    frame.line(4);
    SetGlobal(g_VAR_loadingProcess, QXRValue(0.0));
}

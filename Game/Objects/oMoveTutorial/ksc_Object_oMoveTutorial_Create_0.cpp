// The create event of oMoveTutorial, the tutorial's ground: the ground is laid out by alarm 0 in
// the next step. The spawner makes this instance before the clock, and a plant's create event
// reads the clock's day.
#include "Game/Support/GameCode.h"

void ksc_Object_oMoveTutorial_Create_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oMoveTutorial_Create_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_alarm, 0, QXRValue(1.0));
}

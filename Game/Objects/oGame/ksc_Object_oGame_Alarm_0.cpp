// Alarm 0 of oGame: the periodic culling, every third step once the world is ready (the step
// event re-arms it). Scenery and structures stay active only near the view.
#include "Game/Support/Culling.h"

void ksc_Object_oGame_Alarm_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oGame_Alarm_0", self);
    frame.line(1);
    CullAroundView(self, other, kCullAlarmOrder);
}

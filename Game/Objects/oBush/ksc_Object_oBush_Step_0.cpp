// The step event of oBush: a bush that something was built or moved onto moves to the inner
// square; every 7 days of the clock its fibre comes back, one period per step.
#include "Game/Support/Scenery.h"

void ksc_Object_oBush_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBush_Step_0", self);
    frame.line(1);
    BushSpotTest(self, other, oBush);
    frame.line(2);
    if (!NewPeriod(self)) return;
    frame.line(3);
    SetVar(self, g_VAR_fibreHave, Draw(self, other, 1, 5));
}

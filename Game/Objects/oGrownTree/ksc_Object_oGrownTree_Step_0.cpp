// The step event of oGrownTree: every 7 days of the clock the twigs, leaves and sap a hand can
// shake out come back, whatever was left, one period per step (a tree that slept through two
// periods refills in two steps).
#include "Game/Support/Scenery.h"

void ksc_Object_oGrownTree_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oGrownTree_Step_0", self);
    frame.line(1);
    if (!NewPeriod(self)) return;
    frame.line(2);
    SetVar(self, g_VAR_twigHave, Draw(self, other, 1, 6));
    SetVar(self, g_VAR_leafHave, Draw(self, other, 1, 6));
    SetVar(self, g_VAR_sapHave, Draw(self, other, 1, 4));
}

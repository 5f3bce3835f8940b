// The create event of oBerryBushGrow, the berry sapling: drawn by its y, no colour until its
// planter gives one, stamped with the day, and a bush shadow at its spot.
#include "Game/Support/Scenery.h"

void ksc_Object_oBerryBushGrow_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBerryBushGrow_Create_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-Real(Y(self))));
    frame.line(2);
    SetVar(self, g_VAR_evolveBsh, QXRValue(0.0));
    SetVar(self, g_VAR_dayCreated, Today());
    SetVar(self, g_VAR_daysOld, QXRValue(0.0));
    frame.line(3);
    CreateOnLayer(self, other, Real(X(self)), Real(Y(self)), "InstancesActivate", oShadowBush);
}

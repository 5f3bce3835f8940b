// The create event of oHouse: in a new world the trunk beside it (a loaded game's trunk comes from
// the save), always its shadow, and the draw order of its y.
#include "Game/Support/Scenery.h"

void ksc_Object_oHouse_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oHouse_Create_0", self);
    frame.line(1);
    if (Global(g_VAR_gameLoad) == 0)
        CreateOnLayer(self, other, Real(X(self)) + 64, Real(Y(self)) + 8, "InstancesDeactivate", oTrunk);
    frame.line(2);
    CreateOnLayer(self, other, Real(X(self)), Real(Y(self)), "InstancesActivate", oHouseShadow);
    frame.line(3);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-Real(Y(self))));
}

// The create event of oHouseFloor: the floor lies under everything that stands on it.
#include "Game/Support/Scenery.h"

void ksc_Object_oHouseFloor_Create_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oHouseFloor_Create_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(5.0));
}

// The step event of oHouse: the draw order follows its y (the loader may move the house).
#include "Game/Support/Scenery.h"

void ksc_Object_oHouse_Step_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oHouse_Step_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-Real(Y(self))));
}

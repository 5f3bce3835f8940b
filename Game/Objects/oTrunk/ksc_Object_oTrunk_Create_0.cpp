// The create event of oTrunk: drawn by its y.
#include "Game/Support/Scenery.h"

void ksc_Object_oTrunk_Create_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oTrunk_Create_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-Real(Y(self))));
}

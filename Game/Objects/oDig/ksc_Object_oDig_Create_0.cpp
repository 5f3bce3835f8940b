// The create event of oDig: the hole lies 100 further back than the objects standing at its height.
#include "Game/Support/Player.h"

void ksc_Object_oDig_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oDig_Create_0", self);
    (void)other;
    frame.line(1);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(0.0) - (Y(self) - 100));
}

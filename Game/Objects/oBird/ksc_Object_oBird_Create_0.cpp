// The create event of oBird: an idle bird at half health that has not looked around yet; one made
// inside camera 0's view (edges included) removes itself at once, without loot and without a
// replacement.
#include "Game/Support/Wildlife.h"

void ksc_Object_oBird_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBird_Create_0", self);
    frame.line(1);
    SetVar(self, g_VAR_healthPercent, Number(50));
    SetState(self, "Idle");
    SetVar(self, g_VAR_idleTime, Number(0));
    SetVar(self, g_VAR_deathReason, WholeNumber(0));
    frame.line(2);
    if (SelfInView(self, other)) QXKSC_instance_destroy(self, other, 0, nullptr);
}

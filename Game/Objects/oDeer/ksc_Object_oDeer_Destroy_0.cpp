// The destroy event of oDeer: a deer an arrow killed leaves 4 to 6 hides and 2 to 4 pieces of
// meat on its spot (3 and 1 only on an exact draw of the lower bound); a replaced deer nothing.
#include "Game/Support/Wildlife.h"

void ksc_Object_oDeer_Destroy_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oDeer_Destroy_0", self);
    frame.line(1);
    DropLoot(self, other, {{oHide, 3, 6}, {oMeat, 1, 4}});
}

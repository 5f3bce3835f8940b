// The destroy event of oBird: a bird an arrow killed leaves 5 to 8 feathers and 2 pieces of meat
// on its spot (4 and 1 only on an exact draw of the lower bound); any other removal leaves nothing.
#include "Game/Support/Wildlife.h"

void ksc_Object_oBird_Destroy_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBird_Destroy_0", self);
    frame.line(1);
    DropLoot(self, other, {{oFeather, 4, 8}, {oMeat, 1, 2}});
}

// The step event of oInventory: empty.
#include "Game/Support/GameCode.h"

void ksc_Object_oInventory_Step_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oInventory_Step_0", self);
    frame.line(2);
}

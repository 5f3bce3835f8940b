// The begin-step event of oInventory: nothing any other part of the game reads.
#include "Game/Support/GameCode.h"

void ksc_Object_oInventory_Step_1(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oInventory_Step_1", self);
    frame.line(2);
}

// The draw-GUI event of oTrunkInventory: draws nothing (its slots draw the panel's contents).
#include "Game/Support/GameCode.h"

void ksc_Object_oTrunkInventory_Draw_64(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oTrunkInventory_Draw_64", self);
    frame.line(2);
}

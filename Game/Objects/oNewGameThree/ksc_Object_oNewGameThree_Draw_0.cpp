// The draw event of oNewGameThree: the button and, over a saved slot, its summary.
#include "Game/Support/SaveSlots.h"

void ksc_Object_oNewGameThree_Draw_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oNewGameThree_Draw_0", self);
    frame.line(1);
    SlotButtonDraw(self, other, kSlotThree);
}

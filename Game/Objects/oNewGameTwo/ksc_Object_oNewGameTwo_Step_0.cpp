// The step event of oNewGameTwo: frame, click, delete button and depth of the slot button.
#include "Game/Support/SaveSlots.h"

void ksc_Object_oNewGameTwo_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oNewGameTwo_Step_0", self);
    frame.line(1);
    SlotButtonStep(self, other, kSlotTwo);
}

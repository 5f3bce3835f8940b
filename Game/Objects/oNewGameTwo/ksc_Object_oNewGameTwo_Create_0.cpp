// The create event of oNewGameTwo: the slot's summary read once, then the template's fixed create.
#include "Game/Support/SaveSlots.h"

void ksc_Object_oNewGameTwo_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oNewGameTwo_Create_0", self);
    frame.line(1);
    SlotButtonCreate(self, other, kSlotTwo);
}

// The global left press of oFileDeleteThree: on the button, the slot's four files that exist are deleted.
#include "Game/Support/SaveSlots.h"

void ksc_Object_oFileDeleteThree_Mouse_53(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oFileDeleteThree_Mouse_53", self);
    frame.line(1);
    DeleteButtonPress(self, other, kSlotThree);
}

// The create event of oInventorySlots: the slot kinds' common set-up (Game/Support/Inventory.h).
#include "Game/Support/Inventory.h"

void ksc_Object_oInventorySlots_Create_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oInventorySlots_Create_0", self);
    frame.line(2);
    SlotCreate(self);
}

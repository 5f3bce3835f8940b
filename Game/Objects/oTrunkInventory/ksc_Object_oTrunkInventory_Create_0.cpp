// The create event of oTrunkInventory: the panel's set-up, its grid `trunkInventory` (16 x 2) and a new
// cursor grid.
#include "Game/Support/Inventory.h"

void ksc_Object_oTrunkInventory_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oTrunkInventory_Create_0", self);
    frame.line(2);
    PanelCreate(self, other, g_VAR_trunkInventory, 16);
}

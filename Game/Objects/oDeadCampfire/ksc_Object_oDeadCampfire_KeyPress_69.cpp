// E on a dead campfire, with the player standing on it and neither the pause menu nor the notebook
// open: five twigs from the selected column relight it as a fresh campfire. Without the overlap
// test one press would relight every active dead campfire around the view.
#include "Game/Support/Items.h"
#include "Game/Support/Player.h"

void ksc_Object_oDeadCampfire_KeyPress_69(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oDeadCampfire_KeyPress_69", self);
    frame.line(1);
    if (!InPlay() || !MeetsHere(self, other, oPlayer)) return;
    if (!Holds(Item_Twig) || !SelectedColumnHolds(self, other, Item_Twig) ||
        Compare(SelectedColumnCell(self, other, 1), QXRValue(5.0)) < 0)
        return;
    frame.line(2);
    TakeFromSelectedColumn(self, other, 5);
    CreateOnLayer(self, other, Real(X(self)), Real(Y(self)), "InstancesActivate", oCampfire);
    frame.line(3);
    QXKSC_instance_destroy(self, other, 0, nullptr);
}

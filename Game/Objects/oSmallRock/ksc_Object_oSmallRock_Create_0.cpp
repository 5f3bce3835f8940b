// The create event of oSmallRock: no rock lies on the player's house. A rock made over the house
// or its floor makes a new rock at a random point of the map (which runs this event again there,
// so a rock that lands on the house again moves again) and destroys itself; the rest of the
// placement check then runs on the destroyed rock and changes nothing but its depth. A rock away
// from the house draws nothing.
#include "Game/Support/WorldItems.h"

void ksc_Object_oSmallRock_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oSmallRock_Create_0", self);
    frame.line(1);
    ReadCollisionMap(self, other);
    frame.line(2);
    if (MeetsAtOwnPlace(self, other, oHouse) || MeetsAtOwnPlace(self, other, oHouseFloor))
    {
        frame.line(3);
        QXRValue low(64.0), high(15936.0), rx, ry;
        Builtin(self, other, rx, g_FUNC_random_range, {&low, &high});
        Builtin(self, other, ry, g_FUNC_random_range, {&low, &high});
        frame.line(4);
        CreateOnLayer(self, other, Real(rx), Real(ry), "InstancesDeactivate", oSmallRock);
        frame.line(5);
        QXKSC_instance_destroy(self, other, 0, nullptr);
    }
    frame.line(6);
    RemoveIfBlockedAndSetDepth(self, other);
}

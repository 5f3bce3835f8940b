// The create event of oDeer: a deer made on the house floor or on water is replaced by one at a
// random spot of the land square (whose own create event checks again) and removes itself without
// loot; the deer makes no test against the view. Then it starts wandering right at full health.
#include "Game/Support/Wildlife.h"

void ksc_Object_oDeer_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oDeer_Create_0", self);
    frame.line(1);
    SetVar(self, g_VAR_deathReason, WholeNumber(0));
    frame.line(2);
    if (MeetsHere(self, other, oHouseFloor) || MeetsHere(self, other, oBodyWater))
        ReplaceElsewhere(self, other, oDeer, kAnimalSquare);
    frame.line(3);
    SetState(self, "Wandering");
    SetVar(self, g_VAR_dir, Number(1));
    SetVar(self, g_VAR_dirtime, Number(0));
    SetVar(self, g_VAR_fleetime, Number(0));
    SetVar(self, g_VAR_idleTime, Number(0));
    frame.line(4);
    ReadCollisionMap(self, other);
    frame.line(5);
    SetBuiltinVar(self, g_VAR_depth, Number(-Real(Y(self))));
    SetVar(self, g_VAR_healthPercent, Number(100));
    SetVar(self, g_VAR_hurtFactor, Number(0));
    SetVar(self, g_VAR_alertDistance, Number(90));
}

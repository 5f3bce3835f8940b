// The create event of oWolf: a wolf made on the house floor or on water is replaced by one at a
// random spot of the land square, and, independently, one made inside camera 0's view (edges
// included) by another: a wolf on the floor in view becomes two. Neither removal drops loot. The
// variables are set even on a wolf that removed itself, where they no longer matter.
#include "Game/Support/Wildlife.h"

void ksc_Object_oWolf_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oWolf_Create_0", self);
    frame.line(1);
    SetVar(self, g_VAR_nightWolf, Number(0));
    SetVar(self, g_VAR_deathReason, WholeNumber(0));
    frame.line(2);
    if (MeetsHere(self, other, oHouseFloor) || MeetsHere(self, other, oBodyWater))
        ReplaceElsewhere(self, other, oWolf, kAnimalSquare);
    frame.line(3);
    if (SelfInView(self, other)) ReplaceElsewhere(self, other, oWolf, kAnimalSquare);
    frame.line(4);
    SetState(self, "Wandering");
    SetVar(self, g_VAR_dir, Number(1));
    SetVar(self, g_VAR_dirtime, Number(0));
    SetVar(self, g_VAR_fleetime, Number(0));
    SetVar(self, g_VAR_idleTime, Number(0));
    SetVar(self, g_VAR_attackFlee, Number(0));
    SetVar(self, g_VAR_hitThisAttack, Number(0));
    ReadCollisionMap(self, other);
    SetBuiltinVar(self, g_VAR_depth, Number(-Real(Y(self))));
    frame.line(5);
    SetVar(self, g_VAR_healthPercent, Number(200));
    SetVar(self, g_VAR_alertDistance, Number(90));
}

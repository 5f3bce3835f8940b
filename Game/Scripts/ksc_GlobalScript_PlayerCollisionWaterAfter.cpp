// PlayerCollisionWaterAfter: undoes the step's move, axis by axis, while the player overlaps a body of water
// with a key of that axis held.
#include "Game/Support/Player.h"

QXRValue& ksc_Script_PlayerCollisionWaterAfter(CInstance* self, CInstance* other, QXRValue& result, int,
                                               QXRValue**)
{
    QXKSCFrame frame("ksc_Script_PlayerCollisionWaterAfter", self, result,
                     g_Script_PlayerCollisionWaterAfter.id);
    frame.line(1);
    PushBackOutOf(self, other, oBodyWater);
    return result;
}

QXRValue& ksc_GlobalScript_PlayerCollisionWaterAfter(CInstance* self, CInstance*, QXRValue& result, int,
                                                     QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_PlayerCollisionWaterAfter", self, result);
    DefineScript(self, g_VAR_PlayerCollisionWaterAfter, ksc_Script_PlayerCollisionWaterAfter);
    return result;
}

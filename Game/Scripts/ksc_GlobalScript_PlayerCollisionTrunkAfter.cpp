// PlayerCollisionTrunkAfter: undoes the step's move, axis by axis, while the player overlaps a trunk with a
// key of that axis held.
#include "Game/Support/Player.h"

QXRValue& ksc_Script_PlayerCollisionTrunkAfter(CInstance* self, CInstance* other, QXRValue& result, int,
                                               QXRValue**)
{
    QXKSCFrame frame("ksc_Script_PlayerCollisionTrunkAfter", self, result,
                     g_Script_PlayerCollisionTrunkAfter.id);
    frame.line(1);
    PushBackOutOf(self, other, oTrunk);
    return result;
}

QXRValue& ksc_GlobalScript_PlayerCollisionTrunkAfter(CInstance* self, CInstance*, QXRValue& result, int,
                                                     QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_PlayerCollisionTrunkAfter", self, result);
    DefineScript(self, g_VAR_PlayerCollisionTrunkAfter, ksc_Script_PlayerCollisionTrunkAfter);
    return result;
}

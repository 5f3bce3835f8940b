// PlayerCollisionHouseAfter: undoes the step's move, axis by axis, while the player overlaps a house with a
// key of that axis held.
#include "Game/Support/Player.h"

QXRValue& ksc_Script_PlayerCollisionHouseAfter(CInstance* self, CInstance* other, QXRValue& result, int,
                                               QXRValue**)
{
    QXKSCFrame frame("ksc_Script_PlayerCollisionHouseAfter", self, result,
                     g_Script_PlayerCollisionHouseAfter.id);
    frame.line(1);
    PushBackOutOf(self, other, oHouse);
    return result;
}

QXRValue& ksc_GlobalScript_PlayerCollisionHouseAfter(CInstance* self, CInstance*, QXRValue& result, int,
                                                     QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_PlayerCollisionHouseAfter", self, result);
    DefineScript(self, g_VAR_PlayerCollisionHouseAfter, ksc_Script_PlayerCollisionHouseAfter);
    return result;
}

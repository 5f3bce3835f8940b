// PlayerCollisionTreeAfter: undoes the step's move, axis by axis, while the player overlaps a tree with a key
// of that axis held.
#include "Game/Support/Player.h"

QXRValue& ksc_Script_PlayerCollisionTreeAfter(CInstance* self, CInstance* other, QXRValue& result, int,
                                              QXRValue**)
{
    QXKSCFrame frame("ksc_Script_PlayerCollisionTreeAfter", self, result,
                     g_Script_PlayerCollisionTreeAfter.id);
    frame.line(1);
    PushBackOutOf(self, other, oGrownTree);
    return result;
}

QXRValue& ksc_GlobalScript_PlayerCollisionTreeAfter(CInstance* self, CInstance*, QXRValue& result, int,
                                                    QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_PlayerCollisionTreeAfter", self, result);
    DefineScript(self, g_VAR_PlayerCollisionTreeAfter, ksc_Script_PlayerCollisionTreeAfter);
    return result;
}

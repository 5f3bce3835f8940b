// PlayerCollisionFenceAfter: undoes the step's move, axis by axis, while the player overlaps a fence with a
// key of that axis held.
#include "Game/Support/Player.h"

QXRValue& ksc_Script_PlayerCollisionFenceAfter(CInstance* self, CInstance* other, QXRValue& result, int,
                                               QXRValue**)
{
    QXKSCFrame frame("ksc_Script_PlayerCollisionFenceAfter", self, result,
                     g_Script_PlayerCollisionFenceAfter.id);
    frame.line(1);
    PushBackOutOf(self, other, oFence);
    return result;
}

QXRValue& ksc_GlobalScript_PlayerCollisionFenceAfter(CInstance* self, CInstance*, QXRValue& result, int,
                                                     QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_PlayerCollisionFenceAfter", self, result);
    DefineScript(self, g_VAR_PlayerCollisionFenceAfter, ksc_Script_PlayerCollisionFenceAfter);
    return result;
}

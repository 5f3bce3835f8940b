// PlayerCollisionCanoeAfter: undoes the step's move, axis by axis, while the player overlaps a canoe with a
// key of that axis held.
#include "Game/Support/Player.h"

QXRValue& ksc_Script_PlayerCollisionCanoeAfter(CInstance* self, CInstance* other, QXRValue& result, int,
                                               QXRValue**)
{
    QXKSCFrame frame("ksc_Script_PlayerCollisionCanoeAfter", self, result,
                     g_Script_PlayerCollisionCanoeAfter.id);
    frame.line(1);
    PushBackOutOf(self, other, oCanoe);
    return result;
}

QXRValue& ksc_GlobalScript_PlayerCollisionCanoeAfter(CInstance* self, CInstance*, QXRValue& result, int,
                                                     QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_PlayerCollisionCanoeAfter", self, result);
    DefineScript(self, g_VAR_PlayerCollisionCanoeAfter, ksc_Script_PlayerCollisionCanoeAfter);
    return result;
}

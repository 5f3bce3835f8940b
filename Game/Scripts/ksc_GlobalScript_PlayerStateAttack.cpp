// PlayerStateAttack: the state while an attack plays; runs the attack the free state chose in
// stateHit (PlayerHit or PlayerShoot).
#include "Game/Support/Scripts.h"

QXRValue& ksc_Script_PlayerStateAttack(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_PlayerStateAttack", self, result, g_Script_PlayerStateAttack.id);
    frame.line(1);
    ExecuteScript(self, other, Var(self, g_VAR_stateHit));
    return result;
}

QXRValue& ksc_GlobalScript_PlayerStateAttack(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_PlayerStateAttack", self, result);
    DefineScript(self, g_VAR_PlayerStateAttack, ksc_Script_PlayerStateAttack);
    return result;
}

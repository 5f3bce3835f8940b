// MACROS: the game controller calls it once when play begins; its body is empty.
#include "Game/Support/Scripts.h"

QXRValue& ksc_Script_MACROS(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_MACROS", self, result, g_Script_MACROS.id);
    return result;
}

QXRValue& ksc_GlobalScript_MACROS(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_MACROS", self, result);
    DefineScript(self, g_VAR_MACROS, ksc_Script_MACROS);
    return result;
}

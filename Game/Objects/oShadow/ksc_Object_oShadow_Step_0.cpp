// The step event of oShadow: stands on the player's position. With no player (only the player's
// events make shadows, but a test or a room change may leave one alone) it stays where it is.
#include "Game/Support/GameCode.h"

void ksc_Object_oShadow_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oShadow_Step_0", self);
    frame.line(1);
    if (!QXKSC_instance_exists(self, other, oPlayer)) return;
    SetBuiltinVar(self, g_VAR_x, ObjectVar(oPlayer, g_VAR_x));
    frame.line(2);
    SetBuiltinVar(self, g_VAR_y, ObjectVar(oPlayer, g_VAR_y));
}

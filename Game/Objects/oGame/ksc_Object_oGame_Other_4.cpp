// The room-start event of oGame: hides the collision tile layer "Coll" of every room the game
// enters (a room without one prints the layer built-in's line and changes nothing).
#include "Game/Support/GameCode.h"

void ksc_Object_oGame_Other_4(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oGame_Other_4", self);
    frame.line(1);
    QXRValue name, visible, ignored;
    name = "Coll";
    SetBool(&visible, false);
    Builtin(self, other, ignored, g_FUNC_layer_set_visible, {&name, &visible});
}

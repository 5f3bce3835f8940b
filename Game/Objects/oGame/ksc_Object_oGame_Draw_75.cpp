// The GUI-end draw event of oGame: the mouse cursor over everything else, in the title room and
// in play (not while a world is being made), twice as large as oMouse's sprite width on each side.
#include "Game/Support/GameCode.h"

void ksc_Object_oGame_Draw_75(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oGame_Draw_75", self);
    frame.line(1);
    if (IsSet(Global(g_VAR_loadingProcess)) && !(BuiltinVar(self, g_VAR_room) == rmTitle)) return;
    frame.line(2);
    QXRValue side = ObjectVar(oMouse, g_VAR_sprite_width) * 2;
    QXRValue sprite{double(sCursor)}, image(0.0), device(0.0), x, y, ignored;
    Builtin(self, other, x, g_FUNC_device_mouse_x_to_gui, {&device});
    Builtin(self, other, y, g_FUNC_device_mouse_y_to_gui, {&device});
    frame.line(3);
    Builtin(self, other, ignored, g_FUNC_draw_sprite_stretched, {&sprite, &image, &x, &y, &side, &side});
}

// The GUI draw event of ShaderMenu: a translucent dark blue rectangle over the whole GUI of the
// moment; the draw alpha is 1 again afterwards.
#include "Game/Support/GameCode.h"

void ksc_Object_ShaderMenu_Draw_64(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_ShaderMenu_Draw_64", self);
    frame.line(1);
    QXRValue black(0.0), navy(8388608.0), colour;
    Builtin(self, other, colour, g_FUNC_merge_color, {&black, &navy, &Var(self, g_VAR_dayNightMerge)});
    frame.line(2);
    QXRValue width, height;
    Builtin(self, other, width, g_FUNC_display_get_gui_width);
    SetVar(self, g_VAR_guiWidth, width);
    Builtin(self, other, height, g_FUNC_display_get_gui_height);
    SetVar(self, g_VAR_guiHeight, height);
    frame.line(3);
    QXKSC_draw_set_alpha(float(Real(Var(self, g_VAR_darkness))));
    frame.line(4);
    QXRValue left(0.0), top(0.0), right(Var(self, g_VAR_guiWidth)), bottom(Var(self, g_VAR_guiHeight)),
        outline, ignored;
    SetBool(&outline, false);
    Builtin(self, other, ignored, g_FUNC_draw_rectangle_color,
            {&left, &top, &right, &bottom, &colour, &colour, &colour, &colour, &outline});
    frame.line(5);
    QXKSC_draw_set_alpha(1);
    QXKSC_draw_set_alpha(1);
}

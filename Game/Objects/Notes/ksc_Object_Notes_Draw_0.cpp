// The draw event of Notes: the notes in black, left and top aligned, in font 2 at the editor's
// position; the font and colour found are put back.
#include "Game/Support/GameCode.h"

void ksc_Object_Notes_Draw_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_Notes_Draw_0", self);
    frame.line(1);
    QXRValue colour, font, ignored;
    Builtin(self, other, colour, g_FUNC_draw_get_color);
    Builtin(self, other, font, g_FUNC_draw_get_font);
    frame.line(2);
    QXKSC_draw_set_colour(0);
    QXKSC_draw_set_halign(0);
    QXKSC_draw_set_valign(0);
    QXKSC_draw_set_font(fntMain);
    frame.line(3);
    QXRValue x = BuiltinVar(self, g_VAR_x), y = BuiltinVar(self, g_VAR_y), text(Global(g_VAR_noteStore));
    Builtin(self, other, ignored, g_FUNC_draw_text, {&x, &y, &text});
    frame.line(4);
    QXKSC_draw_set_font(INT32_RValue(&font));
    QXKSC_draw_set_colour(static_cast<uint32_t>(INT32_RValue(&colour)));
}

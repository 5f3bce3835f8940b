// The draw event of oCampfire: the sprite, then a faint yellow-white circle of light whose radius
// flickers between 58 and 62 from frame to frame.
#include "Game/Support/Player.h"

// Each draw blends the light's colour anew into the instance variable c, draws the sprite at the
// alpha already in force, then lowers the shared draw alpha just for the circle.
void ksc_Object_oCampfire_Draw_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oCampfire_Draw_0", self);
    QXRValue ignored;
    frame.line(1);
    {
        QXRValue white(16777215.0), yellow(65535.0), amount(0.8), mixed;
        // Colours are packed blue-green-red, so only blue changes: 255 × 0.2 + 0 × 0.8 = 51.
        Builtin(self, other, mixed, g_FUNC_merge_color, {&white, &yellow, &amount});
        SetVar(self, g_VAR_c, mixed);
    }
    frame.line(2);
    {
        QXRValue sprite = BuiltinVar(self, g_VAR_sprite_index), image = BuiltinVar(self, g_VAR_image_index),
                 x = X(self), y = Y(self);
        Builtin(self, other, ignored, g_FUNC_draw_sprite, {&sprite, &image, &x, &y});
    }
    frame.line(3);
    QXRValue faint(0.2), opaque(1.0);
    Builtin(self, other, ignored, g_FUNC_draw_set_alpha, {&faint});
    frame.line(4);
    {
        QXRValue low(-2.0), high(2.0), flicker;
        Builtin(self, other, flicker, g_FUNC_random_range, {&low, &high});
        // Equal centre and edge colours give a flat disc without a gradient; outline 0 fills it.
        QXRValue x = X(self), y = Y(self), radius = QXRValue(60.0) + flicker, c1 = Var(self, g_VAR_c),
                 c2 = Var(self, g_VAR_c), outline(0.0);
        Builtin(self, other, ignored, g_FUNC_draw_circle_colour, {&x, &y, &radius, &c1, &c2, &outline});
    }
    frame.line(5);
    // The alpha outlives this event: left at 0.2, later drawing would turn faint too.
    Builtin(self, other, ignored, g_FUNC_draw_set_alpha, {&opaque});
}

// The draw event of oCanoe: the canoe itself, then, for a broken canoe with the player within 10
// pixels, the repair hint (sprite 44) 16 pixels above it.
#include "Game/Support/Player.h"

void ksc_Object_oCanoe_Draw_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oCanoe_Draw_0", self);
    frame.line(1);
    QXKSC_draw_self(self);
    frame.line(2);
    if (!AtMost(Var(self, g_VAR_durability), 0)) return;
    QXRValue player{double(oPlayer)}, distance;
    Builtin(self, other, distance, g_FUNC_distance_to_object, {&player});
    if (!Below(distance, 10)) return;
    QXRValue hint(44.0), image(0.0), x = X(self), y = Y(self) - 16, ignored;
    Builtin(self, other, ignored, g_FUNC_draw_sprite, {&hint, &image, &x, &y});
}

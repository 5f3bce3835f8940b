// The draw-GUI event of oInventory: the stack on the cursor at the pointer (its GUI position),
// over every slot: the item's frame of sprite 99 and its count on a disc of radius 12 (a tool's
// uses black on white, a paddle none, every other count on black in the current colour). Hidden
// while paused, in the notebook or dead; the stack stays held.
#include "Game/Support/Inventory.h"

namespace
{
double MouseGui(CInstance* self, CInstance* other, const BuiltinFunctionRef& fn)
{
    QXRValue device(0.0), at;
    Builtin(self, other, at, fn, {&device});
    return Real(at);
}

void Disc(CInstance* self, CInstance* other, double x, double y, double colour)
{
    QXRValue cx(x), cy(y), r(12.0), c1(colour), c2(colour), outline(0.0), done;
    Builtin(self, other, done, g_FUNC_draw_circle_color, {&cx, &cy, &r, &c1, &c2, &outline});
}
} // namespace

void ksc_Object_oInventory_Draw_64(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oInventory_Draw_64", self);
    frame.line(2);
    const QXRValue item = GridCell(self, other, g_VAR_mouse_slot, QXRValue(0.0), 0);
    const QXRValue count = GridCell(self, other, g_VAR_mouse_slot, QXRValue(0.0), 1);
    if (IsSet(Global(g_VAR_gamePaused)) || IsSet(Global(g_VAR_notesOpen)) || IsSet(Global(g_VAR_playerDie)) ||
        item == 0)
        return;
    frame.line(5);
    const double gx = MouseGui(self, other, g_FUNC_device_mouse_x_to_gui);
    const double gy = MouseGui(self, other, g_FUNC_device_mouse_y_to_gui);
    QXKSC_draw_sprite(self, sCursorItems, INT32_RValue(&item), float(gx - 16), float(gy - 16));
    QXRValue tx(count > 9 ? gx - 31 : gx - 27), ty(gy - 35), text, one(1.0), angle(0.0), done;
    Builtin(self, other, text, g_FUNC_string, {const_cast<QXRValue*>(&count)});
    frame.line(9);
    if (CountedInUses(item))
    {
        Disc(self, other, gx - 22, gy - 24, 16777215);
        QXRValue black(0.0), alpha(1.0);
        Builtin(self, other, done, g_FUNC_draw_text_transformed_color,
                {&tx, &ty, &text, &one, &one, &angle, &black, &black, &black, &black, &alpha});
        return;
    }
    if (item == static_cast<long long>(Item_Paddle) || item == static_cast<long long>(Item_PaddleRefined))
        return;
    frame.line(14);
    Disc(self, other, gx - 22, gy - 24, 0);
    Builtin(self, other, done, g_FUNC_draw_text_transformed, {&tx, &ty, &text, &one, &one, &angle});
}

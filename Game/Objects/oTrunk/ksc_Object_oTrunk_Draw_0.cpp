// The draw event of oTrunk: the trunk, and next to the player the hint icons of the materials a
// broken trunk still needs (twigs, logs, or both with a "+"), or the days a repaired one has left
// in a small black circle.
#include "Game/Support/Scenery.h"

namespace
{
// draw_sprite(sprite, frame, x, y) through its row.
void Sprite(CInstance* self, CInstance* other, const QXRValue& sprite, const QXRValue& image, double x,
            double y)
{
    QXRValue px(x), py(y), ignored;
    Builtin(self, other, ignored, g_FUNC_draw_sprite,
            {const_cast<QXRValue*>(&sprite), const_cast<QXRValue*>(&image), &px, &py});
}
void Hint(CInstance* self, CInstance* other, int32_t sprite, double x, double y)
{
    Sprite(self, other, QXRValue(double(sprite)), QXRValue(0.0), x, y);
}

void RepairHints(CInstance* self, CInstance* other, double x, double y)
{
    const bool twigs = Global(g_VAR_twigRepair) == 0, logs = Global(g_VAR_logRepair) == 0;
    if (twigs && Global(g_VAR_logRepair) == 1) Hint(self, other, sHintTwigs, x, y - 8);
    if (twigs && logs)
    {
        QXRValue px(x - 5), py(y - 20), text, black(0.0), alpha(1.0), ignored;
        text = "+";
        Builtin(self, other, ignored, g_FUNC_draw_text_color,
                {&px, &py, &text, &black, &black, &black, &black, &alpha});
        Hint(self, other, sHintTwigs, x - 10, y - 8);
        Hint(self, other, sHintLogs, x + 10, y - 8);
    }
    if (logs && Global(g_VAR_twigRepair) == 1) Hint(self, other, sHintLogs, x, y - 8);
}

void DaysLeft(CInstance* self, CInstance* other, double x, double y)
{
    QXRValue cx(x + 9), cy(y), radius(5.0), black(0.0), outline(0.0), ignored;
    Builtin(self, other, ignored, g_FUNC_draw_circle_color, {&cx, &cy, &radius, &black, &black, &outline});
    QXRValue days = Global(g_VAR_trunkDayRepair), text;
    Builtin(self, other, text, g_FUNC_string, {&days});
    QXRValue tx(x + 7), ty(y - 4), sep(0.0), width(30.0), scale(0.4), angle(0.0);
    Builtin(self, other, ignored, g_FUNC_draw_text_ext_transformed,
            {&tx, &ty, &text, &sep, &width, &scale, &scale, &angle});
}
} // namespace

void ksc_Object_oTrunk_Draw_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oTrunk_Draw_0", self);
    frame.line(1);
    const double x = Real(X(self)), y = Real(Y(self));
    Sprite(self, other, BuiltinVar(self, g_VAR_sprite_index), BuiltinVar(self, g_VAR_image_index), x, y);
    frame.line(2);
    if (!Below(DistanceTo(self, other, oPlayer), 10)) return;
    if (Global(g_VAR_trunkRepaired) == 0)
        RepairHints(self, other, x, y);
    else if (Global(g_VAR_trunkRepaired) == 1)
        DaysLeft(self, other, x, y);
}

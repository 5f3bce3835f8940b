// The GUI-begin event of oPlayer: the four stat bars, hunger lowest, each a black frame of four
// lines (bottom, left, top, right) and a fill one pixel per point from x 62 to 59 + the stat,
// unclamped. Nothing while the game loads.
#include <array>

#include "Game/Support/Player.h"

namespace
{
struct Bar
{
    const VariableRef* stat;
    double right, bottom, top, bottomWidth;
    double fillTop, fillBottom;
};
// Hunger, thirst, health, stamina; only the lowest line is 3 wide.
const std::array<Bar, 4> kBars = {{
    {&g_VAR_hungerValue, 261, 470, 460, 3, 461, 468},
    {&g_VAR_thirstValue, 261, 460, 450, 2, 451, 458},
    {&g_VAR_healthValue, 211, 449, 439, 2, 440, 447},
    {&g_VAR_staminaValue, 161, 438, 428, 2, 429, 436},
}};
constexpr double kLeft = 61, kFillLeft = 62, kFillBase = 59;

QXRValue Merged(CInstance* self, CInstance* other, double first, double second, double amount)
{
    QXRValue a(first), b(second), t(amount), colour;
    Builtin(self, other, colour, g_FUNC_merge_color, {&a, &b, &t});
    return colour;
}
QXRValue Merged(CInstance* self, CInstance* other, const QXRValue& first, double second, double amount)
{
    return Merged(self, other, Real(first), second, amount);
}
QXRValue Rgb(int red, int green, int blue)
{
    return QXRValue(double(QXKSC_make_color_rgb(red, green, blue)));
}

// A black line `width` pixels wide.
void Line(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2, double width)
{
    QXRValue a(x1), b(y1), c(x2), d(y2), w(width), black(0.0), ignored;
    Builtin(self, other, ignored, g_FUNC_draw_line_width_color, {&a, &b, &c, &d, &w, &black, &black});
}
} // namespace

void ksc_Object_oPlayer_Draw_74(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Draw_74", self);
    frame.line(1);
    if (IsSet(Global(g_VAR_loadingProcess))) return;

    frame.line(2);
    const QXRValue stamina = Merged(self, other, Merged(self, other, 0xFF0000, 0xFFFF00, 0.37), 0, 0.7);
    frame.line(3);
    SetVar(self, g_VAR_w, Merged(self, other, 0xFF0000, 0xFFFF00, 0.6));
    SetVar(self, g_VAR_ww, Merged(self, other, Var(self, g_VAR_w), 0, 0.7));
    frame.line(4);
    SetVar(self, g_VAR_hh, Rgb(15, 56, 52));
    SetVar(self, g_VAR_he, Rgb(70, 19, 11));

    frame.line(5);
    const QXRValue* fills[] = {&Var(self, g_VAR_hh), &Var(self, g_VAR_ww), &Var(self, g_VAR_he), &stamina};
    for (size_t i = 0; i < kBars.size(); ++i)
    {
        const Bar& bar = kBars[i];
        Line(self, other, kLeft, bar.bottom, bar.right, bar.bottom, bar.bottomWidth);
        Line(self, other, kLeft, bar.bottom, kLeft, bar.top, 2);
        Line(self, other, kLeft, bar.top, bar.right, bar.top, 2);
        Line(self, other, bar.right, bar.top, bar.right, bar.bottom, 2);
        QXRValue x1(kFillLeft), y1(bar.fillTop), x2 = kFillBase + Global(*bar.stat), y2(bar.fillBottom),
                                                 outline, ignored;
        SetBool(&outline, false);
        QXRValue colour(*fills[i]);
        Builtin(self, other, ignored, g_FUNC_draw_rectangle_color,
                {&x1, &y1, &x2, &y2, &colour, &colour, &colour, &colour, &outline});
    }
}

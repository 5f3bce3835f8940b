// The step event of oBerryBush: the bush's spot test and refill (fibre and berries every 7 days,
// counted in evolvedNum); from the second refill on a wild bush (colour 1) draws its final colour
// in every step until it is no longer 1; the frame shows the colour, or 0 while no berries are
// left.
#include "Game/Support/Scenery.h"

void ksc_Object_oBerryBush_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBerryBush_Step_0", self);
    frame.line(1);
    BushSpotTest(self, other, oBerryBush);
    frame.line(2);
    if (NewPeriod(self))
    {
        frame.line(3);
        SetVar(self, g_VAR_evolvedNum, Var(self, g_VAR_evolvedNum) + 1);
        SetVar(self, g_VAR_fibreHave, Draw(self, other, 1, 5));
        SetVar(self, g_VAR_berryHave, Draw(self, other, 1, 3));
    }
    frame.line(4);
    if (Compare(Var(self, g_VAR_evolvedNum), QXRValue(2.0)) >= 0 && Var(self, g_VAR_evolveBsh) == 1)
    {
        QXRValue a(1.0), b(4.0), c(2.0), d(3.0), colour;
        Builtin(self, other, colour, g_FUNC_choose, {&a, &b, &c, &d});
        SetVar(self, g_VAR_evolveBsh, colour);
    }
    frame.line(5);
    SetBuiltinVar(self, g_VAR_image_index,
                  AtMost(Var(self, g_VAR_berryHave), 0) ? QXRValue(0.0) : Var(self, g_VAR_evolveBsh));
}

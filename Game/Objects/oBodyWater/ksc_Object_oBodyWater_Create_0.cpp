// The create event of oBodyWater: a pond whose origin lies in the camera's view (edges included)
// moves anywhere into [3072, 12944); one that overlaps the player, a snare, the house or another
// pond moves into [3273, 12745). The replacement is made before the old pond goes, so it may meet
// the old one and move again. Every pond, kept or not, takes one of the five images, held still.
#include "Game/Support/Scenery.h"

void ksc_Object_oBodyWater_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBodyWater_Create_0", self);
    frame.line(1);
    if (InRect(self, other, X(self), Y(self), ViewRectangle(self, other)))
        Relocate(self, other, oBodyWater, kInnerSquare);
    frame.line(2);
    if (MeetsAny(self, other, std::array<int32_t, 4>{oPlayer, oSnare, oHouse, oBodyWater}))
        Relocate(self, other, oBodyWater, kPondSquare);
    frame.line(3);
    SetBuiltinVar(self, g_VAR_image_speed, QXRValue(0.0));
    frame.line(4);
    QXRValue a(0.0), b(1.0), c(2.0), d(3.0), e(4.0), image;
    Builtin(self, other, image, g_FUNC_choose, {&a, &b, &c, &d, &e});
    SetVar(self, g_VAR_imageIndex, image);
    SetBuiltinVar(self, g_VAR_image_index, Var(self, g_VAR_imageIndex));
}

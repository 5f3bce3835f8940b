// The step event of oDig: the frame joins the hole to the holes 16 pixels to its right, above, left
// and below, one frame for each of the sixteen combinations (1 alone, 0 surrounded).
#include "Game/Support/Joining.h"

namespace
{
// Frame by neighbours: index right + 2 above + 4 left + 8 below.
constexpr double kHoleFrames[16] = {1, 2, 3, 6, 4, 10, 7, 13, 5, 9, 11, 12, 8, 15, 14, 0};
} // namespace

void ksc_Object_oDig_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oDig_Step_0", self);
    frame.line(1);
    const Neighbours n = NeighboursOf(self, other, oDig, 16);
    const int index = (n.right ? 1 : 0) | (n.above ? 2 : 0) | (n.left ? 4 : 0) | (n.below ? 8 : 0);
    SetBuiltinVar(self, g_VAR_image_index, QXRValue(kHoleFrames[index]));
}

// The step event of oFence: the piece joins the pieces 16 pixels to its sides and 17 above and
// below. A piece below turns a frame into the second of its pair (0/7, 6/1, 2/3, 4/5); pieces on
// both sides give 0 with none below; a piece on the left gives 4, then one on the right 2, unless
// pieces lie above and below; a lone upper end gives 6. The middle of a straight run takes the
// straight-run mask (sprite 128) for good.
#include "Game/Support/Joining.h"

namespace
{
constexpr double kStraightRunMask = 128;

bool FrameIs(CInstance* self, double frame)
{
    return BuiltinVar(self, g_VAR_image_index) == frame;
}
void SetFrame(CInstance* self, double frame)
{
    SetBuiltinVar(self, g_VAR_image_index, QXRValue(frame));
}
} // namespace

void ksc_Object_oFence_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oFence_Step_0", self);
    const Neighbours n = NeighboursOf(self, other, oFence, 17);
    frame.line(1);
    if (n.below)
        for (auto [from, to] : {std::pair{0.0, 7.0}, {6.0, 1.0}, {2.0, 3.0}, {4.0, 5.0}})
            if (FrameIs(self, from)) SetFrame(self, to);
    frame.line(2);
    if (!n.below && n.left && n.right)
        SetFrame(self, 0);
    else
    {
        const bool vertical = n.below && n.above;
        if (!vertical && n.left) SetFrame(self, 4);
        if (!vertical && n.right) SetFrame(self, 2);
    }
    frame.line(3);
    if (!n.below && !n.right && !n.left && n.above) SetFrame(self, 6);
    frame.line(4);
    if ((n.left && n.right) || (n.above && n.below))
        SetBuiltinVar(self, g_VAR_mask_index, QXRValue(kStraightRunMask));
}

// The create event of oFence: the frame stays as set (the preview's, or the saved one) until a
// neighbour changes it; drawn by its y.
#include "Game/Support/Player.h"

void ksc_Object_oFence_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oFence_Create_0", self);
    (void)other;
    frame.line(1);
    SetBuiltinVar(self, g_VAR_image_speed, QXRValue(0.0));
    frame.line(2);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(0.0) - Y(self));
}

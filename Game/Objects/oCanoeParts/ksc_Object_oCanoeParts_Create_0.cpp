// The create event of oCanoeParts: a still picture, sub-image 0 or 1 at random (the draw is kept
// with its fraction and made before the placement check, so a part the check removes, or one that
// loading re-creates and then gives its saved picture, still takes one number from the
// generator). Then the placement check every world item runs.
#include "Game/Support/WorldItems.h"

void ksc_Object_oCanoeParts_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oCanoeParts_Create_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_image_speed, QXRValue(0.0));
    frame.line(2);
    QXRValue low(0.0), high(2.0), frameIndex;
    Builtin(self, other, frameIndex, g_FUNC_random_range, {&low, &high});
    SetBuiltinVar(self, g_VAR_image_index, frameIndex);
    frame.line(3);
    WorldItemSpawnCheck(self, other);
}

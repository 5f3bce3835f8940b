// The step event of oFileDeleteOne: the scale and the hover frame.
#include "Game/Support/SaveSlots.h"

void ksc_Object_oFileDeleteOne_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oFileDeleteOne_Step_0", self);
    frame.line(1);
    DeleteButtonStep(self, other);
}

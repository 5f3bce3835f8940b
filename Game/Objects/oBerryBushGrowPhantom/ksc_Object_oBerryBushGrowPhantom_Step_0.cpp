// The step event of oBerryBushGrowPhantom: the placement preview's step template with this member's row.
#include "Game/Support/Preview.h"

void ksc_Object_oBerryBushGrowPhantom_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBerryBushGrowPhantom_Step_0", self);
    frame.line(1);
    PreviewStep(self, other, kBerryPreview);
}

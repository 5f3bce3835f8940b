// The create event of oCampfirePhantom: the placement preview's create template with this member's row.
#include "Game/Support/Preview.h"

void ksc_Object_oCampfirePhantom_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oCampfirePhantom_Create_0", self);
    frame.line(1);
    PreviewCreate(self, other, kCampfirePreview);
}

// The create event of Notes, the notebook's editor: drawn over the page.
#include "Game/Support/GameCode.h"

void ksc_Object_Notes_Create_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_Notes_Create_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-25010.0));
}

// The create event of oNoteBook, the open notebook's page: behind its text and clear button.
#include "Game/Support/GameCode.h"

void ksc_Object_oNoteBook_Create_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oNoteBook_Create_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-25000.0));
}

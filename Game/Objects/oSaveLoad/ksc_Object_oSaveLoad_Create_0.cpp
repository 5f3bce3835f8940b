// The create event of oSaveLoad: no save slot is chosen for loading yet.
#include "Game/Support/GameCode.h"

void ksc_Object_oSaveLoad_Create_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oSaveLoad_Create_0", self);
    frame.line(1);
    SetGlobal(g_VAR_gameLoad, QXRValue(0.0));
}

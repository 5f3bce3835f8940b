// The create event of oHandleRecipe, the tutorial's recipe hint: the depth -y.
#include "Game/Support/GameCode.h"

void ksc_Object_oHandleRecipe_Create_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oHandleRecipe_Create_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-Real(BuiltinVar(self, g_VAR_y))));
}

// The step event of oGameSaves: a click opens the slot screen, the three slot buttons in one row
// 160 apart centred on this button, the back button where the first quit button stands (when
// there is none yet); the quit button and this one go.
#include "Game/Support/Menus.h"

void ksc_Object_oGameSaves_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oGameSaves_Step_0", self);
    frame.line(1);
    if (!MenuButtonClicked(self, other, kTitleButton)) return;
    frame.line(2);
    const double x = Real(BuiltinVar(self, g_VAR_x)), y = Real(BuiltinVar(self, g_VAR_y));
    CreateOnLayer(self, other, x - 160, y, "Instances", oNewGameOne);
    CreateOnLayer(self, other, x, y, "Instances", oNewGameTwo);
    CreateOnLayer(self, other, x + 160, y, "Instances", oNewGameThree);
    frame.line(3);
    if (!QXKSC_instance_exists(self, other, oBackMain))
        CreateOnLayer(self, other, Real(ObjectVar(oExit, g_VAR_x)), Real(ObjectVar(oExit, g_VAR_y)),
                      "Instances", oBackMain);
    frame.line(4);
    QXRValue quit{double(oExit)};
    QXRValue* args[] = {&quit};
    QXKSC_instance_destroy(self, other, 1, args);
    DestroySelf(self, other);
}

// The step event of oOptions: a click opens the settings screen: the slot screen's buttons go, the
// sound toggle takes this button's place and the full-screen toggle the one 32 above, the back
// button comes 32 below (when there is none yet); the quit, slot-screen and this button go.
#include <array>

#include "Game/Support/Menus.h"

void ksc_Object_oOptions_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oOptions_Step_0", self);
    frame.line(1);
    if (!MenuButtonClicked(self, other, kTitleButton)) return;
    frame.line(2);
    for (int32_t kind : std::array{oNewGameOne, oNewGameTwo, oNewGameThree, oFileDeleteOne, oFileDeleteTwo,
                                   oFileDeleteThree})
        DestroyKind(self, other, kind);
    frame.line(3);
    const double x = Real(BuiltinVar(self, g_VAR_x)), y = Real(BuiltinVar(self, g_VAR_y));
    CreateOnLayer(self, other, x, y, "Instances", oMuteMain);
    CreateOnLayer(self, other, x, y - 32, "Instances", oFullscreenMain);
    if (!QXKSC_instance_exists(self, other, oBackMain))
        CreateOnLayer(self, other, x, y + 32, "Instances", oBackMain);
    frame.line(4);
    for (int32_t kind : std::array{oExit, oGameSaves})
    {
        QXRValue target(kind);
        QXRValue* args[] = {&target};
        QXKSC_instance_destroy(self, other, 1, args);
    }
    DestroySelf(self, other);
}

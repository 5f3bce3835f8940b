// The step event of oBackMain: a click rebuilds the main screen as one column ending at this
// button: the slot and settings screens' buttons go, the settings button comes back 32 above only
// when coming from the settings screen (the sound toggle existed), the slot-screen button 64 above
// and the quit button here; this button goes.
#include <array>

#include "Game/Support/Menus.h"

void ksc_Object_oBackMain_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBackMain_Step_0", self);
    frame.line(1);
    if (!MenuButtonClicked(self, other, kBackMainButton)) return;
    frame.line(2);
    for (int32_t kind : std::array{oNewGameOne, oNewGameTwo, oNewGameThree, oFullscreenMain, oFileDeleteOne,
                                   oFileDeleteTwo, oFileDeleteThree})
        DestroyKind(self, other, kind);
    frame.line(3);
    const double x = Real(BuiltinVar(self, g_VAR_x)), y = Real(BuiltinVar(self, g_VAR_y));
    if (QXKSC_instance_exists(self, other, oMuteMain))
    {
        DestroyKind(self, other, oMuteMain);
        CreateOnLayer(self, other, x, y - 32, "Instances", oOptions);
    }
    frame.line(4);
    CreateOnLayer(self, other, x, y - 64, "Instances", oGameSaves);
    CreateOnLayer(self, other, x, y, "Instances", oExit);
    DestroySelf(self, other);
}

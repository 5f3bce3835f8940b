// The step event of oExit: a click ends the game.
#include "Game/Support/Menus.h"

void ksc_Object_oExit_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oExit_Step_0", self);
    frame.line(1);
    if (!MenuButtonClicked(self, other, kTitleButton)) return;
    frame.line(2);
    QXKSC_game_end(0, nullptr);
}

// The step event of oSaveAndQuit: frame 1 under the pointer, else 2 while the player is dead, else
// 0; a click writes the slot (not in the tutorial) and restarts the game, which returns to the title.
#include "Game/Support/Menus.h"

void ksc_Object_oSaveAndQuit_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oSaveAndQuit_Step_0", self);
    frame.line(1);
    if (!MenuButtonClicked(self, other, kPauseButton, PauseIdleFrame())) return;
    frame.line(2);
    QXRValue ignored;
    if (Global(g_VAR_tutorialTF) == 0) Script(self, other, ignored, g_Script_SavingScript);
    frame.line(3);
    QXKSC_game_restart();
}

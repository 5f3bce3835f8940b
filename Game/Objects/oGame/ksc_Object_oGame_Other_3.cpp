// The game-end event of oGame: saves the game into the slot named by `game`, unless the tutorial
// is played or the world is still being generated. (A world closed during its loading steps holds
// only the player, the house and the clock; saved, every later respawn of an extinct kind would
// be 0, and the slot would stay barren for good.)
#include "Game/Support/GameCode.h"

void ksc_Object_oGame_Other_3(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oGame_Other_3", self);
    frame.line(1);
    if (!(Global(g_VAR_tutorialTF) == 0) || !(Global(g_VAR_loadingProcess) == 0)) return;
    frame.line(2);
    QXRValue ignored;
    Script(self, other, ignored, g_Script_SavingScript);
}

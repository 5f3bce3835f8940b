// The step event of oTutorial: a click starts the tutorial in the game room, from any screen of the
// title (also while a warning box is shown).
#include "Game/Support/Menus.h"

void ksc_Object_oTutorial_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oTutorial_Step_0", self);
    frame.line(1);
    if (!MenuButtonClicked(self, other, kTutorialButton)) return;
    frame.line(2);
    SetGlobal(g_VAR_tutorialTF, QXRValue(1.0));
    GoToRoom(self, other, rmStart);
}

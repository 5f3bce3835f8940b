// The step event of oFullscreen, the pause menu's full-screen toggle: the frame by the setting (4
// full screen, 5 windowed, at rest while the player is dead); a click flips the setting from the
// next step on.
#include "Game/Support/Menus.h"

void ksc_Object_oFullscreen_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oFullscreen_Step_0", self);
    frame.line(1);
    const bool hovered = MenuButtonStep(self, other, kPauseButton);
    frame.line(2);
    if (hovered)
    {
        ShowFrame(self, ScreenFrame(true));
        if (LeftPressed(self, other)) FlipFullscreen(self, other);
        return;
    }
    frame.line(3);
    if (IsSet(Global(g_VAR_playerDie)))
        ShowFrame(self, Global(g_VAR_winFull) == 1 ? 4 : 5);
    else
        ShowFrame(self, ScreenFrame(false));
}

// The step event of oMute, the pause menu's sound toggle: the frame by the setting (4 at rest while
// the player is dead); a click flips the setting from the next step on (the controller applies the
// gain).
#include "Game/Support/Menus.h"

void ksc_Object_oMute_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oMute_Step_0", self);
    frame.line(1);
    const bool hovered = MenuButtonStep(self, other, kPauseButton);
    frame.line(2);
    if (hovered)
    {
        ShowFrame(self, SoundFrame(true));
        if (LeftPressed(self, other)) FlipMute(self, other, false);
        return;
    }
    frame.line(3);
    ShowFrame(self, IsSet(Global(g_VAR_playerDie)) ? 4 : SoundFrame(false));
}

// The global left press of oMuteMain: on the toggle (its box as the last step left it), sound is
// flipped, stored and applied to every listener at once.
#include "Game/Support/Menus.h"

void ksc_Object_oMuteMain_Mouse_53(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oMuteMain_Mouse_53", self);
    frame.line(1);
    if (!MenuButtonHovered(self, other, kTitleSoundToggle)) return;
    frame.line(2);
    FlipMute(self, other, true);
}

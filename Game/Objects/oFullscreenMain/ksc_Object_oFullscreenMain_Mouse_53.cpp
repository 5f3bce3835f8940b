// The global left press of oFullscreenMain: on the toggle (its box as the last step left it), full
// screen is flipped and stored.
#include "Game/Support/Menus.h"

void ksc_Object_oFullscreenMain_Mouse_53(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oFullscreenMain_Mouse_53", self);
    frame.line(1);
    if (!MenuButtonHovered(self, other, kTitleScreenToggle)) return;
    frame.line(2);
    FlipFullscreen(self, other);
}

// The step event of oMuteMain, the title's sound toggle: the frame by the setting; the click is its
// global left press.
#include "Game/Support/Menus.h"

void ksc_Object_oMuteMain_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oMuteMain_Step_0", self);
    frame.line(1);
    ShowFrame(self, SoundFrame(MenuButtonStep(self, other, kTitleSoundToggle)));
}

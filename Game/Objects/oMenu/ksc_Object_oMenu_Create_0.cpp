// The create event of oMenu, the title's controller: tutorial mode and sound reset, the window's
// state taken, the title music started, then the two stored settings read and applied. Each
// settings file is read once and its handle closed; one that cannot be opened counts as missing.
#include "Game/Support/Menus.h"

namespace
{
// The setting's instance variable := the number the file starts with, and its global := 0 when
// that number is 0, else 1. False when the file is missing or cannot be opened (nothing set).
bool ReadSetting(CInstance* self, CInstance* other, const char* file, const VariableRef& setting)
{
    QXRValue number;
    if (!ReadTextFileOnce(self, other, file, g_FUNC_file_text_read_real, number)) return false;
    SetVar(self, setting, number);
    SetGlobal(setting, QXRValue(Var(self, setting) == 0 ? 0.0 : 1.0));
    return true;
}
} // namespace

void ksc_Object_oMenu_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oMenu_Create_0", self);
    frame.line(1);
    SetGlobal(g_VAR_tutorialTF, QXRValue(0.0));
    SetGlobal(g_VAR_mute, QXRValue(0.0));
    frame.line(2);
    TakeWindowState(self, other);

    frame.line(3);
    QXRValue music{double(sndTitleMusic)}, priority(1.0), loop(1.0), ignored;
    Builtin(self, other, ignored, g_FUNC_audio_play_sound, {&music, &priority, &loop});

    frame.line(4);
    if (ReadSetting(self, other, "mute.sav", g_VAR_mute) && Global(g_VAR_mute) == 1)
        SetListenerGains(self, other, 0);

    frame.line(5);
    if (ReadSetting(self, other, "fullscreen.sav", g_VAR_winFull) && Global(g_VAR_winFull) == 1)
    {
        QXRValue on(1.0);
        Builtin(self, other, ignored, g_FUNC_window_set_fullscreen, {&on});
    }
}

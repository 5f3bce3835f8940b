// sTreeSound: the tree falling sound, once, at priority 1, not looped.
#include "Game/Support/Scripts.h"

QXRValue& ksc_Script_sTreeSound(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_sTreeSound", self, result, g_Script_sTreeSound.id);
    frame.line(1);
    QXRValue sound{double(sndTreeFall)}, priority(1.0), loop(0.0), ignored;
    // Builtin releases its result argument to undefined before the call, so passing `ignored`
    // leaves the caller's result alone; the list is positional: sound, priority, loop.
    Builtin(self, other, ignored, g_FUNC_audio_play_sound, {&sound, &priority, &loop});
    return result;
}

QXRValue& ksc_GlobalScript_sTreeSound(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_sTreeSound", self, result);
    // Running this body plays nothing; it makes ksc_Script_sTreeSound reachable through the
    // variable.
    DefineScript(self, g_VAR_sTreeSound, ksc_Script_sTreeSound);
    return result;
}

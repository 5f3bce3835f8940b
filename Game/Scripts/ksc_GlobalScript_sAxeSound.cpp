// sAxeSound: the axe chop sound, once, at priority 1, not looped.
#include "Game/Support/Scripts.h"

QXRValue& ksc_Script_sAxeSound(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_sAxeSound", self, result, g_Script_sAxeSound.id);
    frame.line(1);
    // Builtin borrows these by address, so they are named locals that outlive the call; `ignored`
    // takes the built-in's return value, which keeps it out of the caller's result.
    QXRValue sound{double(sndAxeChop)}, priority(1.0), loop(0.0), ignored;
    Builtin(self, other, ignored, g_FUNC_audio_play_sound, {&sound, &priority, &loop});
    return result;
}

QXRValue& ksc_GlobalScript_sAxeSound(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_sAxeSound", self, result);
    // Only binds the script to its variable; the sound waits for a call.
    DefineScript(self, g_VAR_sAxeSound, ksc_Script_sAxeSound);
    return result;
}

#include "Files/Sound/Sound_Main.h"

#include "Files/Base/RunFlags.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/OpenAL/SoundHardware.h"

int SND_Init()
{
    // A follow-on game starts over with a new layer.
    delete g_pSoundHW;
    g_pSoundHW = new SoundHardware;
    g_pSoundHW->Init();
    Audio_Init();
    return 0;
}

bool SND_End()
{
    if (g_pSoundHW) g_pSoundHW->Quit();
    return true;
}

void Sound_Tick()
{
    if (g_fNoAudio) return;
    if (g_pSoundHW) g_pSoundHW->Tick();
    Audio_Tick();
}

void Sound_Setup(IniFile*) {}

void INITIALIZE_Sound_DirectX() {}

void FINALIZATION_Sound_DirectX() {}

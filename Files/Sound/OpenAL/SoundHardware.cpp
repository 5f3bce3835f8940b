#include "Files/Sound/OpenAL/SoundHardware.h"

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/OpenAL/ALut.h"

SoundHardware* g_pSoundHW = nullptr;

void SoundHardware::Init()
{
    if (g_fNoAudio) return;
    m_mixerStarted = true;
    // The mixer reads no arguments; both pointers are given, so the call is not refused.
    int argc = 0;
    char* noArguments[] = {nullptr};
    alutInit(&argc, noArguments);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) dbg_csol->Output("AL Error : %08x(%d)\n", error, error);
}

bool SoundHardware::Quit()
{
    if (g_fNoAudio || !m_mixerStarted) return false;
    Audio_Quit();
    m_mixerStarted = false;
    return alutExit();
}

void SoundHardware::Tick()
{
    // The older sound interface's fades step here once its sound calls exist.
}

#pragma once
// The sound hardware layer: starts and stops the mixer for the older sound interface and the
// audio engine alike. One instance, g_pSoundHW, made by SND_Init. Main thread.

class SoundHardware
{
public:
    // Starts the mixer (alutInit) unless audio is off; a pending mixer error afterwards is printed
    // as "AL Error : %08x(%d)\n".
    void Init();
    // Only when audio is on and Init started the mixer: stops the audio engine, then the mixer
    // (alutExit). Gives alutExit's result, false when there was nothing to stop.
    bool Quit();
    // Once per frame; nothing while audio is off.
    void Tick();

    float masterVolume = 1.0f;

private:
    bool m_mixerStarted = false;
};

extern SoundHardware* g_pSoundHW;

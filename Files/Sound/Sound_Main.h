#pragma once
// Sound as the runner sees it: starting the mixer and the audio engine when a game is prepared,
// ticking them every frame and stopping them at the game's end. Main thread.

class IniFile;

// Makes the sound hardware layer (g_pSoundHW), starts the mixer unless audio is off, then the
// audio engine. Gives 0.
int SND_Init();
// Stops the audio engine and the mixer. Gives true.
bool SND_End();
// Once per frame, unless audio is off: the sound hardware layer's tick, then the engine's.
void Sound_Tick();
// The mixer reads no settings: nothing.
void Sound_Setup(IniFile* ini);
// Start-up and shut-down hooks of the sound module: nothing to do.
void INITIALIZE_Sound_DirectX();
void FINALIZATION_Sound_DirectX();

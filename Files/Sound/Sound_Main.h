#pragma once
// Audio as the frame loop sees it. The mixer lands with the audio module; until then there is
// no sound to tick or stop. Main thread only.

// Once per frame: advances the playing sounds.
void Sound_Tick();
// Stops every sound; `all` includes the sounds of every audio group.
void Audio_StopAll(bool all);
// Shuts the audio system down at the end of the run.
void SND_End();

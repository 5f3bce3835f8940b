#pragma once
// The audio engine as the sound hardware layer and the frame loop see it. Main thread.

// Starts the engine over the mixer (its source pool and the listener).
void Audio_Init();
// Stops every voice and releases the engine's mixer objects, before the mixer stops.
void Audio_Quit();
// Once per frame: the engine's audio time, fades and finished voices.
void Audio_Tick();
// Stops every sound; `all` includes the sounds of every audio group.
void Audio_StopAll(bool all);

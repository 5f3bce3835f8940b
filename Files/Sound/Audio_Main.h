#pragma once
// The audio engine as the sound hardware layer and the frame loop see it. Main thread.

// Start-up over a started mixer: the listener, the source pool (g_MaxNumPlayingSounds + 1
// sources), the inverse distance model and the listener's place and orientation. With audio off
// the new-audio flag is cleared instead.
void Audio_Init();
// Shut-down before the mixer stops: every recorder stopped, every voice stopped, the streaming
// and sync threads ended, the groups finalised (loaders joined), the pool and every table emptied
// (buffer sounds give their script buffers back). Nothing unless the new-audio flag is on.
void Audio_Quit();
// Once per frame: the engine's audio time, audio groups, the listener, the streaming threads'
// reports, fades, soft stops, emitters, recordings and play queues.
void Audio_Tick();
// Stops every voice; the game's end passes true (at once), the script call false (muted now,
// released over the next two ticks).
void Audio_StopAll(bool immediate);

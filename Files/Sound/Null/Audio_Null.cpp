// The audio engine's stand-ins until the engine is built: there are no voices to start, tick or
// stop.
#include "Files/Sound/Audio_Main.h"

void Audio_Init() {}

void Audio_Quit() {}

void Audio_Tick() {}

void Audio_StopAll(bool) {}

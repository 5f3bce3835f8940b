#include "Files/Sound/Sound_Main.h"

void Sound_Tick() {}

void Audio_StopAll(bool) {}

void SND_End() {}

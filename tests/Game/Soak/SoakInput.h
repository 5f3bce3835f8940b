#pragma once
// The soak's input: seeded random play of the whole game from its title, as a "-playback" file's
// events (support/PlaybackInput.h). Each run opens the slot screen and starts (or resumes) slot
// one; every 600 frames it clicks the title's back button and the same two points again (a play
// that went back to the title plays the world again, or ends the run at the title's first screen);
// and between them it plays at random: the game keys held or pressed (W A S D and the arrows, with
// Shift at times; K, E, Q, I, N, Escape, 1-6), letters typed, the pointer moved, left and right clicks and
// drags anywhere in the window. The same seed gives the same input.
#include <cstdint>

#include "support/PlaybackInput.h"

// Frames of the opening: the slot-screen button is clicked at the first, slot one at the second
// (the game starts, or resumes slot one); random play starts after.
constexpr int kSoakSavesClick = 10, kSlotOneClick = 20;

// The opening's clicks.
void Soak_Opening(PlaybackInput& input);
// `frames` frames of play from `seed` (the opening first).
PlaybackInput Soak_Input(uint64_t seed, int frames);

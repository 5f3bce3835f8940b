#pragma once
// Starting and stopping the mixer, and buffers made from RIFF WAVE images. Main thread.
#include "Files/Sound/QXOpenAL/QXOpenAL.h"

// Opens the output device, makes the context and makes it current. False when the mixer is
// already started or when exactly one of the two pointers is null (both are otherwise unused).
ALboolean alutInit(int* argcp, char** argv);
// Stops the device mixing, then destroys the context and closes the device. False when the mixer
// is not started.
ALboolean alutExit();

// A buffer over the sample bytes of a RIFF WAVE image (8 or 16-bit PCM, mono or stereo; the
// image must outlive the buffer). Gives its name, or 0 for an image it refuses: too short, not
// RIFF/WAVE, a chunk past the end, no "fmt " before "data", a format other than PCM, another
// sample layout.
ALuint alutCreateBufferFromFileImage(const ALvoid* image, ALsizei size);

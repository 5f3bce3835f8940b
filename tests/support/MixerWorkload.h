#pragma once
// Three threads working the mixer at once, as a game's threads would while the device mixes on
// its own thread: one plays, pauses and stops a source; one keeps four buffers streaming through
// a queue; one changes a looping source's gain and pitch and the listener's position. The mixer
// must be started (a current context whose device renders on another thread). No test framework
// here: the runner's twin runs it on SDL's audio thread too.
#include "Files/Sound/QXOpenAL/QXOpenAL.h"

struct MixerWorkloadResult
{
    ALenum error = AL_NO_ERROR; // alGetError afterwards
    ALint queued = 0;           // buffers still queued on the streaming source (4 when whole)
};

// `buffers`: six buffers of sound; the sources are made here and deleted afterwards.
MixerWorkloadResult MixerWorkload(const ALuint buffers[6]);

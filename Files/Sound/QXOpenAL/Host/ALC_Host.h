#pragma once
// What the mixer's devices ask of the host's audio: one output stream that pulls interleaved
// 32-bit float frames through a callback on the host's audio thread, and one capture stream that
// pushes mono signed 16-bit samples through a callback on the host's capture thread.
//
// The shell installs its host's functions at start-up (the host layer sits above the runtime);
// until then, and in tests that install nothing, there is no audio device: every open fails and
// the mixer falls back to its silent device. Opens, starts, stops and closes run on the main
// thread and never with the mixer's "ALC" lock held (the host runs its callbacks under its own
// device lock, and the callbacks take "ALC"). A failing call gives one line naming the host call
// and the host's own error text, kept until the next call; success gives null.

#include <cstdint>

// Fills `bytes` bytes of `stream` with output frames.
using AudioHostRender = void (*)(void* user, uint8_t* stream, int bytes);
// Receives `bytes` bytes of captured samples.
using AudioHostCapture = void (*)(void* user, const uint8_t* samples, int bytes);

struct AudioHostHooks
{
    // Opens the default output for float frames at about `wantedRate`, stopped; gives the rate
    // and channel count it plays at.
    const char* (*openOutput)(int wantedRate, AudioHostRender render, void* user, int* rate,
                              int* channels) = nullptr;
    const char* (*startOutput)() = nullptr;
    // When it returns, `render` is not running and does not run again until the next start.
    void (*stopOutput)() = nullptr;
    void (*closeOutput)() = nullptr;
    // Opens the default input for mono signed 16-bit samples, stopped; gives its rate.
    const char* (*openCapture)(AudioHostCapture capture, void* user, int* rate) = nullptr;
    const char* (*startCapture)() = nullptr;
    // When it returns, `capture` is not running and does not run again until the next start.
    void (*stopCapture)() = nullptr;
    void (*closeCapture)() = nullptr;

    // No host: nothing to open.
    static AudioHostHooks Default();
};
extern AudioHostHooks g_AudioHostHooks;

#pragma once
// The host layer under the shell and the runtime: what they ask of the desktop (windows, GL
// context, message boxes, the game's name and copyright on the window). One backend is linked:
// the null backend (HostNull.cpp) keeps the window as plain state, has no GL context to make and
// writes message boxes to standard error. Main thread only; texts are borrowed for the call.
#include <cstdint>

// Makes the main window, `width` x `height` pixels with the header's screen flags (bit 0 full
// screen). True when the window exists afterwards.
bool Host_CreateWindow(int32_t width, int32_t height, uint32_t flags);
// Destroys the main window; nothing when there is none.
void Host_DestroyWindow();
// Whether the main window exists.
bool Host_HasWindow();
// Makes the drawing context of the main window; true when drawing can start.
bool Host_InitGraphics();
// Shows `text` in a message box (one line on standard error in the null backend).
void Host_ShowMessage(const char* text);
// The game's display name (window title, menus) and copyright; null clears them.
void Host_SetGameName(const char* name);
void Host_SetCopyright(const char* copyright);

// ---- Audio output and capture ----------------------------------------------------------------
// One output stream and one capture stream, each opened stopped. The output pulls interleaved
// 32-bit float frames through `render` on the host's audio thread; capture pushes mono signed
// 16-bit samples through `capture` on the host's capture thread. The callbacks run under the
// host's own device lock, so every call below runs on the main thread and never while the caller
// holds a lock the callbacks take. A failing call gives one line naming the host call that failed,
// with the host's error text (kept until the next audio call); success gives null. The null
// backend has no audio device: every open fails.
using HostAudioRender = void (*)(void* user, uint8_t* stream, int bytes);
using HostAudioCapture = void (*)(void* user, const uint8_t* samples, int bytes);
// Opens the default output for float frames at about `wantedRate` with `user` passed to
// `render`; gives the rate and channel count it plays at.
const char* Host_AudioOpenOutput(int wantedRate, HostAudioRender render, void* user, int* rate,
                                 int* channels);
const char* Host_AudioStartOutput();
// When it returns, `render` is not running and does not run until the next start.
void Host_AudioStopOutput();
void Host_AudioCloseOutput();
// Opens the default input for mono signed 16-bit samples at the input's own rate (48000 when the
// host cannot tell), with `user` passed to `capture`; gives that rate.
const char* Host_AudioOpenCapture(HostAudioCapture capture, void* user, int* rate);
const char* Host_AudioStartCapture();
// When it returns, `capture` is not running and does not run until the next start.
void Host_AudioStopCapture();
void Host_AudioCloseCapture();

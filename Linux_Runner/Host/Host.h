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

#pragma once
// The null backend's window as plain state, for tests: what the shell asked of it, and what a
// test makes happen to it (events, a minimised window, screens, a refresh rate). No GL context.
#include <deque>
#include <string>
#include <vector>

#include "Linux_Runner/Host/Host.h"

struct NullWindow
{
    bool exists = false;
    bool shown = false;
    bool fullScreen = false;
    bool minimised = false;
    bool focus = true;
    bool resizable = true;
    bool cursorShown = true;
    bool highDpi = false;
    int32_t width = 0, height = 0; // content, points
    int32_t x = 0, y = 0;
    int32_t borderWidth = 0, borderHeight = 0;
    int32_t mouseX = 0, mouseY = 0;             // last warp, in the window
    int32_t globalMouseX = 0, globalMouseY = 0; // last warp, global
    std::string title;
    int32_t swapInterval = 0;
    int32_t swaps = 0;
    int32_t refresh = 0;               // what Host_DisplayRefresh answers
    const char* openFailure = nullptr; // Host_OpenMainWindow fails with this text when set
    std::deque<HostEvent> events;      // handed out by Host_PollEvent, oldest first
    std::vector<HostScreen> screens;
    std::vector<HostJoystick> joysticks; // attached virtual joysticks, in arrival order
    int32_t nextJoystickId = 0;
    HostLocale locale;                   // what Host_PreferredLocale answers
    std::vector<std::string> openedURLs; // every Host_OpenURL text, in order
};

// The one window; Reset puts every field back to its start value.
NullWindow& NullHost_Window();
void NullHost_Reset();

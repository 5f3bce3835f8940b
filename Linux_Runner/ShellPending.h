#pragma once
// Window globals the window-geometry module shares with the shell, kept here until that module
// provides them.
#include <cstdint>

extern bool wind_fullscreen;
extern int32_t wind_regionwidth, wind_regionheight;
extern int32_t gMainWindowCursor;
extern int32_t g_WindowMinWidth, g_WindowMaxWidth, g_WindowMinHeight, g_WindowMaxHeight;
extern int32_t g_ClientWidth, g_ClientHeight;

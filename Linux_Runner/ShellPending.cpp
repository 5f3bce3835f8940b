/*
 * Gives the shared window globals their single definition, each starting at zero or false.
 */
#include "Linux_Runner/ShellPending.h"

bool wind_fullscreen = false;
int32_t wind_regionwidth = 0, wind_regionheight = 0;
int32_t gMainWindowCursor = 0;
int32_t g_WindowMinWidth = 0, g_WindowMaxWidth = 0, g_WindowMinHeight = 0, g_WindowMaxHeight = 0;
int32_t g_ClientWidth = 0, g_ClientHeight = 0;

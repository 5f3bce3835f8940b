// The window scenario: the shell's window entry points called at fixed steps of a running game.
#include <cstdarg>
#include <cstdio>

#include "Files/Base/RunFlags.h"
#include "Files/Run/Run_Main.h"
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/MainWindow.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Linux_Runner/WindowEntryPoints.h"
#include "twin/TwinScenarios.h"

void Twin_Print(const char* format, ...)
{
    std::printf("twin: ");
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

namespace
{
void PrintSize(const char* what)
{
    int32_t width = 0, height = 0;
    Host_GetWindowContentSize(&width, &height);
    Twin_Print("%s %d %d region %d %d window %d %d", what, g_WindowWidth, g_WindowHeight, wind_regionwidth,
               wind_regionheight, width, height);
}

void PrintPosition(const char* what)
{
    Twin_Print("%s %d %d", what, GetWindowX(), GetWindowY());
}
} // namespace

void Twin_WindowStep()
{
    static int step = 0;
    switch (++step)
    {
    case 1:
        PrintSize("start");
        break;
    case 2:
        SetWindowSize(800, 600);
        PrintSize("size");
        break;
    case 3:
        // The same size again changes nothing (no fitting line between the marks).
        Twin_Print("same size");
        SetWindowSize(800, 600);
        Twin_Print("same size done");
        break;
    case 4:
        SetWindowPosition(100, 50);
        PrintPosition("position");
        break;
    case 5:
        Window_Center();
        PrintPosition("centred");
        break;
    case 6:
        safeToggleFullScreen();
        Twin_Print("full screen %d %d", wind_fullscreen ? 1 : 0, Host_IsFullScreen() ? 1 : 0);
        break;
    case 7:
        // Kept for after full screen; moving and centring (now at 640 x 480) are ignored.
        SetWindowSize(640, 480);
        SetWindowPosition(10, 10);
        Window_Center();
        break;
    case 8:
        // The wanted state is windowed: the reset leaves full screen and applies the waiting size.
        wind_fullscreen = false;
        GraphicsResetM();
        Twin_Print("full screen %d %d", wind_fullscreen ? 1 : 0, Host_IsFullScreen() ? 1 : 0);
        PrintSize("after reset");
        PrintPosition("after reset at");
        break;
    default:
        New_Room = ROOM_END_GAME;
        break;
    }
}

// The window scenarios: the shell's window entry points, and the window built-ins as compiled
// events call them, at fixed steps of a running game.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Function.h"
#include "Files/Code/QXKSC.h"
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

QXRValue Twin_CallBuiltin(CInstance* self, const char* name, std::vector<QXRValue> args)
{
    std::vector<QXRValue*> pointers;
    for (QXRValue& arg : args)
        pointers.push_back(&arg);
    QXRValue result;
    QXKSC_CallLegacyFunction(self, self, result, int(pointers.size()), Function_Find(name), pointers.data());
    return result;
}

namespace
{

QXRValue Number(double value)
{
    return QXRValue(value);
}

void PrintWindow(CInstance* self, const char* what)
{
    int32_t width = 0, height = 0;
    Host_GetWindowContentSize(&width, &height);
    Twin_Print("%s size %d %d at %d %d full %d %d", what, width, height,
               int(Twin_CallBuiltin(self, "window_get_x").val),
               int(Twin_CallBuiltin(self, "window_get_y").val),
               int(Twin_CallBuiltin(self, "window_get_fullscreen").val), Host_IsFullScreen() ? 1 : 0);
}
} // namespace

void Twin_WindowRowsStep(CInstance* self)
{
    static int step = 0;
    switch (++step)
    {
    case 1:
    {
        QXRValue caption;
        caption = "\"Title\"";
        Twin_CallBuiltin(self, "window_set_caption", {caption});
        const QXRValue stored = Twin_CallBuiltin(self, "window_get_caption");
        Twin_Print("caption [%s] title [%s]", RValue_Text(&stored), Host_WindowTitle().c_str());
        break;
    }
    case 2:
        Twin_CallBuiltin(self, "window_set_size", {Number(800), Number(600)});
        Twin_CallBuiltin(self, "window_set_position", {Number(100), Number(50)});
        PrintWindow(self, "set");
        break;
    case 3:
        // Neither side may be 0: the window stays as it is.
        Twin_CallBuiltin(self, "window_set_size", {Number(0), Number(600)});
        PrintWindow(self, "zero");
        break;
    case 4:
        // Only asked: the frame loop switches before the next frame.
        Twin_CallBuiltin(self, "window_set_fullscreen", {Number(1)});
        PrintWindow(self, "asked");
        break;
    case 5:
        PrintWindow(self, "switched");
        Twin_CallBuiltin(self, "window_set_fullscreen", {Number(0)});
        break;
    case 6:
        PrintWindow(self, "back");
        break;
    default:
        New_Room = ROOM_END_GAME;
        break;
    }
}

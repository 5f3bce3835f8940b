// The GUI-layer, device-mouse, application-surface and runner-player built-ins, and the answers
// that are fixed on a desktop (focus, permissions, extension stubs).
#include "Files/Function/Function_GUI.h"

#include <cmath>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/RefString.h"
#include "Files/Function/Function_Callbacks.h"
#include "Files/Function/Function_Device.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_Quixal_Rows.h"
#include "Files/Graphics/Graphics_ViewSetup.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/Device.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/LoadSave.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Runner.h"

namespace
{
// An offset of exactly 2^31 stands for "not given".
constexpr float kNoOffset = 2147483648.0f;
// Launch paths are built in buffers of this size.
constexpr int kLaunchPath = 1024;

bool IsDevice(int32_t device)
{
    return uint32_t(device) < uint32_t(kInputDevices);
}

void ResetGUIScaling()
{
    g_GUI_Xoffset = g_GUI_Yoffset = kNoOffset;
    g_GUI_X_Scale = g_GUI_Y_Scale = 1.0f;
}

// Inside the GUI draw events a change is applied at once; elsewhere the next GUI phase picks it
// up.
void ApplyGUIChange()
{
    if (g_InGUI_Zone) Calc_GUI_Scale();
}

// The GUI coordinate of the device's pointer, floored in single precision; false for a device
// outside 0-9.
bool PointerInGUI(int32_t device, float& gx, float& gy)
{
    if (!IsDevice(device)) return false;
    ConvertRawToGUI(float(g_MousePosX[device]), float(g_MousePosY[device]), gx, gy);
    gx = std::floor(gx);
    gy = std::floor(gy);
    return true;
}
} // namespace

int32_t GetRawMouseX(int32_t device)
{
    return IsDevice(device) ? g_MousePosX[device] : 0;
}

int32_t GetRawMouseY(int32_t device)
{
    return IsDevice(device) ? g_MousePosY[device] : 0;
}

void ConvertRawToGUI(float x, float y, float& gx, float& gy)
{
    const float* m = g_ScreenToGUITransform.m;
    gx = x * m[0] + y * m[4] + m[12];
    gy = x * m[1] + y * m[5] + m[13];
}

// Language, permissions, density and the GUI layer.

BUILTIN_ROUTINE(F_Quixal_GetLanguage)
{
    QXCreateString(&result, GetLanguageString());
}

BUILTIN_ROUTINE(F_Quixal_GetRegion)
{
    QXCreateString(&result, GetRegionString());
}

// A desktop has no permissions to ask for: 0 without reading the argument.
BUILTIN_ROUTINE(F_Quixal_RequestPermission)
{
    ReplaceReal(result, 0);
}

BUILTIN_ROUTINE(F_Quixal_CheckPermission)
{
    ReplaceReal(result, 0);
}

BUILTIN_ROUTINE(F_CodeIsCompiled)
{
    ReplaceReal(result, 1);
}

BUILTIN_ROUTINE(F_Quixal_GetDPIX)
{
    ReplaceReal(result, GetDPIX());
}

BUILTIN_ROUTINE(F_Quixal_GetDPIY)
{
    ReplaceReal(result, GetDPIY());
}

BUILTIN_ROUTINE(F_Quixal_SetGUISize)
{
    const ArgumentView arg(argc, args);
    const int32_t width = arg.Int32(0);
    const int32_t height = arg.Int32(1);
    g_GUI_Width = width;
    g_GUI_Height = height;
    g_GUI_Maximise = false;
    ResetGUIScaling();
    ApplyGUIChange();
    ReplaceReal(result, 0);
}

BUILTIN_ROUTINE(F_Quixal_GetGUIWidth)
{
    ReplaceReal(result, g_GUI_Width >= 0 ? g_GUI_Width : g_ApplicationWidth);
}

BUILTIN_ROUTINE(F_Quixal_GetGUIHeight)
{
    ReplaceReal(result, g_GUI_Height >= 0 ? g_GUI_Height : g_ApplicationHeight);
}

// Reads as many of (x scale, y scale, x offset, y offset) as the call gives; the rest keep their
// defaults (scale 1, offset not given).
BUILTIN_ROUTINE(F_Quixal_SetGUIMaximise)
{
    const ArgumentView arg(argc, args);
    float values[4] = {1.0f, 1.0f, kNoOffset, kNoOffset};
    for (int i = 0; i < 4 && arg.Has(i); ++i)
        values[i] = arg.Float(i);
    g_GUI_Maximise = true;
    g_GUI_Width = g_GUI_Height = -1;
    g_GUI_X_Scale = values[0];
    g_GUI_Y_Scale = values[1];
    g_GUI_Xoffset = values[2];
    g_GUI_Yoffset = values[3];
    ApplyGUIChange();
}

// The device mouse.

BUILTIN_ROUTINE(F_Quixal_MouseCheckButton)
{
    const ArgumentView arg(argc, args);
    const int32_t button = arg.Int32(1);
    F_CheckMouseButton_Common(result, self, other, button, arg.Int32(0));
}

BUILTIN_ROUTINE(F_Quixal_MouseCheckButtonPressed)
{
    const ArgumentView arg(argc, args);
    const int32_t button = arg.Int32(1);
    F_CheckMouseButtonPressed_Common(result, self, other, button, arg.Int32(0));
}

BUILTIN_ROUTINE(F_Quixal_MouseCheckButtonReleased)
{
    const ArgumentView arg(argc, args);
    const int32_t button = arg.Int32(1);
    F_CheckMouseButtonReleased_Common(result, self, other, button, arg.Int32(0));
}

BUILTIN_ROUTINE(F_Quixal_MouseX)
{
    ReplaceReal(result, GR_Window_Views_Mouse_Get_X(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_Quixal_MouseY)
{
    ReplaceReal(result, GR_Window_Views_Mouse_Get_Y(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_Quixal_MouseXRaw)
{
    ReplaceReal(result, GetRawMouseX(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_Quixal_MouseYRaw)
{
    ReplaceReal(result, GetRawMouseY(ArgumentView(argc, args).Int32(0)));
}

// A device outside 0-9 sets no result.
BUILTIN_ROUTINE(F_MouseXToGUI)
{
    float gx = 0, gy = 0;
    if (PointerInGUI(ArgumentView(argc, args).Int32(0), gx, gy)) ReplaceReal(result, gx);
}

BUILTIN_ROUTINE(F_MouseYToGUI)
{
    float gx = 0, gy = 0;
    if (PointerInGUI(ArgumentView(argc, args).Int32(0), gx, gy)) ReplaceReal(result, gy);
}

// Pause and focus.

BUILTIN_ROUTINE(F_Quixal_OSPauseEvent)
{
    ReplaceReal(result, OSPauseEventRegistered() ? 1 : 0);
}

// A desktop window answers as focused, whatever the window system says.
BUILTIN_ROUTINE(F_Quixal_OSHasFocus)
{
    ReplaceReal(result, 1);
}

// Release mode and the application surface.

// Debug mode for values below 0.5 and for NaN (the comparison is false), release from 0.5 up.
BUILTIN_ROUTINE(F_KSCReleaseMode)
{
    const double flag = ArgumentView(argc, args).Real(0);
    SetDebugMode(!(flag >= 0.5));
}

BUILTIN_ROUTINE(F_KSCApplicationSurfaceDrawEnable)
{
    g_Application_Surface_Autodraw = ArgumentView(argc, args).Real(0) > 0.5;
}

BUILTIN_ROUTINE(F_ApplicationGetPos)
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Get_FullScreenOffset(left, top, right, bottom);
    const double edges[4] = {double(left), double(top), double(right), double(bottom)};
    CreateArray(result, 4, edges);
}

// The request takes effect at the start of the next frame; the size to come back to is taken
// only when an enabled surface is switched off.
BUILTIN_ROUTINE(F_AppSurfaceEnable)
{
    const bool enable = ArgumentView(argc, args).Real(0) > 0.5;
    if (g_AppSurfaceEnabled && !enable)
    {
        g_OldApplicationWidth = g_ApplicationWidth;
        g_OldApplicationHeight = g_ApplicationHeight;
    }
    g_AppSurfaceEnabled = enable;
}

BUILTIN_ROUTINE(F_AppSurfaceIsEnabled)
{
    ReplaceReal(result, g_AppSurfaceEnabled ? 1 : 0);
}

// The runner player.

// Launches `game` once this frame ends: the save area's file when it is there (or the bundle does
// not have one either), else the bundle's. The game to come back to is the one this process
// started with. A name the file layer refuses launches nothing.
BUILTIN_ROUTINE(F_PlayerRun)
{
    const ArgumentView arg(argc, args);
    const char* game = arg.String(0);
    arg.String(1); // the save folder: no meaning on this platform
    char path[kLaunchPath] = "";
    if (LoadSave::SaveFileExists(game) || !LoadSave::BundleFileExists(game))
        LoadSave::_GetSaveFileName(path, sizeof path, game);
    else
        LoadSave::_GetBundleFileName(path, sizeof path, game);
    QXStrFree(g_pExecuteGame);
    QXStrFree(g_pExitGame);
    g_pExecuteGame = g_pExitGame = nullptr;
    const char* back = g_pOrigName ? g_pOrigName : "";
    // The names go on a command line in quotes: one holding a quote cannot be launched.
    if (path[0] == '\0' || std::strchr(path, '"') || std::strchr(back, '"'))
    {
        dbg_csol->Output("qxg_player_run: the game cannot be launched from this name\n");
        return;
    }
    g_pExecuteGame = QXStrDup(path);
    g_pExitGame = QXStrDup(back);
    dbg_csol->Output("Launching game from qxg_player_run..\n");
}

BUILTIN_ROUTINE(F_PlayerRestarted)
{
    ReplaceReal(result, g_FirstRun ? 0 : 1);
}

BUILTIN_ROUTINE(F_PlayerGetLaunchArgs)
{
    QXCreateString(&result, g_pPlayerLaunchArg ? g_pPlayerLaunchArg : "");
}

// Extension stubs.

BUILTIN_ROUTINE(F_ExtensionStubFuncReal)
{
    ReplaceReal(result, 0);
}

// The empty string with no shared text.
BUILTIN_ROUTINE(F_ExtensionStubFuncString)
{
    QXCreateString(&result, static_cast<RefString*>(nullptr));
}

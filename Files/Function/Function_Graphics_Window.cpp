// Display, window and screen-capture built-ins. The display has one fixed mode here: its setters
// change nothing, answer 0 and reset graphics at once. The window rows keep their settings in the
// window layer (Graphics_Window.h), which hands window operations to the shell. The capture rows
// read the frame being drawn (the batch drawn first) and write PNG files into the save area.
#include <algorithm>
#include <cstdlib>

#include "Files/Code/RefString.h"
#include "Files/Function/Function_Device.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Graphics_Rows.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Image.h"
#include "Files/Run/Run_Main.h"
#include "Files/Support/Timing.h"
#include "Files/Variable/Variable_GameState.h"
#include "Platform/MemoryManager.h"

using namespace FGraphics;

namespace FGraphics
{
namespace
{
// The window is always shown on this platform.
constexpr bool kWindowVisible = true;

// The display setters: the mode stays as it is, the answer is 0 whatever the display said, and
// graphics is reset at once (every surface is freed).
void DisplayChanged(RValue& result)
{
    ReplaceReal(result, 0);
    GR_D3D_Reset();
}

// Grabs the rectangle (x, y, width, height) of the frame being drawn, clipped to its frame
// buffer, with every pixel made opaque, and writes it as a PNG file named `name` in the save
// area at the size the grab gave. Nothing when nothing of it lies on the frame buffer.
void SaveGrab(const char* name, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const int32_t left = std::max(x, 0), top = std::max(y, 0);
    const int32_t right = int32_t(std::min<int64_t>(int64_t(x) + width, g_CurrFBOWidth));
    const int32_t bottom = int32_t(std::min<int64_t>(int64_t(y) + height, g_CurrFBOHeight));
    int32_t grabbedWidth = right - left, grabbedHeight = bottom - top;
    if (grabbedWidth <= 0 || grabbedHeight <= 0) return;
    uint8_t* pixels =
        Graphics::GrabScreenRect(grabbedWidth, grabbedHeight, left, top, &grabbedWidth, &grabbedHeight);
    if (!pixels) return;
    SetImageALPHA(pixels, grabbedWidth, grabbedHeight);
    WritePNG32(name, pixels, grabbedWidth, grabbedHeight);
    MemoryManager::Free(pixels);
}

// The pixel of the current target at room position (x, y) through the view being drawn
// (0xAABBGGRR); 0 outside the target.
uint32_t PixelAt(const ArgumentView& a)
{
    const float roomX = a.Float(0), roomY = a.Float(1);
    int32_t x = 0, y = 0;
    GR_Window_View_Convert_World(Current_View, roomX, roomY, x, y);
    if (x < 0 || y < 0 || x >= g_CurrFBOWidth || y >= g_CurrFBOHeight) return 0;
    return GR_D3D_GetPixel(x, y);
}
} // namespace
} // namespace FGraphics

void SetImageALPHA(uint8_t* pixels, int32_t width, int32_t height)
{
    const int64_t count = int64_t(std::max(width, 0)) * std::max(height, 0);
    for (int64_t i = 0; i < count; ++i)
        pixels[i * 4 + 3] = 255;
}

void ImageBGRAtoRGBA(uint8_t* pixels, int32_t width, int32_t height)
{
    const int64_t count = int64_t(std::max(width, 0)) * std::max(height, 0);
    for (int64_t i = 0; i < count; ++i)
        std::swap(pixels[i * 4], pixels[i * 4 + 2]);
}

// ---- Display -------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_DisplayGetWidth)
{
    ReplaceReal(result, double(Graphics_DisplayWidth()));
}

BUILTIN_ROUTINE(F_DisplayGetHeight)
{
    ReplaceReal(result, double(Graphics_DisplayHeight()));
}

BUILTIN_ROUTINE(F_DisplayGetColordepth)
{
    ReplaceReal(result, double(DisplayColorDepth()));
}

BUILTIN_ROUTINE(F_DisplayGetFrequency)
{
    ReplaceReal(result, double(DisplayFrequency()));
}

BUILTIN_ROUTINE(F_DisplayGetOrientation)
{
    ReplaceReal(result, double(GetOrientation()));
}

BUILTIN_ROUTINE(F_DisplaySetSize)
{
    const ArgumentView a(argc, args);
    const int32_t width = a.Int32(0), height = a.Int32(1);
    DisplaySetSize(width, height);
    DisplayChanged(result);
}

BUILTIN_ROUTINE(F_DisplaySetColordepth)
{
    DisplaySetColorDepth(ArgumentView(argc, args).Int32(0));
    DisplayChanged(result);
}

BUILTIN_ROUTINE(F_DisplaySetFrequency)
{
    DisplaySetFrequency(ArgumentView(argc, args).Int32(0));
    DisplayChanged(result);
}

BUILTIN_ROUTINE(F_DisplaySetAll)
{
    const ArgumentView a(argc, args);
    const int32_t width = a.Int32(0), height = a.Int32(1), frequency = a.Int32(2), depth = a.Int32(3);
    DisplaySet(width, height, frequency, depth);
    DisplayChanged(result);
}

BUILTIN_ROUTINE(F_DisplayTestAll)
{
    const ArgumentView a(argc, args);
    const int32_t width = a.Int32(0), height = a.Int32(1), frequency = a.Int32(2), depth = a.Int32(3);
    DisplayTest(width, height, frequency, depth);
    ReplaceReal(result, 0);
}

// The reset itself waits for the frame loop, before the next frame.
BUILTIN_ROUTINE(F_DisplayReset)
{
    const ArgumentView a(argc, args);
    const int32_t antialias = a.Int32(0);
    const bool vsync = a.Bool(1);
    Graphics::SetMultiSample(antialias & 0xFF);
    g_Sync = vsync ? 1 : 0;
    g_DoReset = 1;
}

// display_mouse_get_x and _y: the display has no pointer of its own here.
BUILTIN_ROUTINE(F_DisplayMouseGetX)
{
    ReplaceReal(result, 0);
}

BUILTIN_ROUTINE(F_DisplayMouseSet) {}

BUILTIN_ROUTINE(F_DrawGetWindowsVertexBufferMethod)
{
    ReplaceReal(result, 0);
}

BUILTIN_ROUTINE(F_DrawGetWindowsAlternateSync)
{
    ReplaceReal(result, 0);
}

BUILTIN_ROUTINE(F_DrawSetWindowsVertexBufferMethod)
{
    ReplaceReal(result, 0);
}

BUILTIN_ROUTINE(F_DrawSetWindowsAlternateSync)
{
    ReplaceReal(result, 0);
}

BUILTIN_ROUTINE(F_DisplaySetUIVisibility)
{
    ReplaceReal(result, 0);
}

// 0 paces frames by sleeping, 1 by the display's swap interval; other methods change nothing.
BUILTIN_ROUTINE(F_DisplaySetTimingMethod)
{
    const int32_t method = ArgumentView(argc, args).Int32(0);
    if (method == 0) g_UseSleepTiming = true;
    if (method == 1) g_UseSleepTiming = false;
}

BUILTIN_ROUTINE(F_DisplayGetTimingMethod)
{
    ReplaceReal(result, g_UseSleepTiming ? 0 : 1);
}

BUILTIN_ROUTINE(F_DisplaySetSleepMargin)
{
    g_SleepMargin = ArgumentView(argc, args).Int32(0);
}

BUILTIN_ROUTINE(F_DisplayGetSleepMargin)
{
    ReplaceReal(result, double(g_SleepMargin.load()));
}

// ---- Window --------------------------------------------------------------------------------

// window_set_visible, _showborder, _showicons, _stayontop and _sizeable: the window keeps its
// style on this platform.
BUILTIN_ROUTINE(F_WindowSetVisible) {}

BUILTIN_ROUTINE(F_WindowGetVisible)
{
    ReplaceReal(result, kWindowVisible ? 1 : 0);
}

// window_get_showborder, _showicons, _stayontop and _sizeable.
BUILTIN_ROUTINE(F_WindowGetShowborder)
{
    ReplaceReal(result, 0);
}

BUILTIN_ROUTINE(F_WindowDefault) {}

BUILTIN_ROUTINE(F_WindowSetFullscreen)
{
    GR_Window_Set_FullScreen(ArgumentView(argc, args).Bool(0));
}

BUILTIN_ROUTINE(F_WindowGetFullscreen)
{
    ReplaceReal(result, GR_Window_Get_FullScreen() ? 1 : 0);
}

// A missing caption stores the empty text.
BUILTIN_ROUTINE(F_WindowSetCaption)
{
    const ArgumentView a(argc, args);
    QXKSC_window_set_caption(a.Has(0) ? a.String(0) : "");
}

BUILTIN_ROUTINE(F_WindowGetCaption)
{
    const char* caption = GR_Window_Get_Caption();
    FREE_RValue(&result);
    QXCreateString(&result, caption ? caption : "");
}

BUILTIN_ROUTINE(F_WindowSetCursor)
{
    GR_Window_Set_Cursor(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_WindowGetCursor)
{
    ReplaceReal(result, double(GR_Window_Get_Cursor()));
}

BUILTIN_ROUTINE(F_WindowSetColor)
{
    GR_Window_Set_Color(uint32_t(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_WindowGetColor)
{
    ReplaceReal(result, double(GR_Window_Get_Color() & 0xFFFFFFu));
}

BUILTIN_ROUTINE(F_WindowSetMinWidth)
{
    GR_Window_Set_Min_Width(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_WindowSetMaxWidth)
{
    GR_Window_Set_Max_Width(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_WindowSetMinHeight)
{
    GR_Window_Set_Min_Height(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_WindowSetMaxHeight)
{
    GR_Window_Set_Max_Height(ArgumentView(argc, args).Int32(0));
}

// The shell ignores the move in full screen.
BUILTIN_ROUTINE(F_WindowSetPosition)
{
    const ArgumentView a(argc, args);
    const int32_t x = a.Int32(0), y = a.Int32(1);
    GR_Window_Set_Position(x, y);
}

BUILTIN_ROUTINE(F_WindowSetSize)
{
    const ArgumentView a(argc, args);
    const int32_t width = a.Int32(0), height = a.Int32(1);
    GR_Window_Set_Size(width, height);
}

BUILTIN_ROUTINE(F_WindowSetRectangle)
{
    const ArgumentView a(argc, args);
    const int32_t x = a.Int32(0), y = a.Int32(1), width = a.Int32(2), height = a.Int32(3);
    GR_Window_Set_Rectangle(x, y, width, height);
}

BUILTIN_ROUTINE(F_WindowCenter)
{
    GR_Window_Center();
}

BUILTIN_ROUTINE(F_WindowGetX)
{
    ReplaceReal(result, double(GR_Window_Get_X()));
}

BUILTIN_ROUTINE(F_WindowGetY)
{
    ReplaceReal(result, double(GR_Window_Get_Y()));
}

BUILTIN_ROUTINE(F_WindowGetWidth)
{
    ReplaceReal(result, GetBrowserWidthM());
}

BUILTIN_ROUTINE(F_WindowGetHeight)
{
    ReplaceReal(result, GetBrowserHeightM());
}

// Eight reals per screen: the part of the rectangle on it, then the screen's own rectangle.
BUILTIN_ROUTINE(F_DisplayGetVisibleRects)
{
    const ArgumentView a(argc, args);
    const double x1 = a.Real(0), y1 = a.Real(1), x2 = a.Real(2), y2 = a.Real(3);
    double* rects = nullptr;
    const int32_t screens = GR_Display_Get_Visible_Rects(x1, y1, x2, y2, &rects);
    FREE_RValue(&result);
    CreateArray(result, rects ? screens * 8 : 0, rects);
    std::free(rects);
}

BUILTIN_ROUTINE(F_WindowMouseGetX)
{
    ReplaceReal(result, double(GR_Window_Mouse_Get_X()));
}

BUILTIN_ROUTINE(F_WindowMouseGetY)
{
    ReplaceReal(result, double(GR_Window_Mouse_Get_Y()));
}

BUILTIN_ROUTINE(F_WindowMouseSet)
{
    const ArgumentView a(argc, args);
    const int32_t x = a.Int32(0), y = a.Int32(1);
    GR_Window_Mouse_Set(x, y);
}

BUILTIN_ROUTINE(F_WindowViewMouseGetX)
{
    ReplaceReal(result, double(GR_Window_View_Mouse_Get_X(ArgumentView(argc, args).Int32(0))));
}

BUILTIN_ROUTINE(F_WindowViewMouseGetY)
{
    ReplaceReal(result, double(GR_Window_View_Mouse_Get_Y(ArgumentView(argc, args).Int32(0))));
}

BUILTIN_ROUTINE(F_WindowViewsMouseGetX)
{
    ReplaceReal(result, double(GR_Window_Views_Mouse_Get_X(0)));
}

BUILTIN_ROUTINE(F_WindowViewsMouseGetY)
{
    ReplaceReal(result, double(GR_Window_Views_Mouse_Get_Y(0)));
}

// The pointer is placed through the views by window_mouse_set only on this platform.
BUILTIN_ROUTINE(F_WindowViewMouseSet) {}

BUILTIN_ROUTINE(F_WindowViewsMouseSet) {}

void QXKSC_window_set_caption(const char* caption)
{
    GR_Window_Set_Caption(caption ? caption : "", false);
}

// ---- Capture -------------------------------------------------------------------------------

// The part of the window that shows the application surface (all of it unless letterboxed).
BUILTIN_ROUTINE(F_ScreenSave)
{
    const char* name = ArgumentView(argc, args).String(0);
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Get_FullScreenOffset(left, top, right, bottom);
    SaveGrab(name, left, top, right - left, bottom - top);
}

// Negative corners move to 0, shortening the sides; the sides are cut to the window.
BUILTIN_ROUTINE(F_ScreenSavePart)
{
    const ArgumentView a(argc, args);
    const char* name = a.String(0);
    int64_t x = a.Int32(1), y = a.Int32(2), width = a.Int32(3), height = a.Int32(4);
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min<int64_t>(width, int64_t(GetBrowserWidthM()) - x);
    height = std::min<int64_t>(height, int64_t(GetBrowserHeightM()) - y);
    if (width <= 0 || height <= 0) return;
    SaveGrab(name, int32_t(x), int32_t(y), int32_t(width), int32_t(height));
}

BUILTIN_ROUTINE(F_DrawGetPixel)
{
    ReplaceReal(result, double(PixelAt(ArgumentView(argc, args)) & 0xFFFFFFu));
}

BUILTIN_ROUTINE(F_DrawGetPixelExt)
{
    ReplaceReal(result, double(PixelAt(ArgumentView(argc, args))));
}

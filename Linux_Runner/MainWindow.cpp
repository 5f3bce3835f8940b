// The main window: setup from the screen flags, titles, fitting, resizing, full screen, pointer.
#include "Linux_Runner/MainWindow.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Run/Header.h"
#include "Files/Run/Run_Main.h"
#include "Linux_Runner/GLView.h"
#include "Linux_Runner/Host/Host.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Linux_Runner/WindowEntryPoints.h"

// Sizes and titles the game window, switches it to full screen and back, and hides or shows the
// system pointer, all through Host_ calls. setWindowOptions turns the screen flags into settings
// and raises PassedInitialSetup last; from then on windowWillResize holds a window without flag
// 0x40 at its current size. A new room size goes through updateRoomSize, which fits the window
// with setContentSize but renders at the unfitted size. hideMouseCursor and showMouseCursor share
// g_CursorHidden, and applyCursorRule chooses between them.
bool g_FS_Flags_AllowDockAndMenuPopup = false;
bool PassedInitialSetup = false;
bool g_CursorHidden = false;
bool g_NeedsResizeAfterFullScreen = false;
double g_backingScaleFactor = 1.0;
int32_t g_WindowWidth = 0, g_WindowHeight = 0;

namespace
{
std::string s_gameName;
std::string s_copyright;
bool s_hasCopyright = false;

bool Flag(uint32_t bit)
{
    return (g_InitialScreenFlags & bit) != 0;
}

// The usable area of the window's screen; false without a screen.
bool UsableArea(HostScreen* screen)
{
    const std::vector<HostScreen> screens = Host_Screens();
    // Must come before the clamp, whose upper bound would be -1 with no screens, below its lower
    // bound of 0.
    if (screens.empty()) return false;
    const size_t display = size_t(std::clamp<int32_t>(Host_WindowDisplay(), 0, int32_t(screens.size()) - 1));
    *screen = screens[display];
    return true;
}

// A size limit applied to a proposed size: at least the minimum, at most a maximum of 1 or more.
int32_t Limit(int32_t proposed, int32_t minimum, int32_t maximum)
{
    int32_t size = std::max(proposed, minimum);
    // The maximum is applied last, so it wins a conflict: a minimum of 800 with a maximum of 640
    // gives 640.
    if (maximum >= 1) size = std::min(size, maximum);
    return size;
}
} // namespace

void setWindowOptions()
{
    if (Flag(0x100)) g_FS_Flags_AllowDockAndMenuPopup = true;
    Window_Center();
    const bool interpolate = Flag(0x8);
    g_InterpolatePixels = interpolate;
    std::fill(std::begin(set_texlinear), std::end(set_texlinear), uint8_t(interpolate ? 1 : 0));
    if (!Flag(0x20)) hideMouseCursor();
    setWaitForVBlank(Flag(0x2));
    g_Sync = Flag(0x2) ? 1 : 0;
    Host_SetWindowResizable(Flag(0x40));
    PassedInitialSetup = true;
}

void propagateGameName(const char* name)
{
    const char* shown = name;
    // Only a null name falls through to the bundle; an empty one is kept as the title.
    if (!shown) shown = Host_BundleValue("CFBundleDisplayName");
    if (!shown) shown = Host_BundleValue("CFBundleName");
    s_gameName = shown ? shown : "";
    Host_SetWindowTitle(s_gameName.c_str());
    Host_SetMessageTitle(s_gameName.c_str());
}

void propagateCopyright(const char* text)
{
    s_hasCopyright = text != nullptr;
    s_copyright = text ? text : "";
}

const char* DisplayedGameName()
{
    // The pointer is into s_gameName, so it must not be kept across the next propagateGameName.
    return s_gameName.c_str();
}

const char* DisplayedCopyright()
{
    return s_hasCopyright ? s_copyright.c_str() : nullptr;
}

// With 2000 x 1500 into 1000 x 600, the width step divides by 2 and gives 1000 x 750, then the
// height step divides by 1.25 and gives 800 x 600. The second step can only narrow the width
// further, so the first limit still holds.
ContentSize FitContentSize(double width, double height, double availableWidth, double availableHeight)
{
    if (availableWidth <= 0 || availableHeight <= 0) return {width, height};
    if (width > availableWidth)
    {
        const float s = float(width / availableWidth);
        height = height / s;
        width = availableWidth;
    }
    if (height > availableHeight)
    {
        const float t = float(height / availableHeight);
        width = width / t;
        height = availableHeight;
    }
    return {width, height};
}

void setContentSize()
{
    HostScreen screen;
    double availableWidth = 0, availableHeight = 0;
    if (UsableArea(&screen))
    {
        int32_t borderWidth = 0, borderHeight = 0;
        Host_GetWindowBorders(&borderWidth, &borderHeight);
        availableWidth = screen.usableWidth;
        availableHeight = screen.usableHeight - borderHeight;
    }
    // Nor may the drawable outgrow the device's largest viewport, screen or none.
    const double scale = std::max(1.0, g_backingScaleFactor);
    // Viewport limits are in pixels and window sizes in points: a limit of 16384 at scale 2 allows
    // 8192 points.
    const double largestWidth = g_MaxViewportWidth / scale, largestHeight = g_MaxViewportHeight / scale;
    // An availability of 0 or less leaves the viewport as the only limit; taking the minimum with
    // it would make FitContentSize skip fitting altogether.
    availableWidth = availableWidth > 0 ? std::min(availableWidth, largestWidth) : largestWidth;
    availableHeight = availableHeight > 0 ? std::min(availableHeight, largestHeight) : largestHeight;
    const ContentSize size =
        FitContentSize(g_InitialScreenSizeX, g_InitialScreenSizeY, availableWidth, availableHeight);
    dbg_csol->Output("Setting content size to %f %f\n", size.width, size.height);
    // The fraction is dropped, not rounded, so 1422.2 becomes 1422 and the content does not grow
    // past the fitted size.
    Host_SetWindowContentSize(int32_t(size.width), int32_t(size.height));
}

void updateRoomSize()
{
    const double width = g_InitialScreenSizeX, height = g_InitialScreenSizeY;
    setContentSize();
    applyCursorRule();
    if (Host_IsFullScreen())
    {
        HostScreen screen;
        if (!UsableArea(&screen)) screen = HostScreen{};
        dbg_csol->Output("updateRoomSize setting new style glView frame to width %d height %d\n",
                         screen.width, screen.height);
    }
    else
    {
        dbg_csol->Output("Not updating glView as not fullscreen (1)\n");
    }
    // The room size goes in as read on entry, so a window shrunk to fit the screen does not lower
    // the render size.
    setRenderSize(width, height);
}

void mainWindowResized(int32_t width, int32_t height)
{
    dbg_csol->Output("window width = %f, window height = %f\n", double(width), double(height));
    if (width > 0 && height > 0) reshape();
}

ContentSize windowWillResize(int32_t width, int32_t height)
{
    // The Resized handler in the shell compares this result with the size the window took and,
    // where they differ, sets the window to the result.
    if (!PassedInitialSetup || Flag(0x40))
        return {double(Limit(width, g_WindowMinWidth, g_WindowMaxWidth)),
                double(Limit(height, g_WindowMinHeight, g_WindowMaxHeight))};
    int32_t currentWidth = 0, currentHeight = 0;
    Host_GetWindowContentSize(&currentWidth, &currentHeight);
    return {double(currentWidth), double(currentHeight)};
}

bool useOldSchoolFullScreenSwitching()
{
    return false;
}

void toggleFullScreen()
{
    if (!Host_IsFullScreen())
    {
        HostScreen screen;
        if (!UsableArea(&screen)) screen = HostScreen{};
        dbg_csol->Output("window will enter setting glView frame to width %d height %d\n", screen.width,
                         screen.height);
        applyCursorRule();
        // A refused switch returns before wind_fullscreen changes, so the flag does not claim a
        // mode the host did not enter.
        if (!Host_SetFullScreen(true)) return;
        wind_fullscreen = true;
        dbg_csol->Output("windowDidEnterFullScreen\n");
        reshape();
        return;
    }
    setContentSize();
    if (!Host_SetFullScreen(false)) return;
    if (g_NeedsResizeAfterFullScreen)
    {
        dbg_csol->Output("Call to updateRoomSize as we exited full screen\n");
        // updateRoomSize calls setContentSize itself, so only the other branch has to ask for the
        // size again.
        updateRoomSize();
    }
    else
    {
        // Asked again once windowed: a window system that does not give the window its windowed
        // size back by itself (SDL's offscreen driver) would keep the screen's.
        setContentSize();
    }
    wind_fullscreen = false;
    reshape();
}

void safeToggleFullScreen()
{
    if (Flag(0x80)) toggleFullScreen();
}

void hideMouseCursor()
{
    if (g_CursorHidden) return;
    g_CursorHidden = true;
    Host_ShowCursor(false);
}

void showMouseCursor()
{
    if (!g_CursorHidden) return;
    g_CursorHidden = false;
    Host_ShowCursor(true);
}

void applyCursorRule()
{
    // A pointer already hidden stays hidden here whatever the cursor kind; only a direct
    // showMouseCursor call, as when the mouse leaves the window, brings it back.
    if (g_CursorHidden || gMainWindowCursor == -1)
        hideMouseCursor();
    else
        showMouseCursor();
}

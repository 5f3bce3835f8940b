// The shell's window and pointer entry points and the desktop window of the start-up.
#include "Linux_Runner/WindowEntryPoints.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Run/Header.h"
#include "Files/Run/Run_Main.h"
#include "Linux_Runner/GLView.h"
#include "Linux_Runner/MainWindow.h"
#include "Files/Graphics/Graphics_Window.h"

namespace
{
constexpr int32_t kNameCapacity = 512;

// The screen the window is on; a screen of zeros without one.
HostScreen WindowScreen()
{
    const std::vector<HostScreen> screens = Host_Screens();
    if (screens.empty()) return {};
    // The display index is clamped into the list, so with two screens -1 picks screen 0 and 5
    // picks screen 1. The empty check has to come first, because clamp is undefined when its upper
    // bound is -1.
    return screens[size_t(std::clamp<int32_t>(Host_WindowDisplay(), 0, int32_t(screens.size()) - 1))];
}

HostScreen FirstScreen()
{
    const std::vector<HostScreen> screens = Host_Screens();
    return screens.empty() ? HostScreen{} : screens.front();
}

// The length of a copy of `text` that fits `capacity` bytes with its terminator, not ending
// inside a UTF-8 character.
size_t FittingLength(const char* text, size_t length, size_t capacity)
{
    if (capacity == 0) return 0;
    if (length < capacity) return length;
    size_t cut = capacity - 1;
    // Steps back over continuation bytes to the lead byte, which is then left out too. The four
    // bytes of "aéb" at capacity 3 start with cut at 2, inside the é, and end at 1, keeping "a".
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}
} // namespace

void CreateDesktopWindow(int32_t width, int32_t height)
{
    if (!GLView_ContextCreated()) prepareGL(width, height);
    SetWindowSize(width, height);
    // SetWindowSize may have left the host's content size in these four; they go back to the size
    // asked for.
    g_WindowWidth = width;
    g_WindowHeight = height;
    wind_regionwidth = width;
    wind_regionheight = height;
    DisplayMainWindow();
}

void qxDestroyWindow(void*) {}

void DisplayMainWindow()
{
    setWindowOptions();
}

void HideMouseCursor()
{
    hideMouseCursor();
}

void ShowMouseCursor()
{
    showMouseCursor();
}

std::vector<double> VisibleRects(const std::vector<HostScreen>& screens, double x1, double y1, double x2,
                                 double y2)
{
    // Eight values per screen: the overlap, then the screen's own edges. Zeros remain as the
    // overlap of a screen the rectangle misses.
    std::vector<double> rects(screens.size() * 8, 0.0);
    for (size_t i = 0; i < screens.size(); ++i)
    {
        const double left = screens[i].x, top = screens[i].y;
        const double right = left + screens[i].width, bottom = top + screens[i].height;
        double* group = &rects[i * 8];
        // Strict comparisons, so merely touching an edge is no overlap. For a 1920 wide screen at
        // x 0 and another at 1920, a rectangle from 1800 to 2000 gives 1800-1920 and 1920-2000.
        if (x2 > left && y2 > top && x1 < right && y1 < bottom)
        {
            group[0] = std::max(left, x1);
            group[1] = std::max(top, y1);
            group[2] = std::min(right, x2);
            group[3] = std::min(bottom, y2);
        }
        group[4] = left;
        group[5] = top;
        group[6] = right;
        group[7] = bottom;
    }
    return rects;
}

int32_t Display_Get_Visible_Rects(double** rects, double x1, double y1, double x2, double y2)
{
    const std::vector<HostScreen> screens = Host_Screens();
    *rects = nullptr;
    if (screens.empty()) return 0;
    const std::vector<double> values = VisibleRects(screens, x1, y1, x2, y2);
    *rects = static_cast<double*>(std::malloc(values.size() * sizeof(double)));
    if (*rects) std::copy(values.begin(), values.end(), *rects);
    // The count is of screens, so the array holds eight times as many doubles. It comes from
    // malloc and no pointer to it is kept here, so the caller must free it.
    return int32_t(screens.size());
}

void SetWindowSize(int32_t width, int32_t height)
{
    if (width == g_WindowWidth && height == g_WindowHeight) return;
    // The globals take the requested size first, so updateRoomSize runs with it in place.
    g_InitialScreenSizeX = g_WindowWidth = wind_regionwidth = width;
    g_InitialScreenSizeY = g_WindowHeight = wind_regionheight = height;
    updateRoomSize();
    // In full screen the window holds the screen: the size asked is kept for after full screen.
    if (Host_IsFullScreen())
    {
        g_NeedsResizeAfterFullScreen = true;
        dbg_csol->Output("Setting needs resize flag in setwindowsize\n");
        return;
    }
    int32_t gotWidth = 0, gotHeight = 0;
    Host_GetWindowContentSize(&gotWidth, &gotHeight);
    // The size the window really has replaces the request: asking for 3000 and getting 1920 leaves
    // 1920 here.
    g_InitialScreenSizeX = g_WindowWidth = wind_regionwidth = gotWidth;
    g_InitialScreenSizeY = g_WindowHeight = wind_regionheight = gotHeight;
}

void SetWindowPosition(int32_t x, int32_t y)
{
    if (wind_fullscreen) return;
    const HostScreen first = FirstScreen();
    // The position is relative to the first screen's corner, whichever screen the window is on
    // now.
    Host_SetWindowPosition(first.x + x, first.y + y);
}

void Window_Center()
{
    if (wind_fullscreen) return;
    const HostScreen screen = WindowScreen();
    // An 800 wide window on a 1920 wide screen at x 1920 goes to 1920 + 560 = 2480. A window wider
    // than the screen gets a negative offset and overhangs both sides equally.
    Host_SetWindowPosition(screen.x + int32_t((screen.width - g_WindowWidth) * 0.5),
                           screen.y + int32_t((screen.height - g_WindowHeight) * 0.5));
}

int32_t GetWindowX()
{
    int32_t x = 0, y = 0;
    Host_GetWindowPosition(&x, &y);
    return x;
}

int32_t GetWindowY()
{
    int32_t x = 0, y = 0;
    Host_GetWindowPosition(&x, &y);
    // Counted from the top of the window's own screen: 1180 on a screen that starts at 1080 gives
    // 100.
    return y - WindowScreen().y;
}

void SetMousePosition(int32_t x, int32_t y)
{
    // Without focus the pointer is left alone, as it may be in use in another application.
    if (!Host_HasFocus()) return;
    if (Host_IsFullScreen())
        Host_WarpMouseGlobal(x, y);
    else
        Host_WarpMouseInWindow(x, y);
}

char RemoveBeginingAndEndQuotes(const char* source, char* destination, int32_t capacity)
{
    // With no room not even the terminator is written, but the first character is still returned.
    if (capacity <= 0) return source ? source[0] : 0;
    destination[0] = '\0';
    if (!source) return 0;
    const char* start = source;
    size_t length = std::strlen(source);
    if (source[0] == '"')
    {
        ++start;
        // A lone quote has length 1 and gives an empty string; subtracting 2 would wrap the
        // unsigned length.
        length = length >= 2 ? length - 2 : 0;
    }
    length = FittingLength(start, length, size_t(capacity));
    std::memcpy(destination, start, length);
    destination[length] = '\0';
    // The source's first character tells the caller whether the text was quoted; empty text gives
    // 0, as null does.
    return source[0];
}

void PropagateGameName(const char* text)
{
    char name[kNameCapacity];
    RemoveBeginingAndEndQuotes(text, name, kNameCapacity);
    // Null is passed on as null, not as the empty buffer, so the two stay distinct.
    propagateGameName(text ? name : nullptr);
}

void PropagateCopyright(const char* text)
{
    char copyright[kNameCapacity];
    RemoveBeginingAndEndQuotes(text, copyright, kNameCapacity);
    propagateCopyright(text ? copyright : nullptr);
}

void MacExitFullScreen()
{
    // Works in both directions: the toggle runs when the host's mode and wind_fullscreen differ,
    // so it can also enter full screen.
    if (Host_IsFullScreen() != wind_fullscreen) safeToggleFullScreen();
}

void GraphicsResetM()
{
    MacExitFullScreen();
    dbg_csol->Output("Calling GraphicsResetM\n");
    setWaitForVBlank(g_Sync != 0);
}

void CreateOpenGLContext() {}

std::string CallExtensionFunction(void*, const char* name, void*, int32_t count)
{
    std::string selector = name ? name : "";
    // Builds a name and calls nothing: "foo" with count 3 gives "foo:Arg1:Arg2:", with 1 "foo:",
    // with 0 "foo".
    for (int32_t k = 1; k < count; ++k)
        selector += ":Arg" + std::to_string(k);
    if (count >= 1) selector += ":";
    return selector;
}

// ---- What the start-up and shut-down ask of the window -----------------------------------------

bool Host_CreateWindow(int32_t width, int32_t height, uint32_t)
{
    CreateDesktopWindow(width, height);
    return Host_HasWindow();
}

void Host_DestroyWindow()
{
    qxDestroyWindow(nullptr);
}

bool Host_InitGraphics()
{
    // Creates nothing itself; it is false until prepareGL has made the context, which
    // Host_CreateWindow sees to.
    return GLView_ContextCreated();
}

void Host_SetGameName(const char* name)
{
    PropagateGameName(name);
}

void Host_SetCopyright(const char* copyright)
{
    PropagateCopyright(copyright);
}

#pragma once
// The shell's plain window and pointer entry points, through which the runtime's portable code
// reaches the main window, the pointer and the screens, and the desktop window the start-up
// creates. Positions are top-left corners in the global display space, y downwards. Without a
// window they work with zeros and report nothing. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Linux_Runner/Host/Host.h"

// Start-up's window: fits the window to the room (SetWindowSize), then the sizes and regions take
// the room size and the window options are applied (DisplayMainWindow). Makes the window first
// when the shell has not (a runtime started in process).
void CreateDesktopWindow(int32_t width, int32_t height);
// Nothing: the window outlives the game (a follow-on game keeps it).
void qxDestroyWindow(void* window);
// Applies the window options (setWindowOptions).
void DisplayMainWindow();

void HideMouseCursor();
void ShowMouseCursor();

// Per screen: [0..3] the part of the rectangle (x1, y1, x2, y2) on the screen, all 0 when they do
// not overlap; [4..7] the screen's rectangle (left, top, right, bottom). Returns the screen
// count; *rects is a malloc block of 8 doubles per screen (the caller frees it), null for none.
int32_t Display_Get_Visible_Rects(double** rects, double x1, double y1, double x2, double y2);
// The same over the given screens.
std::vector<double> VisibleRects(const std::vector<HostScreen>& screens, double x1, double y1, double x2,
                                 double y2);

// Resizes the game area: nothing when the size is the current g_WindowWidth/Height; else the room
// size, window size and region take it, the window is fitted (updateRoomSize) and they take what
// the window really got. In full screen the size asked is kept and applied when full screen ends.
void SetWindowSize(int32_t width, int32_t height);
// Moves the window's top-left corner to (x, y) from the first screen's top-left; nothing in full
// screen.
void SetWindowPosition(int32_t x, int32_t y);
// Centres g_WindowWidth × g_WindowHeight on the window's screen; nothing in full screen.
void Window_Center();
// The window's left edge (global) and its top measured down from the top of its screen.
int32_t GetWindowX();
int32_t GetWindowY();
// Moves the pointer to (x, y) in the window (in full screen, in the global display space); only
// while the window has the keyboard focus.
void SetMousePosition(int32_t x, int32_t y);

// Copies `source` into `destination` (`capacity` bytes); when it starts with a double quote, that
// quote and the text's last character are left out. A copy that does not fit is cut on a UTF-8
// character boundary. Returns the first character of the source (0 for null or empty).
char RemoveBeginingAndEndQuotes(const char* source, char* destination, int32_t capacity);
// The text with its quotes removed (into 512 bytes) becomes the shown name or the copyright.
void PropagateGameName(const char* text);
void PropagateCopyright(const char* text);

// When the window's full-screen state differs from the wanted one (wind_fullscreen), switches it
// if the user may (safeToggleFullScreen).
void MacExitFullScreen();
// The same, then "Calling GraphicsResetM" on the debug console and the swap interval from g_Sync.
void GraphicsResetM();
// Nothing: the view makes its own context.
void CreateOpenGLContext();
// The method selector of an extension method of `name` with `count` arguments: the name, then
// ":Arg1" ... ":Arg<count - 1>", then ":" when count is at least 1.
std::string CallExtensionFunction(void* unused, const char* name, void* unusedToo, int32_t count);

#pragma once
// The main window as the shell runs it: the one-time setup from the data file's screen flags,
// the titles, fitting the window to the room and the screen, resizing, full screen (the
// desktop's own, around will/did steps) and the pointer. Screen flags (g_InitialScreenFlags):
// 0x1 full screen at start, 0x2 wait for the vertical blank, 0x8 interpolate pixels, 0x20 keep
// the pointer visible, 0x40 resizable, 0x80 the user may switch full screen, 0x100 full screen
// lets the system's bars appear on demand. Log lines go to the debug console. Main thread only.
#include <cstdint>

extern bool g_FS_Flags_AllowDockAndMenuPopup; // flag 0x100, set by the setup
extern bool PassedInitialSetup;               // the setup ran; before it every resize is taken
extern bool g_CursorHidden;                   // the shell hid the system pointer
extern bool g_NeedsResizeAfterFullScreen;     // a size asked in full screen waits for its end
extern double g_backingScaleFactor;           // drawable pixels per point
// The game area as the window functions last set and read it (points).
extern int32_t g_WindowWidth, g_WindowHeight;

// The one-time setup: the centred window, texture interpolation (0x8), the pointer (0x20), the
// swap interval and g_Sync (0x2), resizing (0x40).
void setWindowOptions();

// The shown name: the text, else the bundle's "CFBundleDisplayName", else its "CFBundleName";
// it titles the window and the message boxes. The copyright is kept (no About panel here).
void propagateGameName(const char* name);
void propagateCopyright(const char* text);
const char* DisplayedGameName();
const char* DisplayedCopyright();

// Fits (width, height) into the available area keeping its aspect: first to the width, then to
// the height, each ratio narrowed to single precision. An available size of 0 or less (no
// screen) fits nothing.
struct ContentSize
{
    double width = 0, height = 0;
};
ContentSize FitContentSize(double width, double height, double availableWidth, double availableHeight);
// Fits the room size (g_InitialScreenSizeX/Y) into the usable area of the window's screen, less
// the frame's decoration, and into the device's largest viewport (screen or none), prints
// "Setting content size to %f %f\n" and sizes the window's content.
void setContentSize();
// Applies a new room size: fits the window, applies the pointer rule and gives the view the room
// size as its render size.
void updateRoomSize();
// The content took a new size (resize handler; only for a resizable window).
void mainWindowResized(int32_t width, int32_t height);
// The size a user resize to (width, height) may take: within the size limits before the setup
// and for a resizable window (a limit below 1 is none), else the current size.
ContentSize windowWillResize(int32_t width, int32_t height);

// Full screen switches through the window's own toggle; always false here.
bool useOldSchoolFullScreenSwitching();
// Switches full screen on or off (the opposite of now), around the will and did steps:
// entering applies the pointer rule and then sets wind_fullscreen; leaving fits the window and
// then clears wind_fullscreen, applying a waiting room size first.
void toggleFullScreen();
// toggleFullScreen only when flag 0x80 lets the user switch.
void safeToggleFullScreen();

// The pointer: hidden once (a second hide does nothing until it is shown), shown again only when
// the shell hid it. The rule on entering the window, entering full screen and resizing: hide when
// already hidden or the cursor kind is -1, else show.
void hideMouseCursor();
void showMouseCursor();
void applyCursorRule();

#pragma once
// The game view: the main window's GL context and what every shown frame does around the
// engine's drawing. beginRender sets the viewport and scissor to the drawable, clears when a clear
// is pending (after creation, a reshape or a size change) and draws the splash when asked;
// endRender waits for the GPU, waits for g_SyncInterval vertical blanks unless sleep timing was
// chosen, and presents. Sizes: the render size is the game's, in points; the device sizes
// (g_DeviceWidth/Height, g_ClientWidth/Height) are the drawable's, in pixels with high DPI.
// Without a context (no window yet, or the null host) the GL side does nothing. Main thread only.
#include <cstddef>
#include <cstdint>

struct GLRenderTarget;

// Opens the window system with the hidden main window, `width` x `height` points, and its context
// (high DPI when the bundle has "QXMacUseRetina", whatever its value); makes the context current,
// tells the GL layer and loads the splash ("splash.png" in the working folder, else the bundle's;
// none draws black); a clear is pending. Null when done, else the window system's reason.
const char* prepareGL(int32_t width, int32_t height);
// The view exists (prepareGL succeeded): frames may be begun and ended.
bool GLView_ContextCreated();
// The view as before the process's first prepareGL: its target and splash released, the main
// window it opened closed, no render size. A runtime started again in the same process (tests
// do) then opens the window at its own size and reads the device size from it. Presents count on.
void GLView_Forget();
// Whether the drawable has the display's density ("QXMacUseRetina").
bool GLView_SupportsRetina();

// The game's render size in points. Without a view: "Nil context detected " on the debug console
// and nothing changes; the same size again does nothing; otherwise a clear is pending, the device
// and display sizes are read again and the render target is made anew at the (scaled) size.
void setRenderSize(double width, double height);
void GLView_RenderSize(double* width, double* height);
// The render target made at the last effective render size (empty without GL).
const GLRenderTarget& GLView_RenderTarget();
// Replaces the splash with a PNG file or a PNG image in memory (nothing without GL; an image that
// does not decode leaves no splash: black).
void setSplashFile(const char* path);
void setSplashData(const void* data, size_t length);
// The view changed its size: a clear is pending.
void reshape();
bool GLView_RequiresClear();

// Brackets one frame (`splash`: draw the splash, proportionally, on a cleared drawable;
// `flip`: reset the viewport and scissor to the drawable before presenting).
void beginRender(bool splash);
void endRender(bool flip);
// Clears the drawable to black and the depth to far (the frame before the game begins).
void GLView_Clear();
// Frames presented since the process started.
int64_t GLView_Presents();

// The swap interval: 1 waits for the vertical blank, 0 does not.
void setWaitForVBlank(bool wait);

// The null host backend: no window system. The window is plain state that tests read and drive
// (HostNullWindow.h), there is no GL context, message boxes go to standard error as one line and
// there are no screens unless a test adds some.
#include <algorithm>
#include <cstdio>
#include <string>

#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/Host/Null/HostNullWindow.h"

namespace
{
// The window, event, joystick and screen calls below share this one object, so a test changes
// their answers and reads their effects through NullHost_Window.
NullWindow g_window;
std::string g_messageTitle;
} // namespace

NullWindow& NullHost_Window()
{
    return g_window;
}

void NullHost_Reset()
{
    // Assigns into the same object, so a reference from NullHost_Window stays good. Queued events
    // and joysticks are dropped and joystick ids start at 0 again; g_messageTitle is kept.
    g_window = NullWindow{};
}

const char* Host_OpenMainWindow(int32_t width, int32_t height, bool highDpi, bool* withContext)
{
    // Stays false even when the open succeeds, so a null return alone does not promise a GL
    // context.
    if (withContext) *withContext = false;
    // Checked before any write, so a failed open leaves the window state as it was. The pointer is
    // handed back as it is, so the test's text must outlive its use.
    if (g_window.openFailure) return g_window.openFailure;
    // Title, position and full-screen flag are not touched here, so they carry over a close and
    // reopen until NullHost_Reset.
    g_window.exists = true;
    g_window.shown = false;
    g_window.width = width;
    g_window.height = height;
    g_window.highDpi = highDpi;
    return nullptr;
}

void Host_CloseMainWindow()
{
    g_window.exists = false;
    g_window.shown = false;
}

bool Host_HasWindow()
{
    return g_window.exists;
}

void* Host_NativeWindow()
{
    return nullptr;
}

void* Host_NativeGLContext()
{
    return nullptr;
}

void Host_ShowWindow(bool shown)
{
    if (g_window.exists) g_window.shown = shown;
}

bool Host_WindowShown()
{
    return g_window.exists && g_window.shown;
}

void Host_SetWindowTitle(const char* title)
{
    g_window.title = title ? title : "";
}

std::string Host_WindowTitle()
{
    return g_window.title;
}

void Host_SetWindowContentSize(int32_t width, int32_t height)
{
    if (!g_window.exists) return;
    // Raises each side to at least 1: a request for 0 by -5 gives 1 by 1.
    g_window.width = std::max(width, 1);
    g_window.height = std::max(height, 1);
}

void Host_GetWindowContentSize(int32_t* width, int32_t* height)
{
    *width = g_window.exists ? g_window.width : 0;
    *height = g_window.exists ? g_window.height : 0;
}

void Host_GetWindowBorders(int32_t* width, int32_t* height)
{
    *width = g_window.borderWidth;
    *height = g_window.borderHeight;
}

void Host_GetDrawableSize(int32_t* width, int32_t* height)
{
    // One point is one pixel here, even when the window was opened with highDpi.
    Host_GetWindowContentSize(width, height);
}

void Host_SetWindowPosition(int32_t x, int32_t y)
{
    if (!g_window.exists) return;
    g_window.x = x;
    g_window.y = y;
}

void Host_GetWindowPosition(int32_t* x, int32_t* y)
{
    *x = g_window.exists ? g_window.x : 0;
    *y = g_window.exists ? g_window.y : 0;
}

void Host_SetWindowResizable(bool resizable)
{
    g_window.resizable = resizable;
}

int32_t Host_WindowDisplay()
{
    return 0;
}

bool Host_SetFullScreen(bool fullScreen)
{
    if (!g_window.exists) return false;
    g_window.fullScreen = fullScreen;
    return true;
}

bool Host_IsFullScreen()
{
    return g_window.exists && g_window.fullScreen;
}

bool Host_IsMinimised()
{
    return g_window.exists && g_window.minimised;
}

HostLocale Host_PreferredLocale()
{
    return g_window.locale;
}

bool Host_HasFocus()
{
    return g_window.exists && g_window.focus;
}

int32_t Host_DisplayRefresh()
{
    return g_window.refresh;
}

void Host_ShowCursor(bool shown)
{
    g_window.cursorShown = shown;
}

void Host_WarpMouseInWindow(int32_t x, int32_t y)
{
    g_window.mouseX = x;
    g_window.mouseY = y;
}

void Host_WarpMouseGlobal(int32_t x, int32_t y)
{
    g_window.globalMouseX = x;
    g_window.globalMouseY = y;
}

bool Host_GLMakeCurrent()
{
    return false;
}

bool Host_GLSetSwapInterval(int32_t interval)
{
    // Kept for tests to read; success is reported although there is no context.
    g_window.swapInterval = interval;
    return true;
}

void Host_GLSwap()
{
    ++g_window.swaps;
}

bool Host_PollEvent(HostEvent* event)
{
    // An empty queue leaves *event untouched, so callers may read it only after true.
    if (g_window.events.empty()) return false;
    *event = g_window.events.front();
    g_window.events.pop_front();
    return true;
}

// Returns at once, so a loop that polls and then waits runs without any pause on this host.
void Host_WaitEvent(int32_t) {}

std::vector<HostJoystick> Host_Joysticks()
{
    return g_window.joysticks;
}

int32_t Host_AttachVirtualJoystick(const HostJoystick& shape)
{
    HostJoystick stick = shape;
    // Ids are not reused after a detach: attach twice, detach 0, attach again, and the new stick
    // gets 2.
    stick.id = g_window.nextJoystickId++;
    // The shape gives the counts, not the state: the stick starts with everything at zero until
    // Host_SetVirtualJoystick fills it.
    std::fill(stick.buttons.begin(), stick.buttons.end(), uint8_t(0));
    std::fill(stick.axes.begin(), stick.axes.end(), int16_t(0));
    std::fill(stick.hats.begin(), stick.hats.end(), uint8_t(0));
    g_window.joysticks.push_back(stick);
    return stick.id;
}

bool Host_SetVirtualJoystick(int32_t id, const HostJoystick& state)
{
    for (HostJoystick& stick : g_window.joysticks)
    {
        if (stick.id != id) continue;
        // Counts are fixed at attach. A state with three buttons for a two-button stick is refused
        // before anything is written.
        if (state.buttons.size() != stick.buttons.size() || state.axes.size() != stick.axes.size() ||
            state.hats.size() != stick.hats.size())
            return false;
        stick.buttons = state.buttons;
        stick.axes = state.axes;
        stick.hats = state.hats;
        return true;
    }
    return false;
}

bool Host_DetachVirtualJoystick(int32_t id)
{
    auto& sticks = g_window.joysticks;
    const auto found =
        std::find_if(sticks.begin(), sticks.end(), [id](const HostJoystick& s) { return s.id == id; });
    if (found == sticks.end()) return false;
    sticks.erase(found);
    return true;
}

void Host_PostInput(const HostInput& input)
{
    // Joins the back of the queue that tests fill directly, so Host_PollEvent keeps the order
    // between both sources.
    HostEvent event(HostEventKind::Input);
    event.input = input;
    g_window.events.push_back(event);
}

void Host_ShowMessage(const char* text)
{
    std::fprintf(stderr, "%s\n", text ? text : "");
    std::fflush(stderr);
}

void Host_SetMessageTitle(const char* title)
{
    g_messageTitle = title ? title : "";
}

bool Host_OpenURL(const char* url)
{
    // A null URL is recorded as an empty string, which keeps one entry per call.
    g_window.openedURLs.push_back(url ? url : "");
    return true;
}

std::vector<HostScreen> Host_Screens()
{
    return g_window.screens;
}

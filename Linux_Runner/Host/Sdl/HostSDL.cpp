// The SDL2 window backend: the main window with its OpenGL 2.1 compatibility context, its events,
// the pointer, the displays and the message box. Main thread only.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Linux_Runner/Host/Host.h"

namespace
{
// MakeWindowAndContext sets the window and context as a pair, and they are cleared as a pair when
// it fails or the window closes. Most calls below test s_window first and do nothing, or answer
// zero or false, without it.
SDL_Window* s_window = nullptr;
SDL_GLContext s_context = nullptr;
// Host_OpenMainWindow returns a pointer into this string, so it must outlive the call; the text
// holds until the next failure overwrites it.
std::string s_reason;
std::string s_messageTitle;

// Joysticks: every one the system reports, opened raw, in arrival order; the virtual ones this
// process attached, held open so their state can be set.
struct OpenJoystick
{
    SDL_Joystick* joystick;
    // SDL's instance id, which stays with a device while it is attached. Device indexes shift as
    // others come and go, so entries are matched by id.
    SDL_JoystickID id;
};
// Host_Joysticks opens whatever SDL lists, virtual devices included, so one virtual stick can have
// an entry here and another in s_virtualJoysticks. SDL counts the opens, and each entry owes its
// own SDL_JoystickClose.
std::vector<OpenJoystick> s_joysticks;
std::vector<OpenJoystick> s_virtualJoysticks;
// Never cleared once set, so a failed start is reported once and not tried again.
bool s_joysticksFailed = false;

void SetContextAttributes(bool depthAndStencil)
{
    // GL attributes persist between windows in SDL, so each attempt starts from the defaults and
    // not from what the last one left.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthAndStencil ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, depthAndStencil ? 8 : 0);
}

// Makes the window and its context with or without depth and stencil; false with s_reason set.
bool MakeWindowAndContext(int32_t width, int32_t height, bool highDpi, bool depthAndStencil)
{
    // Must come before SDL_CreateWindow, because attributes such as the depth size can decide the
    // pixel format the window is made with.
    SetContextAttributes(depthAndStencil);
    // Created hidden, so nothing appears on screen until Host_ShowWindow.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    s_window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(width, 1),
                                std::max(height, 1), flags);
    if (!s_window)
    {
        s_reason = SDL_GetError();
        return false;
    }
    s_context = SDL_GL_CreateContext(s_window);
    // On success the context is left current on the calling thread, ready for GL calls.
    if (s_context && SDL_GL_MakeCurrent(s_window, s_context) == 0) return true;
    // Read before the cleanup, since the SDL calls below could replace the error text.
    s_reason = SDL_GetError();
    if (s_context) SDL_GL_DeleteContext(s_context);
    s_context = nullptr;
    SDL_DestroyWindow(s_window);
    // Both handles must be null again, or the next attempt or a later Host_OpenMainWindow would
    // take the destroyed window for a live one.
    s_window = nullptr;
    return false;
}

bool IsOurWindow(Uint32 windowId)
{
    return s_window && SDL_GetWindowID(s_window) == windowId;
}

// Drivers with no screen to show a box on.
bool HeadlessDriver()
{
    // Before video starts there is no current driver, so the environment variable decides. That
    // lets an early message skip the box too.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!driver) driver = SDL_getenv("SDL_VIDEODRIVER");
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

uint32_t Modifiers(Uint16 mod)
{
    // Each KMOD mask covers the left and the right key, so which side was held is lost.
    uint32_t held = 0;
    if (mod & KMOD_SHIFT) held |= kHostModShift;
    if (mod & KMOD_CTRL) held |= kHostModControl;
    if (mod & KMOD_ALT) held |= kHostModAlt;
    if (mod & KMOD_GUI) held |= kHostModGui;
    return held;
}

Uint16 SdlModifiers(uint32_t held)
{
    // The left key stands for the pair; Modifiers turns it back into the same host bit, so posted
    // modifiers survive the round trip.
    Uint16 mod = KMOD_NONE;
    if (held & kHostModShift) mod |= KMOD_LSHIFT;
    if (held & kHostModControl) mod |= KMOD_LCTRL;
    if (held & kHostModAlt) mod |= KMOD_LALT;
    if (held & kHostModGui) mod |= KMOD_LGUI;
    return mod;
}

// SDL's left 1, middle 2, right 3 and the side buttons to left 1, right 2, middle 3.
int32_t Button(Uint8 button)
{
    if (button == SDL_BUTTON_LEFT) return 1;
    if (button == SDL_BUTTON_RIGHT) return 2;
    return 3;
}

HostInput TranslateInput(const SDL_Event& sdl)
{
    HostInput input;
    switch (sdl.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        input.kind = sdl.type == SDL_KEYDOWN ? HostInputKind::KeyDown : HostInputKind::KeyUp;
        // Taken from the scancode, the physical key, and not from the character the layout gives
        // it. Characters arrive separately as SDL_TEXTINPUT.
        input.key = Host_KeyPosition(int32_t(sdl.key.keysym.scancode));
        input.repeat = sdl.key.repeat != 0;
        input.modifiers = Modifiers(sdl.key.keysym.mod);
        break;
    case SDL_TEXTINPUT:
        input.kind = HostInputKind::Text;
        // Bounded by the size of input.text and ended with a zero byte; longer text is cut.
        std::snprintf(input.text, sizeof input.text, "%s", sdl.text.text);
        break;
    case SDL_MOUSEMOTION:
        input.kind = HostInputKind::Motion;
        input.x = sdl.motion.x;
        input.y = sdl.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        input.kind = sdl.type == SDL_MOUSEBUTTONDOWN ? HostInputKind::ButtonDown : HostInputKind::ButtonUp;
        input.button = Button(sdl.button.button);
        input.x = sdl.button.x;
        input.y = sdl.button.y;
        break;
    case SDL_MOUSEWHEEL:
        input.kind = HostInputKind::Wheel;
        // Undoes a flipped wheel so the sign means the same on every setup: y = 1 with the flipped
        // direction becomes -1.
        input.wheel = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -sdl.wheel.y : sdl.wheel.y;
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
    {
        input.kind = sdl.type == SDL_FINGERDOWN ? HostInputKind::FingerDown
                     : sdl.type == SDL_FINGERUP ? HostInputKind::FingerUp
                                                : HostInputKind::FingerMotion;
        input.finger = int64_t(sdl.tfinger.fingerId);
        // Finger positions are fractions of the window.
        int width = 0, height = 0;
        if (s_window) SDL_GetWindowSize(s_window, &width, &height);
        // Scales to window points, the units of mouse positions: 0.25 across an 800-point window
        // gives 200. Without a window the position is 0, 0.
        input.x = int32_t(sdl.tfinger.x * float(width));
        input.y = int32_t(sdl.tfinger.y * float(height));
        break;
    }
    default:
        break;
    }
    return input;
}

// Translates one SDL event; false for an event nobody here takes (skipped).
bool Translate(const SDL_Event& sdl, HostEvent* event)
{
    switch (sdl.type)
    {
    case SDL_QUIT:
        event->kind = HostEventKind::Quit;
        return true;
    case SDL_WINDOWEVENT:
        if (!IsOurWindow(sdl.window.windowID)) return false;
        // Their meaning follows the event: the new size for SIZE_CHANGED, the new position for
        // MOVED. They are written before the kind is known, so a skipped event can leave them
        // changed; read the event only after true.
        event->a = sdl.window.data1;
        event->b = sdl.window.data2;
        switch (sdl.window.event)
        {
        case SDL_WINDOWEVENT_CLOSE:
            event->kind = HostEventKind::Close;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            event->kind = HostEventKind::FocusGained;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            event->kind = HostEventKind::FocusLost;
            return true;
        case SDL_WINDOWEVENT_ENTER:
            event->kind = HostEventKind::MouseEntered;
            return true;
        case SDL_WINDOWEVENT_LEAVE:
            event->kind = HostEventKind::MouseLeft;
            return true;
        // SDL sends SIZE_CHANGED for program and user resizes alike. SDL_WINDOWEVENT_RESIZED would
        // only repeat some of them, and the default case drops it, so a resize is not reported
        // twice.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            event->kind = HostEventKind::Resized;
            return true;
        case SDL_WINDOWEVENT_MOVED:
            event->kind = HostEventKind::Moved;
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            event->kind = HostEventKind::Minimised;
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            event->kind = HostEventKind::Restored;
            return true;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            event->kind = HostEventKind::DisplayChanged;
            return true;
        default:
            return false;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        event->kind = HostEventKind::Input;
        // The caller may pass the same HostEvent again and again, so values from an earlier window
        // event are cleared.
        event->a = event->b = 0;
        event->input = TranslateInput(sdl);
        return true;
    case SDL_TEXTEDITING:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
        event->kind = HostEventKind::Input;
        event->a = event->b = 0;
        // These go out as input with no details, so the poller still learns that something
        // happened. Joystick state itself is read through Host_Joysticks.
        event->input = HostInput{};
        return true;
    default:
        return false;
    }
}
} // namespace

const char* Host_OpenMainWindow(int32_t width, int32_t height, bool highDpi, bool* withContext)
{
    if (withContext) *withContext = false;
    // A second open keeps the existing window and ignores the new size.
    if (s_window) return nullptr;
    // The shell handles SIGINT and SIGTERM itself (closing the game as its window would).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Fingers are fingers: the gestures tell them from the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The hints above have to be set first: SDL looks at the signal hint while it starts its event
    // handling.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        s_reason = SDL_GetError();
        return s_reason.c_str();
    }
    // Tries 24-bit depth with 8-bit stencil first, then neither. When both fail, s_reason holds
    // the second attempt's error.
    if (!MakeWindowAndContext(width, height, highDpi, true) &&
        !MakeWindowAndContext(width, height, highDpi, false))
    {
        // Gives back the start above, so calls that test SDL_WasInit see video as down and a later
        // open begins afresh.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return s_reason.c_str();
    }
    if (withContext) *withContext = true;
    return nullptr;
}

void Host_CloseMainWindow()
{
    // Handles are closed while the joystick subsystem still runs; after it quits they would no
    // longer be valid.
    for (const OpenJoystick& open : s_joysticks)
        SDL_JoystickClose(open.joystick);
    for (const OpenJoystick& open : s_virtualJoysticks)
        SDL_JoystickClose(open.joystick);
    s_joysticks.clear();
    s_virtualJoysticks.clear();
    // Joysticks start on first use in JoysticksReady, so they may never have been started.
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    // The context goes before the window it was made for, and both go before video shuts down.
    if (s_context) SDL_GL_DeleteContext(s_context);
    s_context = nullptr;
    if (s_window) SDL_DestroyWindow(s_window);
    s_window = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Host_HasWindow()
{
    return s_window != nullptr;
}

void* Host_NativeWindow()
{
    return s_window;
}

void* Host_NativeGLContext()
{
    return s_context;
}

void Host_ShowWindow(bool shown)
{
    if (!s_window) return;
    if (shown)
        SDL_ShowWindow(s_window);
    else
        SDL_HideWindow(s_window);
}

bool Host_WindowShown()
{
    return s_window && (SDL_GetWindowFlags(s_window) & SDL_WINDOW_SHOWN) != 0;
}

void Host_SetWindowTitle(const char* title)
{
    if (s_window) SDL_SetWindowTitle(s_window, title ? title : "");
}

std::string Host_WindowTitle()
{
    return s_window ? SDL_GetWindowTitle(s_window) : "";
}

void Host_SetWindowContentSize(int32_t width, int32_t height)
{
    if (s_window) SDL_SetWindowSize(s_window, std::max(width, 1), std::max(height, 1));
}

void Host_GetWindowContentSize(int32_t* width, int32_t* height)
{
    *width = *height = 0;
    if (s_window) SDL_GetWindowSize(s_window, width, height);
}

void Host_GetWindowBorders(int32_t* width, int32_t* height)
{
    int top = 0, left = 0, bottom = 0, right = 0;
    // A window system may be unable to tell its borders; they then count as zero. With left 1,
    // right 1, top 30 and bottom 1 the result is 2 by 31.
    if (!s_window || SDL_GetWindowBordersSize(s_window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    *width = left + right;
    *height = top + bottom;
}

void Host_GetDrawableSize(int32_t* width, int32_t* height)
{
    *width = *height = 0;
    // Pixels, not points: an 800 by 600 high-DPI window on a display scaled by two gives 1600 by
    // 1200.
    if (s_window) SDL_GL_GetDrawableSize(s_window, width, height);
}

void Host_SetWindowPosition(int32_t x, int32_t y)
{
    if (s_window) SDL_SetWindowPosition(s_window, x, y);
}

void Host_GetWindowPosition(int32_t* x, int32_t* y)
{
    *x = *y = 0;
    if (s_window) SDL_GetWindowPosition(s_window, x, y);
}

void Host_SetWindowResizable(bool resizable)
{
    if (s_window) SDL_SetWindowResizable(s_window, resizable ? SDL_TRUE : SDL_FALSE);
}

int32_t Host_WindowDisplay()
{
    const int index = s_window ? SDL_GetWindowDisplayIndex(s_window) : 0;
    // SDL answers a negative index on failure, which falls back to display 0.
    return std::max(index, 0);
}

bool Host_SetFullScreen(bool fullScreen)
{
    // The desktop variant covers the screen at the current display mode, so no mode switch takes
    // place.
    return s_window && SDL_SetWindowFullscreen(s_window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool Host_IsFullScreen()
{
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the test also holds for the mode
    // Host_SetFullScreen uses.
    return s_window && (SDL_GetWindowFlags(s_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool Host_IsMinimised()
{
    return s_window && (SDL_GetWindowFlags(s_window) & SDL_WINDOW_MINIMIZED) != 0;
}

HostLocale Host_PreferredLocale()
{
    HostLocale locale;
    SDL_Locale* list = SDL_GetPreferredLocales();
    if (!list) return locale;
    // SDL ends the list with an entry whose language is null, so the first entry is checked before
    // use. The country can be null on its own.
    if (list[0].language)
    {
        locale.language = list[0].language;
        if (list[0].country) locale.country = list[0].country;
    }
    SDL_free(list);
    return locale;
}

bool Host_HasFocus()
{
    return s_window && (SDL_GetWindowFlags(s_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

int32_t Host_DisplayRefresh()
{
    SDL_DisplayMode mode;
    // 0 means the rate is unknown, which is also what SDL reports for a mode without a stated
    // rate.
    if (!s_window || SDL_GetCurrentDisplayMode(Host_WindowDisplay(), &mode) != 0) return 0;
    return std::max(mode.refresh_rate, 0);
}

void Host_ShowCursor(bool shown)
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void Host_WarpMouseInWindow(int32_t x, int32_t y)
{
    if (s_window) SDL_WarpMouseInWindow(s_window, x, y);
}

void Host_WarpMouseGlobal(int32_t x, int32_t y)
{
    if (s_window) SDL_WarpMouseGlobal(x, y);
}

bool Host_GLMakeCurrent()
{
    return s_window && s_context && SDL_GL_MakeCurrent(s_window, s_context) == 0;
}

bool Host_GLSetSwapInterval(int32_t interval)
{
    return s_context && SDL_GL_SetSwapInterval(interval) == 0;
}

void Host_GLSwap()
{
    if (s_window && s_context) SDL_GL_SwapWindow(s_window);
}

bool Host_PollEvent(HostEvent* event)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_Event sdl;
    // Skipped events are passed over here, so false means the queue has run dry and not that one
    // event was of no interest.
    while (SDL_PollEvent(&sdl))
        if (Translate(sdl, event)) return true;
    return false;
}

// Posted input goes through SDL's own queue and comes back by Host_PollEvent and TranslateInput,
// the same path as real input. Each case below therefore has to undo what TranslateInput does.
void Host_PostInput(const HostInput& input)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event sdl;
    // Fields a case does not set, such as the device id, must be zero and not stack leftovers.
    SDL_zero(sdl);
    const Uint32 window = s_window ? SDL_GetWindowID(s_window) : 0;
    switch (input.kind)
    {
    case HostInputKind::KeyDown:
    case HostInputKind::KeyUp:
        sdl.type = input.kind == HostInputKind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        sdl.key.windowID = window;
        sdl.key.state = input.kind == HostInputKind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
        sdl.key.repeat = input.repeat ? 1 : 0;
        // A key with a negative usage becomes 0, SDL_SCANCODE_UNKNOWN.
        sdl.key.keysym.scancode = SDL_Scancode(std::max(Host_KeyUsage(input.key), 0));
        sdl.key.keysym.mod = SdlModifiers(input.modifiers);
        // SDL_PushEvent only queues the event and does not update SDL's keyboard state, so the
        // modifiers are set by hand.
        SDL_SetModState(SDL_Keymod(sdl.key.keysym.mod));
        break;
    case HostInputKind::Text:
        sdl.type = SDL_TEXTINPUT;
        sdl.text.windowID = window;
        std::snprintf(sdl.text.text, sizeof sdl.text.text, "%s", input.text);
        break;
    case HostInputKind::Motion:
        sdl.type = SDL_MOUSEMOTION;
        sdl.motion.windowID = window;
        sdl.motion.x = input.x;
        sdl.motion.y = input.y;
        break;
    case HostInputKind::ButtonDown:
    case HostInputKind::ButtonUp:
        sdl.type = input.kind == HostInputKind::ButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        sdl.button.windowID = window;
        sdl.button.button = input.button == 1   ? SDL_BUTTON_LEFT
                            : input.button == 2 ? SDL_BUTTON_RIGHT
                                                : SDL_BUTTON_MIDDLE;
        sdl.button.state = input.kind == HostInputKind::ButtonDown ? SDL_PRESSED : SDL_RELEASED;
        sdl.button.x = input.x;
        sdl.button.y = input.y;
        break;
    case HostInputKind::Wheel:
        sdl.type = SDL_MOUSEWHEEL;
        sdl.wheel.windowID = window;
        sdl.wheel.y = input.wheel;
        sdl.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        break;
    case HostInputKind::FingerDown:
    case HostInputKind::FingerUp:
    case HostInputKind::FingerMotion:
    {
        sdl.type = input.kind == HostInputKind::FingerDown ? SDL_FINGERDOWN
                   : input.kind == HostInputKind::FingerUp ? SDL_FINGERUP
                                                           : SDL_FINGERMOTION;
        sdl.tfinger.fingerId = SDL_FingerID(input.finger);
        sdl.tfinger.windowID = window;
        int width = 0, height = 0;
        if (s_window) SDL_GetWindowSize(s_window, &width, &height);
        // The inverse of the scaling in TranslateInput: 200 in an 800-point window gives 0.25. The
        // test avoids a division by zero when there is no window.
        sdl.tfinger.x = width > 0 ? float(input.x) / float(width) : 0.0f;
        sdl.tfinger.y = height > 0 ? float(input.y) / float(height) : 0.0f;
        break;
    }
    case HostInputKind::None:
        return;
    }
    SDL_PushEvent(&sdl);
}

void Host_WaitEvent(int32_t milliseconds)
{
    // The null pointer leaves the event in the queue for Host_PollEvent to take. Without video
    // this only sleeps, and a negative time is raised to 0, since as Uint32 it would be a very
    // long delay.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_WaitEventTimeout(nullptr, milliseconds);
    else
        SDL_Delay(Uint32(std::max(milliseconds, 0)));
}

void Host_ShowMessage(const char* text)
{
    const char* shown = text ? text : "";
    // The box blocks until it is dismissed. A headless driver or a failed box falls through to
    // standard error, where the title is left out.
    if (!HeadlessDriver() &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, s_messageTitle.c_str(), shown, s_window) == 0)
        return;
    std::fprintf(stderr, "%s\n", shown);
    std::fflush(stderr);
}

void Host_SetMessageTitle(const char* title)
{
    s_messageTitle = title ? title : "";
}

bool Host_OpenURL(const char* url)
{
    if (!url || HeadlessDriver()) return false;
    return SDL_OpenURL(url) == 0;
}

std::vector<HostScreen> Host_Screens()
{
    std::vector<HostScreen> screens;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return screens;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i)
    {
        HostScreen screen;
        SDL_Rect bounds{}, usable{};
        // A display whose bounds can't be read still gets an entry, so positions in the result
        // match SDL's display indexes and Host_WindowDisplay.
        if (SDL_GetDisplayBounds(i, &bounds) != 0) bounds = {};
        // Falls back to the whole display when the area free of panels is unknown.
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
        screen.x = bounds.x;
        screen.y = bounds.y;
        screen.width = bounds.w;
        screen.height = bounds.h;
        screen.usableX = usable.x;
        screen.usableY = usable.y;
        screen.usableWidth = usable.w;
        screen.usableHeight = usable.h;
        float diagonal = 0, horizontal = 0, vertical = 0;
        if (SDL_GetDisplayDPI(i, &diagonal, &horizontal, &vertical) == 0 && horizontal > 0 && vertical > 0)
        {
            // Rounds to nearest: 95.6 becomes 96. When SDL can't tell, the fields keep
            // HostScreen's start values.
            screen.dpiX = int(horizontal + 0.5f);
            screen.dpiY = int(vertical + 0.5f);
        }
        SDL_DisplayMode mode;
        // Three samples share a pixel, so 16 bits give 16 / 3 = 5. Formats of 24 bits and more
        // keep the start value, and the lower limit keeps the result from being 0.
        if (SDL_GetDesktopDisplayMode(i, &mode) == 0 && SDL_BITSPERPIXEL(mode.format) >= 3 &&
            SDL_BITSPERPIXEL(mode.format) < 24)
            screen.bitsPerSample = int(SDL_BITSPERPIXEL(mode.format)) / 3;
        screens.push_back(screen);
    }
    return screens;
}

namespace
{
// The joystick subsystem, started on first use; pads are read whether or not the window has the
// focus.
bool JoysticksReady()
{
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) return true;
    if (s_joysticksFailed) return false;
    // Repeated from Host_OpenMainWindow because joysticks may be asked for before a window opens,
    // and this start brings up SDL's events as well.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) return true;
    std::fprintf(stderr, "runner: no joysticks: %s\n", SDL_GetError());
    s_joysticksFailed = true;
    return false;
}

// Searches the virtual list alone, so the id of a physical pad is refused by the set and detach
// calls.
SDL_Joystick* VirtualJoystick(int32_t id)
{
    for (const OpenJoystick& open : s_virtualJoysticks)
        if (open.id == id) return open.joystick;
    return nullptr;
}
} // namespace

std::vector<HostJoystick> Host_Joysticks()
{
    std::vector<HostJoystick> out;
    if (!JoysticksReady()) return out;
    // Finds joysticks plugged in or out and takes their state now.
    SDL_JoystickUpdate();
    std::erase_if(s_joysticks,
                  [](const OpenJoystick& open)
                  {
                      if (SDL_JoystickGetAttached(open.joystick)) return false;
                      // std::erase_if runs the predicate once per entry, so closing in it releases
                      // each handle exactly once.
                      SDL_JoystickClose(open.joystick);
                      return true;
                  });
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
    {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        // Skipping devices already open keeps one handle per device here, and appending the rest
        // keeps arrival order. A device that fails to open is not stored, so the next call tries
        // it again.
        if (std::any_of(s_joysticks.begin(), s_joysticks.end(),
                        [id](const OpenJoystick& open) { return open.id == id; }))
            continue;
        if (SDL_Joystick* joystick = SDL_JoystickOpen(i)) s_joysticks.push_back({joystick, id});
    }
    for (const OpenJoystick& open : s_joysticks)
    {
        HostJoystick stick;
        stick.id = open.id;
        const char* name = SDL_JoystickName(open.joystick);
        stick.name = name ? name : "";
        const SDL_JoystickGUID guid = SDL_JoystickGetGUID(open.joystick);
        std::memcpy(stick.guid, guid.data, sizeof stick.guid);
        // SDL can keep a checksum of the device name in these two bytes; zeroing them makes the
        // guid independent of it.
        stick.guid[2] = stick.guid[3] = 0;
        // SDL answers a negative count on error; cast straight to size_t it would ask for an
        // enormous array.
        stick.buttons.resize(size_t(std::max(SDL_JoystickNumButtons(open.joystick), 0)));
        for (size_t b = 0; b < stick.buttons.size(); ++b)
            stick.buttons[b] = SDL_JoystickGetButton(open.joystick, int(b)) ? 1 : 0;
        stick.axes.resize(size_t(std::max(SDL_JoystickNumAxes(open.joystick), 0)));
        for (size_t a = 0; a < stick.axes.size(); ++a)
            stick.axes[a] = SDL_JoystickGetAxis(open.joystick, int(a));
        stick.hats.resize(size_t(std::max(SDL_JoystickNumHats(open.joystick), 0)));
        for (size_t h = 0; h < stick.hats.size(); ++h)
            stick.hats[h] = SDL_JoystickGetHat(open.joystick, int(h));
        out.push_back(std::move(stick));
    }
    return out;
}

int32_t Host_AttachVirtualJoystick(const HostJoystick& shape)
{
    if (!JoysticksReady()) return -1;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = Uint16(shape.axes.size());
    desc.nbuttons = Uint16(shape.buttons.size());
    desc.nhats = Uint16(shape.hats.size());
    // Low byte first, as in SDL's guid layout: bytes 4 and 5 of 0x34 and 0x12 give vendor 0x1234.
    // Bytes 8 and 9 give the product in the same way.
    desc.vendor_id = Uint16(shape.guid[4] | shape.guid[5] << 8);
    desc.product_id = Uint16(shape.guid[8] | shape.guid[9] << 8);
    desc.name = shape.name.c_str();
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return -1;
    // The device index is good only for this moment, so the stick is opened at once and known by
    // its instance id from then on.
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick)
    {
        // Removes the device again, or a stick nobody holds an id for would stay listed.
        SDL_JoystickDetachVirtual(index);
        return -1;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    s_virtualJoysticks.push_back({joystick, id});
    return id;
}

bool Host_SetVirtualJoystick(int32_t id, const HostJoystick& state)
{
    SDL_Joystick* joystick = VirtualJoystick(id);
    // The counts must match those given at attach, and all are checked before the first write, so
    // a refused state changes nothing.
    if (!joystick || int(state.buttons.size()) != SDL_JoystickNumButtons(joystick) ||
        int(state.axes.size()) != SDL_JoystickNumAxes(joystick) ||
        int(state.hats.size()) != SDL_JoystickNumHats(joystick))
        return false;
    // SDL holds these values back until its next joystick update, which Host_Joysticks runs before
    // it reads.
    for (size_t b = 0; b < state.buttons.size(); ++b)
        SDL_JoystickSetVirtualButton(joystick, int(b), state.buttons[b]);
    for (size_t a = 0; a < state.axes.size(); ++a)
        SDL_JoystickSetVirtualAxis(joystick, int(a), state.axes[a]);
    for (size_t h = 0; h < state.hats.size(); ++h)
        SDL_JoystickSetVirtualHat(joystick, int(h), state.hats[h]);
    return true;
}

bool Host_DetachVirtualJoystick(int32_t id)
{
    SDL_Joystick* joystick = VirtualJoystick(id);
    if (!joystick) return false;
    // Detaching needs a device index, so the id is looked up again. After the detach later indexes
    // move down, and one past the end answers -1, which matches no attached stick.
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    std::erase_if(s_virtualJoysticks, [id](const OpenJoystick& open) { return open.id == id; });
    // Closes only this process's virtual handle. One that Host_Joysticks opened for the same stick
    // is closed on its next call, when SDL reports the stick as gone.
    SDL_JoystickClose(joystick);
    return true;
}

#pragma once
// The host layer under the shell and the runtime: what they ask of the desktop. Two kinds of
// service live here:
// - per window backend (Null/, Sdl/): the main window, its GL context and events, the pointer,
//   the modal message box, the screens, and audio output and capture;
// - shared by every backend (this folder): the HTTP client (libcurl), the device identifier and
//   the reachability probe (glibc).
// Main thread only unless a function says otherwise; texts are borrowed for the call.
#include <cstdint>
#include <string>
#include <vector>

struct HttpClientRequest;

// ---- Window backend: the main window, its GL context and events --------------------------------
// One main window with one GL context, made once by Host_OpenMainWindow and kept until the process
// ends. Sizes are in points (the window's own units) unless they say pixels; positions are the
// top-left corner in the global display space, y growing downwards. Without a window every
// query answers 0 and every change does nothing.

// Opens the window system and makes the main window, hidden, `width` x `height` points, with an
// OpenGL 2.1 compatibility context (RGBA 8, double buffered, depth 24, stencil 8; without depth
// and stencil when that cannot be made) current on the calling thread. `highDpi`: the drawable
// has the display's own pixel density. Null when done, with *withContext telling whether a GL
// context is current (the null backend has none); else the window system's reason, and nothing
// stays open.
const char* Host_OpenMainWindow(int32_t width, int32_t height, bool highDpi, bool* withContext);
// Closes the window and the window system (process end).
void Host_CloseMainWindow();
bool Host_HasWindow();
// The window system's own window and GL context objects, for scripts that hand them to native
// code; null without a window (and always under the null backend).
void* Host_NativeWindow();
void* Host_NativeGLContext();

void Host_ShowWindow(bool shown);
bool Host_WindowShown();
void Host_SetWindowTitle(const char* title);
// The window's title ("" without a window).
std::string Host_WindowTitle();
// The content area (inside the frame), in points.
void Host_SetWindowContentSize(int32_t width, int32_t height);
void Host_GetWindowContentSize(int32_t* width, int32_t* height);
// The frame's decoration: what the frame adds to the content (0 where the system does not say).
void Host_GetWindowBorders(int32_t* width, int32_t* height);
// The drawable in pixels (the content size scaled by the display's density with high DPI).
void Host_GetDrawableSize(int32_t* width, int32_t* height);
void Host_SetWindowPosition(int32_t x, int32_t y);
void Host_GetWindowPosition(int32_t* x, int32_t* y);
void Host_SetWindowResizable(bool resizable);
// The display the window is on (an index into Host_Screens), 0 when unknown.
int32_t Host_WindowDisplay();
// Full screen in the desktop's own resolution (never a mode change); true when the window
// took the request.
bool Host_SetFullScreen(bool fullScreen);
bool Host_IsFullScreen();
bool Host_IsMinimised();
// Whether the window has the keyboard focus.
bool Host_HasFocus();
// The refresh rate of the window's display in hertz; 0 when the system does not say.
int32_t Host_DisplayRefresh();

// The system pointer: shown or hidden over the window; moved to a place in the window (points)
// or in the global display space.
void Host_ShowCursor(bool shown);
void Host_WarpMouseInWindow(int32_t x, int32_t y);
void Host_WarpMouseGlobal(int32_t x, int32_t y);

// The context: made current again (after another thread or library used GL); the swap interval
// (0 none, 1 wait for the vertical blank), true when the driver took it; presenting the back
// buffer.
bool Host_GLMakeCurrent();
bool Host_GLSetSwapInterval(int32_t interval);
void Host_GLSwap();

// One keyboard or mouse input. Keys carry their position on a US keyboard (the key's place, not
// what the layout prints on it): A 0, S 1, D 2, F 3, H 4, G 5, Z 6, X 7, C 8, V 9, ISO key 10,
// B 11, Q 12, W 13, E 14, R 15, Y 16, T 17, digits 1-6 18-21, 23, 22, '=' 24, 9 25, 7 26, '-' 27,
// 8 28, 0 29, ']' 30, O 31, U 32, '[' 33, I 34, P 35, Return 36, L 37, J 38, '\'' 39, K 40,
// ';' 41, '\\' 42, ',' 43, '/' 44, N 45, M 46, '.' 47, Tab 48, Space 49, '`' 50, Backspace 51,
// Escape 53, right GUI 54, left GUI 55, left shift 56, left alt 58, left control 59,
// right shift 60, right alt 61, right control 62, keypad '.' 65, '*' 67, '+' 69, '/' 75,
// Enter 76, '-' 78, keypad 0-7 82-89, 8 91, 9 92, F5 96, F6 97, F7 98, F3 99, F8 100, F9 101,
// F11 103, F10 109, F12 111, Insert 114, Home 115, Page Up 116, Delete 117, F4 118, End 119,
// F2 120, Page Down 121, F1 122, arrows left 123, right 124, down 125, up 126. Keys without a
// position code (F13 and above, Print Screen, Pause, the lock keys, Menu, media keys, keypad '=')
// give -1.
enum class HostInputKind
{
    None, // input of another kind (gamepads, touch), not handled here
    KeyDown,
    KeyUp,
    Text,       // typed text (UTF-8), after the key-down that typed it
    Motion,     // the pointer moved
    ButtonDown, // a mouse button went down
    ButtonUp,
    Wheel,
    FingerDown, // a finger touched the window (touch screens; never emulated as the mouse)
    FingerUp,
    FingerMotion,
};
// The position code of the key with USB HID keyboard usage `usage` (which is also SDL's scancode),
// -1 for none.
int32_t Host_KeyPosition(int32_t usage);
// The USB usage of a position code (the first the table gives for it), -1 for none.
int32_t Host_KeyUsage(int32_t position);
// Modifier keys held at the event.
constexpr uint32_t kHostModShift = 1, kHostModControl = 2, kHostModAlt = 4, kHostModGui = 8;
constexpr int32_t kHostTextBytes = 32;
struct HostInput
{
    HostInputKind kind = HostInputKind::None;
    int32_t key = -1;               // position code 0-127, -1 none (KeyDown, KeyUp)
    bool repeat = false;            // a key-down repeated while held
    uint32_t modifiers = 0;         // kHostMod* held (keys)
    int32_t x = 0, y = 0;           // pointer in the window, points (Motion, ButtonDown, ButtonUp)
    int32_t button = 0;             // 1 left, 2 right, 3 middle; side buttons count as middle
    int32_t wheel = 0;              // vertical wheel steps, above 0 away from the user
    int64_t finger = 0;             // the finger's id while it touches (Finger*; x, y in points)
    char text[kHostTextBytes] = {}; // UTF-8, zero-terminated (Text)
};

// What happened to the window since the last poll. Keyboard and mouse input comes as kind Input
// with its record; the pointer entering or leaving the window as MouseEntered and MouseLeft.
enum class HostEventKind
{
    Quit,        // the system asks the application to end (session end, last window)
    Close,       // the user asked to close the main window
    FocusGained, // keyboard focus
    FocusLost,
    MouseEntered,
    MouseLeft,
    Resized, // the content area took a new size (width, height in points)
    Moved,   // (x, y)
    Minimised,
    Restored,
    DisplayChanged, // moved to another display
    Input,
};
struct HostEvent
{
    HostEvent() = default;
    HostEvent(HostEventKind eventKind, int32_t first = 0, int32_t second = 0)
        : kind(eventKind), a(first), b(second)
    {
    }

    HostEventKind kind = HostEventKind::Input;
    int32_t a = 0, b = 0;
    HostInput input; // kind Input
};
// Takes the next event; false when none is waiting.
bool Host_PollEvent(HostEvent* event);
// Puts an input event at the end of the window system's queue as if the devices had sent it,
// for tests (a key event also sets the system's modifier state). The null backend queues it.
void Host_PostInput(const HostInput& input);
// Waits up to `milliseconds` for an event to arrive (nothing is taken).
void Host_WaitEvent(int32_t milliseconds);

// Shows `text` in a modal message box titled with the game's shown name (Host_SetMessageTitle)
// over the main window and returns when it is closed. Without a window system to show it on (the
// null backend, offscreen or dummy drivers) or when the box cannot be shown, one line on standard
// error, returning at once, so a headless run never blocks.
void Host_ShowMessage(const char* text);
// The title of message boxes (the game's shown name); null clears it.
void Host_SetMessageTitle(const char* title);
// Opens `url` with the desktop's default handler for it; the text is handed over as one argument,
// never through a shell. False when it could not be handed over, and always under a driver with
// no desktop (offscreen, dummy). The null backend records the text (NullWindow::openedURLs) and
// opens nothing.
bool Host_OpenURL(const char* url);

// One attached display as the backend knows it. Bounds are in the global display space (top-left
// corner, y downwards); the usable area leaves out the system's own bars.
struct HostScreen
{
    bool isScreen = true;      // a display device (others are counted, not described)
    int bitsPerSample = 8;     // 8 when unknown
    int dpiX = 96, dpiY = 96;  // 96 when unknown
    int x = 0, y = 0;          // in points
    int width = 0, height = 0; // in points
    int usableX = 0, usableY = 0, usableWidth = 0, usableHeight = 0;
};
// The displays in the system's order; none in the null backend.
std::vector<HostScreen> Host_Screens();

// ---- Window backend: joysticks -----------------------------------------------------------------
// Every joystick the system reports is opened raw (never through a game-controller layer) and
// read as it stands. Joystick events are read whether or not the window has the focus.

// One attached joystick with its state now: buttons 0 or 1, axes -32768 to 32767, hats as bit
// patterns (1 up, 2 right, 4 down, 8 left). The GUID is the system's 16 bytes with the checksum
// of the name (bytes 2 and 3) cleared, as the published mapping lines carry none.
struct HostJoystick
{
    int32_t id = -1; // unique among the joysticks of this process
    std::string name;
    uint8_t guid[16] = {};
    std::vector<uint8_t> buttons;
    std::vector<int16_t> axes;
    std::vector<uint8_t> hats;
};
// The joysticks attached now, in the order they arrived (openings and closings happen here).
std::vector<HostJoystick> Host_Joysticks();
// Virtual joysticks, for tests: one shaped like `shape` (name, GUID, counts) is attached and
// reported by Host_Joysticks from then on; its id, or -1. The SDL backend makes SDL virtual
// devices, whose GUID the system chooses; the null backend keeps them as plain state.
int32_t Host_AttachVirtualJoystick(const HostJoystick& shape);
// Sets every button, axis and hat of a virtual joystick from `state` (its counts as attached).
bool Host_SetVirtualJoystick(int32_t id, const HostJoystick& state);
bool Host_DetachVirtualJoystick(int32_t id);

// ---- Start-up's window requests (served by the shell, Linux_Runner/) ---------------------------
// What the runtime's start-up and shut-down ask of the window; the shell serves them over the
// backend above.

// Creates the desktop window at the room size (`flags`: the header's screen flags): fits the
// main window to the room and applies the window options. True when the window exists.
bool Host_CreateWindow(int32_t width, int32_t height, uint32_t flags);
// The runtime's end: the window stays (a follow-on game uses it); nothing happens.
void Host_DestroyWindow();
// Whether drawing can start: the main window's context was made (always true without a shell).
bool Host_InitGraphics();
// The game's display name (window title, message boxes) and copyright, quotes removed; null
// clears them.
void Host_SetGameName(const char* name);
void Host_SetCopyright(const char* copyright);

// ---- Shared: screens text ----------------------------------------------------------------------

// "<count>" then ",(<bits>, <dpi x>, <dpi y>, <width>, <height>)" for each display marked as a
// screen; the count includes the others.
std::string Host_ScreenDescription(const std::vector<HostScreen>& screens);

// ---- Shared: HTTP client -----------------------------------------------------------------------
// libcurl's multi interface, driven by Host_HttpPoll on the main thread (once per tick before
// the step), so every report reaches the runtime on the main thread between steps: httpReceived
// for the bytes of a GET as they arrive, httpResult once per request. Only http and https, also
// on redirects (at most 10); TLS peer and host verification are always on (the system's
// certificate store). A transfer fails (status 0, "unknown error", the reason on the debug
// console as "Download Error : <text>", never a cut body) when it cannot connect within the
// connect limit, receives nothing for the stall limit, passes the reply limit, is cut short or
// is refused by TLS.

struct HostHttpLimits
{
    int64_t connectTimeoutMs = 30000;
    int64_t stallTimeoutMs = 60000; // no byte in either direction for this long
    int64_t maxReplyBytes = int64_t(256) << 20;
    int64_t maxDownloadBytes = int64_t(1) << 30; // file downloads (Host_HttpDownload)
};
// The limits of transfers started afterwards (tests shorten them).
void Host_HttpSetLimits(const HostHttpLimits& limits);
HostHttpLimits Host_HttpGetLimits();
// Starts a request (the runtime's HttpClientHooks::start). A request that cannot start is
// reported as failed on the next poll.
void Host_HttpStart(const HttpClientRequest& request);
// Forgets request `id`'s transfer; nothing is reported for it (HttpClientHooks::cancel).
void Host_HttpCancel(int32_t id);
// Moves every transfer on without blocking and reports what arrived and what finished.
void Host_HttpPoll();
// Fetches `url` (GET) into the file at `path`: the reply goes to a new temporary file beside it,
// renamed over `path` only when the whole reply arrived with a 2xx status; on any failure (the
// ones above, another status, more than maxDownloadBytes, a write that fails) the temporary file
// is removed and `path` is left as it was. `done` is called once, on a later poll, with null or
// the failure's text. Returns the transfer's id (below 0, never a request record's), which
// Host_HttpCancel takes: a cancelled download reports nothing and leaves no file behind.
using HostDownloadDone = void (*)(int32_t id, const char* failure);
int32_t Host_HttpDownload(const char* url, const char* path, HostDownloadDone done);
// A running download's bytes written so far and the reply's announced length (-1 when not
// known); false when `id` is no running download.
bool Host_HttpDownloadProgress(int32_t id, int64_t* received, int64_t* total);
// Transfers still running.
int Host_HttpActive();
// Cancels every transfer and releases the client (process end).
void Host_HttpShutdown();

// ---- Shared: bundle information and user defaults --------------------------------------------
// The bundle's information keys come from "bundle.ini" (section "Bundle") in the folder "assets"
// beside the executable, read once, with compiled-in defaults for "CFBundleIdentifier"
// ("com.quixal.runner"), "CFBundleName" ("Runner") and "CFBundleShortVersionString" ("1.0").
// User defaults are keys of section "UserDefaults" of "defaults.ini" in the save area.

// The path of a resource of the bundle: `name` in the folder "assets" beside the executable.
std::string Host_ResourcePath(const char* name);
// The value of an information key, null when the file and the defaults have none. A key present
// with an empty value answers "".
const char* Host_BundleValue(const char* key);
// Reads the bundle information from `text` (an INI text) instead of the file (tests); null
// forgets it, so the next question reads the file again.
void Host_SetBundleText(const char* text);
// A user default's text ("" when missing); storing one writes the file at once. False when the
// file could not be written.
std::string Host_UserDefault(const char* key);
bool Host_SetUserDefault(const char* key, const char* value);

// ---- Shared: device identifier and reachability ------------------------------------------------

// One network interface, as the kernel lists it.
struct HostInterface
{
    std::string name;
    unsigned flags = 0;     // IFF_UP, IFF_RUNNING, IFF_LOOPBACK, ...
    bool hasDevice = false; // backed by a device (/sys/class/net/<name>/device): not a bridge,
                            // veth or tunnel, which come and go
    bool hasLinkAddress = false;
    uint8_t linkAddress[6] = {};
    bool hasIpAddress = false; // an IPv4 or IPv6 address
};
// The interfaces of this machine (getifaddrs), one record per name.
std::vector<HostInterface> Host_Interfaces();
// "%02X:%02X:%02X:%02X:%02X:%02X" of the first interface in name order that is not loopback, is
// backed by a device and has a non-zero link address; "" when none has.
std::string Host_HardwareAddress(const std::vector<HostInterface>& interfaces);
// The device identifier, 40 lower-case hexadecimal digits: the SHA-1 of the hardware address
// text; without one, the SHA-1 of "<bundle identifier>:<text of the machine-id file>"; without
// that, 40 random digits made once and kept in the save area.
std::string Host_DeviceIdentifierFrom(const std::vector<HostInterface>& interfaces,
                                      const char* machineIdPath);
// Host_DeviceIdentifierFrom this machine's interfaces and /etc/machine-id, made once per process.
std::string Host_DeviceIdentifier();
// Reachable: an interface that is not loopback is up and running with an IPv4 or IPv6 address.
// No probe opens a connection.
bool Host_ReachableFrom(const std::vector<HostInterface>& interfaces);
bool Host_Reachable();

// ---- Window backend: locale --------------------------------------------------------------------

// The user's first preferred locale: language ("fr") and country ("CA"), either possibly empty.
// The null backend answers what NullHost_Window().locale holds (none by default).
struct HostLocale
{
    std::string language;
    std::string country;
};
HostLocale Host_PreferredLocale();

// ---- Window backend: audio output and capture -------------------------------------------------
// One output stream and one capture stream, each opened stopped. The output pulls interleaved
// 32-bit float frames through `render` on the host's audio thread; capture pushes mono signed
// 16-bit samples through `capture` on the host's capture thread. The callbacks run under the
// host's own device lock, so every call below runs on the main thread and never while the caller
// holds a lock the callbacks take. A failing call gives one line naming the host call that failed,
// with the host's error text (kept until the next audio call); success gives null. The null
// backend has no audio device: every open fails.
using HostAudioRender = void (*)(void* user, uint8_t* stream, int bytes);
using HostAudioCapture = void (*)(void* user, const uint8_t* samples, int bytes);
// Opens the default output for float frames at about `wantedRate` with `user` passed to
// `render`; gives the rate and channel count it plays at.
const char* Host_AudioOpenOutput(int wantedRate, HostAudioRender render, void* user, int* rate,
                                 int* channels);
const char* Host_AudioStartOutput();
// When it returns, `render` is not running and does not run until the next start.
void Host_AudioStopOutput();
void Host_AudioCloseOutput();
// Opens the default input for mono signed 16-bit samples at the input's own rate (48000 when the
// host cannot tell), with `user` passed to `capture`; gives that rate.
const char* Host_AudioOpenCapture(HostAudioCapture capture, void* user, int* rate);
const char* Host_AudioStartCapture();
// When it returns, `capture` is not running and does not run until the next start.
void Host_AudioStopCapture();
void Host_AudioCloseCapture();
